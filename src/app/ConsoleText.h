#pragma once

#include <QByteArray>

// Text of the command line (--help, --version, a wrong argument) for whoever
// started the program. A Windows program with windows has no console of its
// own: the text goes where its output is redirected, else to the console of
// the command prompt that started it, else into a message box.
namespace ConsoleText {

enum class Kind { Output, Error };

void Show(Kind kind, const QByteArray &text);

} // namespace ConsoleText
