/*
 * Reads the server's column kinds on the database thread, then judges the run's path texts against
 * them.
 */
#include "run/ColumnCheck.h"

#include "db/ColumnCatalog.h"
#include "db/DbThread.h"
#include "sql/PathFit.h"

namespace ColumnCheck {

Finding Make(const RunParameters &run) {
    DbThread::AssertCurrent("ColumnCheck::Make");
    Finding finding;
    PathFit::ColumnKinds kinds;
    bool sqlServer = false;
    finding.unread = ColumnCatalog::Read(kinds, &sqlServer);
    // Judged even after a failed read, with the kinds and the flag as Read left them.
    finding.refusal = PathFit::Refusal(run, kinds, sqlServer);
    return finding;
}

} // namespace ColumnCheck
