// velmoor_icons: writes the main window's icon as PNG files for installing,
// FOLDER/NxN/apps/NAME.png for each size given, from the window icon's own drawing.
// Usage: velmoor_icons FOLDER NAME SIZE...
#include "forms/Icons.h"

#include <QDir>
#include <cstdio>

int main(int argc, char *argv[]) {
    if (argc < 4) {
        std::fputs("usage: velmoor_icons FOLDER NAME SIZE...\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "velmoor_icons: bad size %s\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        const QString file = dir + u'/' + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !MainWindowIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "velmoor_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
