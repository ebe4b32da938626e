// Start-up comparison: an empty QWidget of the main window's size.
#include "FormOutline.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 2)
        qFatal("usage: bench_empty_window OUTLINE");
    const FormOutline::Outline outline = FormOutline::Read(QString::fromLocal8Bit(argv[1]));
    QWidget window;
    window.setWindowTitle(outline.title);
    window.resize(outline.size);
    window.show();
    return app.exec();
}
