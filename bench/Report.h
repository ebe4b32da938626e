#pragma once

#include <QMap>
#include <QString>

// The figures of one benchmark run, printed as tables with each goal met or not.
namespace Report {

// Medians in seconds by name: "insert.A", "update.B", ...
using Figures = QMap<QString, double>;

struct Backend {
    Figures main;              // every way, N numbers, xcb
    Figures offscreen;         // loop A and B, N numbers, offscreen
    QMap<int, Figures> growth; // loop A and B by number count, xcb
};

struct Startup {
    double velmoor = 0, empty = 0, plain = 0;
    int rounds = 0;
};

struct Run {
    int numbers = 0;
    int rounds = 0;
    int cores = 0;
    QString display;
    QMap<QString, Backend> backends; // "sqlite", "postgres"
    QMap<int, double> peakKiB;       // insert run by number count
    Startup startup;
};

void Print(const Run &run);

} // namespace Report
