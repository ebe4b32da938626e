/*
 * The focus is recorded before the box takes it and is given back once exec returns.
 */
#include "forms/MessageBox.h"

#include "forms/FocusReturn.h"

void ShowMessage(QWidget *parent, QMessageBox::Icon icon, const QString &text) {
    const FocusReturn back(parent);
    QMessageBox box(icon, QStringLiteral("Velmoor"), text, QMessageBox::Ok, parent);
    box.exec();
    back.Apply();
}
