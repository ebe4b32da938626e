// The shared connection against a real ODBC driver registered as "SQL Server".
#include "db/ConfigureConnection.h"
#include "db/DbFailure.h"
#include "db/SharedConnection.h"
#include "rig/TestMain.h"
#include "rig/TestRig.h"
#include "sql/PathColumns.h"
#include "sql/Statements.h"

#include <QSqlQuery>
#include <QTest>

// Each test starts on a reset table with the connection configured for the test server. cleanup
// closes the shared connection, so the next test's first open makes a new session.
class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestRig::SetUp(); }
    void init() {
        TestRig::ResetTable();
        ConfigureConnection(TestRig::ServerName());
    }
    void cleanup() {
        TestRig::OnDbThread([] { Global::CloseConnection(); });
    }
    void openOnOpenAndCloseOnClosedDoNothing();
    void queryRowsAndNull();
    void refusedStatementCarriesNumberAndText();
    void quotedTextsStoredVerbatim_data();
    void quotedTextsStoredVerbatim();
    void failureTextMasksPassword();
    void errorAfterFirstCountFails();
    void olderServerVersions_data();
    void olderServerVersions();
};

// OpenConnection and Execute return a QSqlError that is invalid on success, which is why every
// call here is checked with !isValid().
void TestConnection::openOnOpenAndCloseOnClosedDoNothing() {
    ON_DB_THREAD({
        const auto open = [] { return Global::SharedConnection().isOpen(); };
        QVERIFY(!open());
        Global::CloseConnection(); // closed: nothing happens
        QVERIFY(!Global::OpenConnection().isValid());
        QVERIFY(open());
        // A temporary table lives only as long as its session: it shows the
        // second open kept the same session.
        QVERIFY(!Global::Execute("CREATE TEMP TABLE velmoor_probe (x INTEGER)").isValid());
        QVERIFY(!Global::OpenConnection().isValid());
        QVERIFY(!Global::Execute("SELECT x FROM velmoor_probe").isValid());
        Global::CloseConnection();
        QVERIFY(!open());
        Global::CloseConnection();
        QVERIFY(!open());
    });
}

// MAX over an empty table gives one row holding NULL, not zero rows.
void TestConnection::queryRowsAndNull() {
    ON_DB_THREAD({
        QVERIFY(!Global::OpenConnection().isValid());
        QSqlQuery rows;
        QVERIFY(!Global::Execute("SELECT MAX(ArchiveID) FROM tblArchivepathes", &rows).isValid());
        QVERIFY(rows.next());
        QVERIFY(rows.isNull(0));
    });
    // These rows are written outside the shared connection. The row for -5 names only ArchiveID,
    // so its ArchivePath is NULL; the maximum is 41.
    QVERIFY(
        TestRig::Exec("INSERT INTO tblArchivepathes (ArchiveID, ArchivePath) VALUES (41, 'p')"));
    QVERIFY(TestRig::Exec("INSERT INTO tblArchivepathes (ArchiveID) VALUES (-5)"));
    // The first query is scoped so that it is released before the second one runs on the same
    // connection.
    ON_DB_THREAD({
        {
            QSqlQuery rows;
            QVERIFY(
                !Global::Execute("SELECT MAX(ArchiveID) FROM tblArchivepathes", &rows).isValid());
            QVERIFY(rows.next());
            QVERIFY(!rows.isNull(0));
            QCOMPARE(rows.value(0).toInt(), 41);
        }
        QSqlQuery rows;
        QVERIFY(
            !Global::Execute("SELECT ArchivePath FROM tblArchivepathes WHERE ArchiveID = -5", &rows)
                 .isValid());
        QVERIFY(rows.next());
        QVERIFY(rows.isNull(0));
    });
}

// The statement has no SET clause, so the server refuses it as a syntax error. FailureOf must give
// that refusal a positive native number and the server's text.
void TestConnection::refusedStatementCarriesNumberAndText() {
    ON_DB_THREAD({
        QVERIFY(!Global::OpenConnection().isValid());
        const QSqlError error = Global::Execute("UPDATE tblArchivepathes  WHERE ArchiveID = 17");
        QVERIFY(error.isValid());
        const DbFailure failure = FailureOf(error);
        QVERIFY2(failure.number > 0, qPrintable(error.nativeErrorCode()));
        QVERIFY2(failure.description.contains("syntax", Qt::CaseInsensitive),
                 qPrintable(failure.description));
        // The connection stays usable after a refused statement.
        QVERIFY(!Global::Execute("SELECT MAX(ArchiveID) FROM tblArchivepathes").isValid());
    });
}

// Each path is written into SQL text literals. The "injection" row would end the statement and
// drop the table if its quote were not escaped; TableIntact checks for that later. The "two quotes
// in a row" row checks that a doubled quote is not collapsed into one.
void TestConnection::quotedTextsStoredVerbatim_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("one quote") << "O'Brien";
    QTest::newRow("injection") << "x'); DROP TABLE tblArchivepathes; --";
    QTest::newRow("two quotes in a row") << "a''b";
    QTest::newRow("only quotes") << "'''";
    QTest::newRow("trailing backslash") << "C:\\Arc\\";
    QTest::newRow("beyond Latin-1") << "Архив/数据/ÿ€";
    QTest::newRow("Greek") << "Αρχείο";
}

// Inserts archive 17, then updates it with ArchivePath changed and MirrorUNC blanked. The stored
// path is the given path plus the archive number: "O'Brien" becomes "O'Brienu17" after the update.
void TestConnection::quotedTextsStoredVerbatim() {
    QFETCH(QString, path);
    RunParameters params;
    params.Paths[PathColumns::IndexOf("ArchivePath")] = path;
    params.Paths[PathColumns::IndexOf("MirrorUNC")] = path;
    params.ArchiveSize = 3;
    ON_DB_THREAD({
        QVERIFY(!Global::OpenConnection().isValid());
        const QString list = Statements::InsertColumnList(params);
        // The literals the run would use with this server.
        const Statements::Literals literals = Global::TextLiterals();
        QVERIFY(!Global::ExecuteNoRows(Statements::InsertStatement(list, params, 17, literals))
                     .isValid());
        params.Paths[PathColumns::IndexOf("MirrorUNC")].clear();
        params.Blank[PathColumns::IndexOf("MirrorUNC")] = true;
        params.Paths[PathColumns::IndexOf("ArchivePath")] = path + "u";
        QVERIFY(
            !Global::ExecuteNoRows(Statements::UpdateStatement(params, 17, literals)).isValid());
        Global::CloseConnection();
    });

    // A table still present proves no path ran as SQL.
    QVERIFY(TestRig::TableIntact());
    const QList<TestRig::Row> rows = TestRig::Rows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].id, 17);
    QCOMPARE(rows[0].archivePath.toString(), path + "u17");
    // The blanked column holds an empty string, not NULL: its QVariant is valid.
    QCOMPARE(rows[0].mirrorUNC.toString(), QString());
    QVERIFY(rows[0].mirrorUNC.isValid());
    QCOMPARE(rows[0].archiveSize.toInt(), 3);
    // Active reads 0, although params sets nothing for it.
    QCOMPARE(rows[0].active.toInt(), 0);
}

// FailureOf reads the number from the native error code, giving -1 when that code is not numeric.
// It falls back to the driver text when the database text is empty. It replaces a pwd= value with
// eight asterisks; here a nine-character value becomes eight asterisks.
void TestConnection::failureTextMasksPassword() {
    const QSqlError error("QODBC: Unable to connect", "Login failed for pwd=QrTsUv482 (user C306)",
                          QSqlError::ConnectionError, "18456");
    const DbFailure failure = FailureOf(error);
    QCOMPARE(failure.number, 18456);
    QCOMPARE(failure.description, QStringLiteral("Login failed for pwd=******** (user C306)"));
    QCOMPARE(FailureOf(QSqlError("driver only", "", QSqlError::UnknownError, "SQLSTATE")).number,
             -1);
    QCOMPARE(FailureOf(QSqlError("driver only", "", QSqlError::UnknownError)).description,
             QStringLiteral("driver only"));
    // A record the driver repeats is shown once; distinct records all stay.
    const QString unreachable("[FreeTDS][SQL Server]Unable to connect: Adaptive Server is "
                              "unavailable or does not exist");
    const QString first("[FreeTDS][SQL Server]Unable to connect to data source");
    // One leading record followed by the same record twice collapses to the leading record plus
    // one copy.
    QCOMPARE(FailureOf(QSqlError("QODBC: Unable to connect",
                                 first + " " + unreachable + " " + unreachable))
                 .description,
             first + " " + unreachable);
    // Records are compared whole, prefix included: "[a][b]x" and "[c][d]x" share their text but
    // differ in prefix, so all three stay.
    QCOMPARE(FailureOf(QSqlError("QODBC", "[a][b]x [a][b]y [c][d]x")).description,
             QStringLiteral("[a][b]x [a][b]y [c][d]x"));
}

// SQL Server answers a batch with one result per statement: an error that
// follows a first result must fail the statement, not be dropped. (FreeTDS
// itself reads on past row counts; after rows it stops at the first result.)
void TestConnection::errorAfterFirstCountFails() {
    if (TestRig::CurrentBackend() != TestRig::Backend::FreeTDS)
        QSKIP("only the TDS test server answers a count and then an error");
    // The batch inserts ArchiveID 1 twice. The first statement succeeds with a row count, and the
    // second is refused as a duplicate key, which must surface as error 2627.
    ON_DB_THREAD({
        QVERIFY(!Global::OpenConnection().isValid());
        const QSqlError error =
            Global::ExecuteNoRows("INSERT INTO tblArchivepathes (ArchiveID) VALUES (1); "
                                  "INSERT INTO tblArchivepathes (ArchiveID) VALUES (1)");
        QVERIFY(error.isValid());
        QCOMPARE(FailureOf(error).number, 2627);
        // The handle serves the next statement.
        QVERIFY(!Global::ExecuteNoRows("INSERT INTO tblArchivepathes (ArchiveID) VALUES (2)")
                     .isValid());
        Global::CloseConnection();
    });
    // The first row from the batch stays alongside row 2: the failure did not undo it.
    QCOMPARE(TestRig::Rows().size(), 2);
}

void TestConnection::olderServerVersions_data() {
    QTest::addColumn<QString>("acknowledged");
    // Each value is passed unchanged to the test server's loginack_version switch.
    QTest::newRow("SQL Server 2005 (7.2)") << "72090002";
    QTest::newRow("SQL Server 2008 (7.3A)") << "730A0003";
    QTest::newRow("SQL Server 2008 R2 (7.3B)") << "730B0003";
}

// Velmoor fixes the protocol at 7.4; an older server acknowledges the lower
// version it speaks, and FreeTDS goes on in that one.
void TestConnection::olderServerVersions() {
    if (TestRig::CurrentBackend() != TestRig::Backend::FreeTDS)
        QSKIP("only the TDS test server can answer as an older SQL Server");
    QFETCH(QString, acknowledged);
    TestRig::SeedRows(1, 2);
    TestRig::SetServerFaults({"loginack_version=" + acknowledged});
    // Stays empty unless the query ran and returned a row.
    std::optional<QVariantList> row;
    QSqlError opened, queried;
    // The errors are only recorded here and checked after the lambda returns.
    TestRig::OnDbThread([&] {
        opened = Global::OpenConnection();
        if (!opened.isValid())
            queried = Global::QueryFirstRow("SELECT MAX(ArchiveID) FROM tblArchivepathes", &row);
        Global::CloseConnection();
    });
    // Cleared before the checks, because a failing QVERIFY returns early and cleanup does not
    // reset the server's faults.
    TestRig::SetServerFaults({});
    QVERIFY2(!opened.isValid(), qPrintable(opened.text()));
    QVERIFY2(!queried.isValid(), qPrintable(queried.text()));
    QVERIFY(row);
    // Rows 1 and 2 were seeded, so the maximum is 2.
    QCOMPARE(row->value(0).toString(), QStringLiteral("2"));
}

VELMOOR_GUILESS_TEST_MAIN(TestConnection)
#include "test_connection.moc"
