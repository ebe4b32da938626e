/*
 * Reduces a window to its title, its size and its direct children of four widget kinds, and stores
 * that as text that Read parses back. The first line holds the width, the height and the title.
 * Each later line holds a child's kind number, x, y, width, height and text. Text comes last on
 * each line, so it may contain blanks. Read ends the process when the file cannot be opened.
 */
#include "FormOutline.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>

namespace FormOutline {

namespace {
bool kindOf(const QWidget *widget, Kind *kind, QString *text) {
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        *kind = Kind::Label;
        *text = label->text();
    } else if (const auto *box = qobject_cast<const QLineEdit *>(widget)) {
        *kind = Kind::LineEdit;
        *text = box->text();
    } else if (const auto *check = qobject_cast<const QCheckBox *>(widget)) {
        *kind = Kind::CheckBox;
        *text = check->text();
    } else if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        *kind = Kind::PushButton;
        *text = button->text();
    } else {
        // Any other widget type is left out of the outline.
        return false;
    }
    return true;
}
} // namespace

Outline Of(const QWidget &window) {
    Outline outline{window.windowTitle(), window.size(), {}};
    for (const QWidget *child :
         window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Label here is only a placeholder: kindOf overwrites it, or the child is dropped.
        Child c{Kind::Label, child->geometry(), {}};
        if (kindOf(child, &c.kind, &c.text))
            outline.children.append(c);
    }
    return outline;
}

bool Write(const Outline &outline, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << outline.size.width() << ' ' << outline.size.height() << ' ' << outline.title << '\n';
    for (const Child &c : outline.children)
        out << int(c.kind) << ' ' << c.geometry.x() << ' ' << c.geometry.y() << ' '
            << c.geometry.width() << ' ' << c.geometry.height() << ' ' << c.text << '\n';
    // Flushed before the checks, so a write error held in the buffer shows in the status.
    out.flush();
    return out.status() == QTextStream::Ok && file.error() == QFile::NoError;
}

Outline Read(const QString &path) {
    Outline outline;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QTextStream in(&file);
    int width = 0, height = 0;
    in >> width >> height;
    // Skips the blank between the height and the title.
    in.skipWhiteSpace();
    outline.title = in.readLine();
    outline.size = QSize(width, height);
    while (!in.atEnd()) {
        int kind = 0, x = 0, y = 0, w = 0, h = 0;
        in >> kind >> x >> y >> w >> h;
        // A failed number read, such as a trailing empty line, ends the list.
        if (in.status() != QTextStream::Ok)
            break;
        // One blank separates the numbers from the text, which may begin with blanks.
        QString text = in.readLine();
        // A line of "0 10 20 80 24  Name" leaves " Name" after the numbers and the separating
        // blank. Only the first blank is removed, so one blank stays.
        if (text.startsWith(u' '))
            text.remove(0, 1);
        // The kind number is cast without a range check.
        outline.children.append({Kind(kind), QRect(x, y, w, h), text});
    }
    return outline;
}

} // namespace FormOutline
