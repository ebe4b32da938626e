#pragma once

#include "run/Preview.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The modal window that shows what a Start would do. Start accepts it,
// Cancel, Escape and the close box reject it; the owner acts on the answer.
class PreviewForm : public QDialog {
    Q_OBJECT

public:
    PreviewForm(const Preview::Summary &summary, QWidget *owner);

    // The exact lines the window shows.
    static QString StatementsLine(const Preview::Summary &summary);
    static QString ExistingLine(const Preview::Summary &summary);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *label(const char *name, const QString &text);
    QPlainTextEdit *statementBox(const char *name, const QString &text);

    QPushButton *cmdStart, *cmdCancel;
};
