#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QDialog;

// Answers the real modal message boxes while a test drives a window: every
// few milliseconds it looks at the active modal widget, records a message
// box and presses its OK button. While a progress window is the active modal
// widget it hands it to an optional hook, which can click Abort or close it.
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    struct Box {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        // Caption of the window the box stands over.
        QString ownerTitle;
    };

    ModalAnswerer();

    QList<Box> boxes;
    // Called on each poll while a window named ProgressForm is modal.
    std::function<void(QDialog *)> duringRun;
    // Caption of every progress window when it first appeared.
    QStringList progressCaptions;
    // Called once when a window named PreviewForm becomes modal, to read and
    // answer it; without it the preview is cancelled, so no test hangs on it.
    std::function<void(QDialog *)> onPreview;

private:
    void poll();
    QTimer timer_;
    QPointer<QDialog> lastProgress_;
    QPointer<QDialog> lastPreview_;
};
