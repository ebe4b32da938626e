#pragma once

#include "sql/PathColumns.h"
#include "sql/RunParameters.h"

#include <QString>

#include <array>
#include <optional>

// The checks of Start and what a Start makes of the main window's input,
// as plain values: no widgets.
namespace StartCheck {

// What Start reads from the main window.
struct StartInput {
    QString idStart, idStop, archiveSize;
    // In the order of PathColumns::kColumns.
    std::array<QString, PathColumns::kCount> paths;
    std::array<bool, PathColumns::kCount> blank{};
    bool insert = true;
};

inline constexpr char kNoValidStartID[] = "No valid Start ID.";
inline constexpr char kNoValidStopID[] = "No valid Stop ID.";
inline constexpr char kNoValidArchiveSize[] = "No valid Archive Size.";
inline constexpr char kNothingToUpdate[] =
    "Nothing to update: enter a path, tick \"SET, if blank\" or enter an Archive Size.";

// An optional leading "-" and ASCII digits, within signed 32 bits.
std::optional<qint32> ParseInt32(const QString &text);

// The run parameters a Start would hand to its run, worked out from the
// input and the parameters in force now (the sticky size), without changing
// anything; or the message that stops the Start.
struct Outcome {
    std::optional<RunParameters> run;
    QString message;
};
Outcome Check(const StartInput &input, const RunParameters &current);

// Checks the input; when a run may start, fills params (clearing the abort
// flag) and returns nothing, otherwise returns the message and leaves params alone.
std::optional<QString> Apply(const StartInput &input, RunParameters &params);

} // namespace StartCheck
