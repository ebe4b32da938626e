#pragma once

#include "RunParameters.h"

#include <QString>

#include <array>
#include <optional>

// What Start reads from the main window, as plain values.
struct StartInput {
    QString idStart, idStop, archiveSize;
    QString archivePath, archiveUNC, mirrorPath, mirrorUNC;
    std::array<bool, 4> blank{};
    bool insert = true;
};

namespace StartCheck {

inline constexpr char kNoValidStartID[] = "No valid Start ID.";
inline constexpr char kNoValidStopID[] = "No valid Stop ID.";
inline constexpr char kNoValidArchiveSize[] = "No valid Archive Size.";
inline constexpr char kNothingToUpdate[] =
    "Nothing to update: enter a path, tick \"SET, if blank\" or enter an Archive Size.";

// An optional leading "-" and ASCII digits, within signed 32 bits.
std::optional<qint32> ParseInt32(const QString &text);

// Checks the input; when a run may start, fills params (clearing the abort
// flag) and returns nothing, otherwise returns the message and leaves params alone.
std::optional<QString> Apply(const StartInput &input, RunParameters &params);

} // namespace StartCheck
