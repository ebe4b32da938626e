/*
 * Polls the active modal widget every 2 ms through its timer and answers it by kind. A message box
 * is recorded and closed, and a PreviewForm is handed once to onPreview or rejected. A
 * ProgressForm's caption is recorded the first time it is seen, and duringRun sees the form on
 * every poll.
 */
#include "rig/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>

ModalAnswerer::ModalAnswerer() {
    timer_.setInterval(2);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer_.start();
}

void ModalAnswerer::poll() {
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        if (!box->isVisible())
            return;
        const QWidget *owner = box->parentWidget();
        boxes.append({box->icon(), box->windowTitle(), box->text(), box->standardButtons(),
                      owner ? owner->windowTitle() : QString()});
        // A box without an OK button is rejected instead.
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            box->reject();
        return;
    }
    auto *dialog = qobject_cast<QDialog *>(modal);
    if (dialog && dialog->objectName() == QLatin1String("PreviewForm") && dialog->isVisible() &&
        dialog != lastPreview_) {
        // QPointer turns null when the dialog is deleted, so a later dialog at the same address
        // still counts as new.
        lastPreview_ = dialog;
        if (onPreview)
            onPreview(dialog);
        else
            dialog->reject();
        return;
    }
    if (dialog && dialog->objectName() == QLatin1String("ProgressForm")) {
        if (dialog != lastProgress_) {
            lastProgress_ = dialog;
            progressCaptions.append(dialog->windowTitle());
        }
        if (duringRun)
            duringRun(dialog);
    }
}
