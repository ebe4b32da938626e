#include "forms/main/DigitFilter.h"

#include <QKeyEvent>

bool DigitFilter::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Focus keys and Delete type nothing into the box, whatever text they carry.
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return false;
    default:
        break;
    }
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    return !Passes(qint16(text.at(0).unicode()));
}
