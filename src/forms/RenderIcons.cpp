// velmoor_icons: writes the main window's icon for installing, from the window
// icon's own drawing: PNG files FOLDER/NxN/apps/NAME.png for each size given,
// or, with --ico, one Windows icon file holding every size.
// Usage: velmoor_icons FOLDER NAME SIZE...
//        velmoor_icons --ico FILE SIZE...
#include "forms/Icons.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QtEndian>
#include <cstdio>

namespace {

// An .ico file of PNG images (read by Windows since Vista): a header, one
// directory entry per image, then the images.
bool writeIco(const QString &file, const QList<int> &sizes) {
    QList<QByteArray> images;
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !MainWindowIconImage(size).save(&buffer, "PNG"))
            return false;
        images << png;
    }
    QByteArray ico;
    auto put16 = [&ico](quint16 v) {
        ico += QByteArray(2, 0);
        qToLittleEndian(v, ico.end() - 2);
    };
    auto put32 = [&ico](quint32 v) {
        ico += QByteArray(4, 0);
        qToLittleEndian(v, ico.end() - 4);
    };
    put16(0);
    put16(1); // an icon, not a cursor
    put16(quint16(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = sizes[i];
        // 256 px and more is written as 0.
        ico += char(size >= 256 ? 0 : size);
        ico += char(size >= 256 ? 0 : size);
        ico += char(0); // no palette
        ico += char(0);
        put16(1);  // colour planes
        put16(32); // bits per pixel
        put32(quint32(images[i].size()));
        put32(offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray &png : std::as_const(images))
        ico += png;
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(ico) == ico.size();
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 4) {
        std::fputs("usage: velmoor_icons FOLDER NAME SIZE... | velmoor_icons --ico FILE SIZE...\n",
                   stderr);
        return 2;
    }
    QList<int> sizes;
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 1024 || (QByteArray(argv[1]) == "--ico" && size > 256)) {
            std::fprintf(stderr, "velmoor_icons: bad size %s\n", argv[i]);
            return 2;
        }
        sizes << size;
    }
    if (QByteArray(argv[1]) == "--ico") {
        const QString file = QString::fromLocal8Bit(argv[2]);
        if (!writeIco(file, sizes)) {
            std::fprintf(stderr, "velmoor_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
        return 0;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int size : std::as_const(sizes)) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        const QString file = dir + u'/' + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !MainWindowIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "velmoor_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
