#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// The main window reduced to what a plain program needs to show the same
// widgets: its size and, for each child, its kind, place and text. Written
// from the real window, so that the comparison programs never drift from it.
namespace FormOutline {

enum class Kind { Label, LineEdit, CheckBox, PushButton };

struct Child {
    Kind kind;
    QRect geometry;
    QString text;
};

struct Outline {
    QString title;
    QSize size;
    QList<Child> children;
};

Outline Of(const QWidget &window);
bool Write(const Outline &outline, const QString &path);
Outline Read(const QString &path);

} // namespace FormOutline
