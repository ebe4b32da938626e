#pragma once

#include "sql/PathColumns.h"

#include <QString>

#include <array>

// What Start hands to a run. Texts are kept exactly as typed.
struct RunParameters {
    // Base texts of the path columns (ArchivePath, ArchiveUNC, MirrorPath,
    // MirrorUNC), in the order of PathColumns::kColumns.
    std::array<QString, PathColumns::kCount> Paths;
    qint32 StartID = 0;
    qint32 StopID = 0;
    // Sticky: a Start with an empty size box keeps the previous value.
    qint32 ArchiveSize = 0;
    bool InsertMode = false;
    // The "SET, if blank" flags (BlankArchivePath, ...), in the same order.
    std::array<bool, PathColumns::kCount> Blank{};
    bool AbortRequested = false;
};
