#pragma once

#include <QObject>

// Lets only digits and Backspace be typed into a box; every other typed
// character is dropped silently. Keys that type nothing, and text the program
// puts into the box, are untouched.
class DigitFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The rule on one typed character code, taken as a signed 16-bit number.
    static bool Passes(qint16 code) { return (code >= 48 && code <= 57) || code == 8; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
