#pragma once

#include <QMessageBox>

// Every message of Velmoor: the application's title and an OK button. Afterwards
// PARENT's window is active again, with the focus where it was.
void ShowMessage(QWidget *parent, QMessageBox::Icon icon, const QString &text);
