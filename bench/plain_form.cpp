// Start-up comparison: a plain Qt program that shows the main window's widgets
// (kinds, places and texts read from an outline file) and nothing else: no
// settings, icons, filters or layout code of its own.
#include "FormOutline.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 2)
        qFatal("usage: bench_plain_form OUTLINE");
    const FormOutline::Outline outline = FormOutline::Read(QString::fromLocal8Bit(argv[1]));
    QWidget window;
    window.setWindowTitle(outline.title);
    for (const FormOutline::Child &c : outline.children) {
        QWidget *widget = nullptr;
        switch (c.kind) {
        case FormOutline::Kind::Label:
            widget = new QLabel(c.text, &window);
            break;
        case FormOutline::Kind::LineEdit:
            widget = new QLineEdit(c.text, &window);
            break;
        case FormOutline::Kind::CheckBox:
            widget = new QCheckBox(c.text, &window);
            break;
        case FormOutline::Kind::PushButton:
            widget = new QPushButton(c.text, &window);
            break;
        }
        widget->setGeometry(c.geometry);
    }
    window.resize(outline.size);
    window.show();
    return app.exec();
}
