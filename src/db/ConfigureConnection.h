#pragma once

#include <QString>

// Remembers a server at once, so that the setting holds the last server used
// even when the work after it fails or the program ends meanwhile, and points
// the shared connection at it on the database thread, before the work posted
// next. Called on the window thread.
void ConfigureConnection(const QString &server);
