#pragma once

#include <QMessageBox>

// Every message of Velmoor: the application's title and an OK button.
void ShowMessage(QWidget *parent, QMessageBox::Icon icon, const QString &text);
