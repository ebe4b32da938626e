#pragma once

#include "sql/PathColumns.h"

#include <QString>

#include <array>
#include <atomic>

// Set on one thread and read on another: Abort is clicked on the window
// thread while the run goes on on the database thread. Copies take the value.
class AbortFlag {
public:
    AbortFlag() = default;
    AbortFlag(const AbortFlag &other) : set_(bool(other)) {}
    AbortFlag &operator=(const AbortFlag &other) { return *this = bool(other); }
    AbortFlag &operator=(bool set) {
        set_.store(set, std::memory_order_relaxed);
        return *this;
    }
    operator bool() const { return set_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> set_{false};
};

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
    AbortFlag AbortRequested;
};
