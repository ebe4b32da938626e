/*
 * Turns the main window's Start input into run parameters. Both IDs must parse and be in order;
 * the size is either taken from the box or kept from before; an update with nothing to assign is
 * refused. Check only computes the outcome, and Apply writes it into the record only when it is
 * accepted.
 */
#include "run/StartCheck.h"

#include <algorithm>
#include <limits>

namespace StartCheck {

namespace {
// A refusal carries no run, only the message for the operator.
Outcome refused(const char *message) {
    return {std::nullopt, QLatin1String(message)};
}
} // namespace

std::optional<qint32> ParseInt32(const QString &text) {
    // An empty text, or a lone "-", leaves no digits and is refused here.
    const qsizetype digitsFrom = text.startsWith(u'-') ? 1 : 0;
    if (text.size() == digitsFrom)
        return std::nullopt;
    // Only ASCII digits pass, so a plus sign or blanks, which toLongLong would accept, are
    // refused.
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // A 20-digit text fails in toLongLong; "2147483648" parses but is above the qint32 maximum and
    // is refused, while "-2147483648" is accepted.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

Outcome Check(const StartInput &input, const RunParameters &current) {
    const auto start = ParseInt32(input.idStart);
    if (!start)
        return refused(kNoValidStartID);
    const auto stop = ParseInt32(input.idStop);
    if (!stop)
        return refused(kNoValidStopID);
    // Start 10 with Stop 5 is blamed on the Start ID; equal IDs give a run of one number.
    if (*stop < *start)
        return refused(kNoValidStartID);

    // An empty size box keeps the size of the previous Start.
    qint32 size = current.ArchiveSize;
    if (!input.archiveSize.isEmpty()) {
        const auto parsed = ParseInt32(input.archiveSize);
        // A size box with text that does not parse stops the Start, unlike an empty box.
        if (!parsed)
            return refused(kNoValidArchiveSize);
        size = *parsed;
    }

    const bool anyText = std::any_of(input.paths.begin(), input.paths.end(),
                                     [](const QString &text) { return !text.isEmpty(); });
    // Only an update is checked for content: an insert with no text, no blank and no size still
    // starts.
    const bool anyBlank =
        std::find(input.blank.begin(), input.blank.end(), true) != input.blank.end();
    // Such an UPDATE has no assignment at all and every statement would be refused.
    if (!input.insert && !anyText && !anyBlank && size <= 0)
        return refused(kNothingToUpdate);

    // Starts from the current record, so any field not set below keeps its value.
    RunParameters run = current;
    run.Blank = input.blank;
    run.Paths = input.paths;
    run.ArchiveSize = size;
    run.StartID = *start;
    run.StopID = *stop;
    run.InsertMode = input.insert;
    // An Abort stops only the run it was clicked in.
    run.AbortRequested = false;
    return {run, QString()};
}

std::optional<QString> Apply(const StartInput &input, RunParameters &params) {
    // The record itself serves as the current parameters, so the sticky size comes from it.
    Outcome outcome = Check(input, params);
    if (!outcome.run)
        return outcome.message;
    params = *outcome.run;
    return std::nullopt;
}

} // namespace StartCheck
