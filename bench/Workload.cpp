/*
 * Sets up the workload every measurement repeats. Set fills the shared run parameters, which
 * WriteScript then reads, so Set must come first. Fresh and Prepare reset the table or seed it
 * with rows to match the mode.
 */
#include "Workload.h"

#include "rig/TestRig.h"
#include "run/RunParams.h"
#include "sql/PathColumns.h"
#include "sql/Statements.h"

#include <QFile>

namespace Workload {

QString Path(int column) {
    static const QString paths[] = {
        QStringLiteral("D:\\Archive\\Vol"), QStringLiteral("\\\\archive-srv\\arc\\Vol"),
        QStringLiteral("E:\\Mirror\\Vol"), QStringLiteral("\\\\mirror-srv\\mir\\Vol")};
    static_assert(std::size(paths) == PathColumns::kCount, "one path per column");
    // The column must lie from 0 to kCount − 1, and it is not checked. The static_assert keeps one
    // path per column.
    return paths[column];
}

void Set(bool insert, int numbers) {
    RunParameters &p = Global::RunParams();
    // Reset to defaults first, so no field of an earlier run carries over.
    p = RunParameters{};
    for (int i = 0; i < int(PathColumns::kCount); ++i)
        p.Paths[i] = Path(i);
    p.ArchiveSize = kArchiveSize;
    p.InsertMode = insert;
    p.StartID = 1;
    p.StopID = numbers;
}

void Fresh(bool insert, int numbers) {
    TestRig::ResetTable();
    // An update run needs rows 1 to N to already exist.
    if (!insert)
        TestRig::SeedRows(1, numbers);
}

void Prepare(bool insert) {
    if (insert)
        TestRig::ResetTable();
}

void WriteScript(const QString &path) {
    const RunParameters &p = Global::RunParams();
    // Plain literals: the native clients speak to SQLite and PostgreSQL only.
    const Statements::ForRun statements(p, Statements::Literals::Plain);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    for (qint64 id = p.StartID; id <= p.StopID; ++id) {
        // Each statement ends with ";\n". A negative return from write means the write failed.
        if (file.write(statements.Statement(qint32(id)).toUtf8() + ";\n") < 0)
            qFatal("cannot write %s", qPrintable(path));
    }
}

} // namespace Workload
