#pragma once

#include <QIcon>

// The windows' own 32 x 32 icons, drawn rather than shipped as files.
QIcon MainWindowIcon();
QIcon ProgressWindowIcon();
