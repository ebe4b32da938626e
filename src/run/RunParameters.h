#pragma once

#include <QString>

// What Start hands to a run. Texts are kept exactly as typed.
struct RunParameters {
    QString ArchivePath;
    QString ArchiveUNC;
    QString MirrorPath;
    QString MirrorUNC;
    qint32 StartID = 0;
    qint32 StopID = 0;
    // Sticky: a Start with an empty size box keeps the previous value.
    qint32 ArchiveSize = 0;
    bool InsertMode = false;
    bool BlankArchivePath = false;
    bool BlankArchiveUNC = false;
    bool BlankMirrorPath = false;
    bool BlankMirrorUNC = false;
    bool AbortRequested = false;
};

namespace Global {
// The one record of the process, zeroed at start-up.
RunParameters &RunParams();
} // namespace Global
