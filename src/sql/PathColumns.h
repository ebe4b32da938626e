#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The four path columns of tblArchivepathes, in their fixed order. The run
// parameters, the statements, the Start checks, the last-path lookup and the
// main window's rows all read this list, so a column is added in one place.
namespace PathColumns {

struct PathColumn {
    // As the table and the run parameters name it.
    const char *name;
    // Spelling used when an update clears the column; the server ignores case.
    const char *clearingName;
    // Caption of its row in the main window.
    const char *label;
    // Object name of its text box in the main window.
    const char *box;
};

inline constexpr std::array<PathColumn, 4> kColumns{{
    {"ArchivePath", "Archivepath", "Archive Path:", "txtArchivePath"},
    {"ArchiveUNC", "ArchiveUNC", "Archive UNC:", "txtArchiveUNC"},
    {"MirrorPath", "MirrorPath", "Mirror Path:", "txtMirrorPath"},
    {"MirrorUNC", "MirrorUNC", "Mirror UNC:", "txtMirrorUNC"},
}};

inline constexpr std::size_t kCount = kColumns.size();

// Position of a column by name; kCount when there is none.
constexpr std::size_t IndexOf(std::string_view name) {
    for (std::size_t i = 0; i < kCount; ++i) {
        if (name == kColumns[i].name)
            return i;
    }
    return kCount;
}

} // namespace PathColumns
