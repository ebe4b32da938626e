#pragma once

#include <QIcon>
#include <QImage>

// The windows' own 32 x 32 icons, drawn rather than shipped as files.
QIcon MainWindowIcon();
QIcon ProgressWindowIcon();

// The main window's picture drawn at SIZE x SIZE pixels. At 32 it is the window
// icon to the pixel; other sizes scale the same drawing, smoothed. The
// installed icon files (velmoor_icons) are rendered from this.
QImage MainWindowIconImage(int size);
