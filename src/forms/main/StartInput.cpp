/*
 * Turns the main window's Start input into run parameters, or into the message that refuses the
 * run. ParseInt32 accepts only an optional minus sign followed by ASCII digits within signed 32
 * bits. Apply uses it for both IDs and the size, checks the range order and that an update would
 * change something, then copies the input into params.
 */
#include "StartInput.h"

#include <limits>

namespace StartCheck {

std::optional<qint32> ParseInt32(const QString &text) {
    const qsizetype digitsFrom = text.startsWith(u'-') ? 1 : 0;
    // Empty text or a lone "-" has no digits and fails.
    if (text.size() == digitsFrom)
        return std::nullopt;
    // Anything but ASCII digits is refused before the conversion runs.
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // Read as 64 bits, so 2147483648 fails the range check below instead of wrapping.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

std::optional<QString> Apply(const StartInput &input, RunParameters &params) {
    const auto start = ParseInt32(input.idStart);
    if (!start)
        return QLatin1String(kNoValidStartID);
    const auto stop = ParseInt32(input.idStop);
    if (!stop)
        return QLatin1String(kNoValidStopID);
    // A reversed range, e.g. start 10 and stop 5, is reported as a bad start ID.
    if (*stop < *start)
        return QLatin1String(kNoValidStartID);

    // An empty size box keeps the size of the previous Start.
    qint32 size = params.ArchiveSize;
    if (!input.archiveSize.isEmpty()) {
        const auto parsed = ParseInt32(input.archiveSize);
        if (!parsed)
            return QLatin1String(kNoValidArchiveSize);
        size = *parsed;
    }

    // Same order as the four blank flags, so texts[i] pairs with blank[i].
    const std::array<const QString *, 4> texts{&input.archivePath, &input.archiveUNC,
                                               &input.mirrorPath, &input.mirrorUNC};
    bool anyColumn = false;
    for (std::size_t i = 0; i < texts.size(); ++i)
        anyColumn = anyColumn || !texts[i]->isEmpty() || input.blank[i];
    // Such an UPDATE has no assignment at all and every statement would be refused.
    if (!input.insert && !anyColumn && size <= 0)
        return QLatin1String(kNothingToUpdate);

    // Every check has passed; params changes only from here on.
    params.BlankArchivePath = input.blank[0];
    params.BlankArchiveUNC = input.blank[1];
    params.BlankMirrorPath = input.blank[2];
    params.BlankMirrorUNC = input.blank[3];
    params.ArchivePath = input.archivePath;
    params.ArchiveUNC = input.archiveUNC;
    params.MirrorPath = input.mirrorPath;
    params.MirrorUNC = input.mirrorUNC;
    params.ArchiveSize = size;
    params.StartID = *start;
    params.StopID = *stop;
    params.InsertMode = input.insert;
    // An Abort stops only the run it was clicked in.
    params.AbortRequested = false;
    return std::nullopt;
}

} // namespace StartCheck
