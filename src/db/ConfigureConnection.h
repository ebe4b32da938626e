#pragma once

#include <QString>

// Points the shared connection at a server and remembers that server, so the
// setting holds the last server used even when the work after it fails.
void ConfigureConnection(const QString &server);
