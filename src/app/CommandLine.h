#pragma once

#include <QApplication>
#include <memory>

// Velmoor's command line and the opening of its display, both before any window.
namespace CommandLine {

// What the arguments ask for.
struct Outcome {
    bool openWindow; // no arguments: start as always
    int exitCode;    // otherwise: what the process returns
};

// --version and --help print to stdout (exit 0); any other argument prints one
// line to stderr (exit 2). Needs no display and no Qt application.
Outcome Handle(int argc, char *argv[]);

// The application on the display; when no display can be opened, one line on
// stderr and the process exits 1, instead of Qt's abort.
std::unique_ptr<QApplication> OpenApplication(int &argc, char *argv[]);

} // namespace CommandLine
