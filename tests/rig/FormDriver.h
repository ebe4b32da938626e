#pragma once

#include "forms/main/MainForm.h"
#include "rig/ModalAnswerer.h"

#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include <memory>

// Shows a real MainForm and drives it the way an operator would, with real
// key and mouse clicks; message boxes are answered by a ModalAnswerer.
class FormDriver {
public:
    FormDriver();
    ~FormDriver();

    MainForm &Form() { return *form_; }
    ModalAnswerer &Answerer() { return answerer_; }

    template <typename T = QWidget> T *Child(const char *name) const {
        T *widget = form_->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("MainForm has no %s", name);
        return widget;
    }
    QString Text(const char *box) const { return Child<QLineEdit>(box)->text(); }
    // As a program or a paste puts text in: past the key filter.
    void SetText(const char *box, const QString &text) { Child<QLineEdit>(box)->setText(text); }
    // Clicks, and waits until work on the server that the click began is over.
    void Click(const char *name, Qt::MouseButton button = Qt::LeftButton) {
        Press(name, button);
        WaitForServerWork();
    }
    // Clicks and returns at once, with any work on the server still under way.
    void Press(const char *name, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(Child(name), button);
    }
    // Handles events until no work on the server is under way.
    void WaitForServerWork();

    // Fills the form for a run and presses Start.
    void Start(const QString &from, const QString &to, bool insert);

private:
    std::unique_ptr<MainForm> form_;
    ModalAnswerer answerer_;
};

// A fresh start for a database test: an empty table, no remembered server,
// no log, zeroed run parameters, and a shown main window pointed at this
// backend's server.
std::unique_ptr<FormDriver> FreshForm();

// Closes every window still shown and returns their names: a test's cleanup
// fails when this is not empty.
QStringList CloseWindowsLeftOpen();

// The log beside the test executable, which the program writes.
QString ExecutableLogPath();
QStringList ExecutableLogLines();
void ClearExecutableLog();
