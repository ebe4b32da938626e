#include "forms/MessageBox.h"

void ShowMessage(QWidget *parent, QMessageBox::Icon icon, const QString &text) {
    QMessageBox box(icon, QStringLiteral("Velmoor"), text, QMessageBox::Ok, parent);
    box.exec();
}
