// Statement texts for one archive number, compared whole.
#include "rig/TestMain.h"
#include "run/RunParams.h"
#include "sql/Statements.h"

#include <QTest>

// Compares the SQL texts from Statements for one archive ID against expected strings, whole and
// exactly. The helper paths fills all four path texts in the order archive path, archive UNC,
// mirror path, mirror UNC, and withBlanks sets the four matching blank flags. Insert rows go
// through InsertColumnList and then InsertStatement with that list; update rows go through
// UpdateStatement alone. Quoted is also tested on its own, and zeroedRecord checks the shared
// RunParams record and the insert built from it. The metatype declaration lets RunParameters serve
// as a QTest column.
Q_DECLARE_METATYPE(RunParameters)

namespace {
RunParameters paths(const QString &ap, const QString &au, const QString &mp, const QString &mu,
                    qint32 size) {
    RunParameters p;
    p.Paths = {ap, au, mp, mu};
    p.ArchiveSize = size;
    return p;
}

RunParameters withBlanks(RunParameters p, bool b0, bool b1, bool b2, bool b3) {
    p.Blank = {b0, b1, b2, b3};
    return p;
}
} // namespace

class TestStatements : public QObject {
    Q_OBJECT
private slots:
    void insertStatement_data();
    void insertStatement();
    void updateStatement_data();
    void updateStatement();
    void quoted_data();
    void quoted();
    void zeroedRecord();
};

void TestStatements::insertStatement_data() {
    QTest::addColumn<RunParameters>("params");
    QTest::addColumn<qint32>("id");
    QTest::addColumn<QString>("expected");

    // Each given path has the ID appended to its text, so D:\Arc\A with ID 17 becomes D:\Arc\A17
    // inside the literal.
    QTest::newRow("two paths, size 650")
        << paths("D:\\Arc\\A", "", "E:\\Mir\\A", "", 650) << 17
        << "INSERT INTO tblArchivepathes (ArchiveID, ArchivePath, MirrorPath, ArchiveSize, "
           "Active) VALUES (17, 'D:\\Arc\\A17', 'E:\\Mir\\A17', 650, 0)";
    // Empty paths drop their columns entirely; in every row ArchiveID, ArchiveSize and Active are
    // listed, and Active is 0.
    QTest::newRow("no paths, size 0")
        << paths("", "", "", "", 0) << 5
        << "INSERT INTO tblArchivepathes (ArchiveID, ArchiveSize, Active) VALUES (5, 0, 0)";
    QTest::newRow("all four paths")
        << paths("a", "b", "c", "d", 1) << 3
        << "INSERT INTO tblArchivepathes (ArchiveID, ArchivePath, ArchiveUNC, MirrorPath, "
           "MirrorUNC, ArchiveSize, Active) VALUES (3, 'a3', 'b3', 'c3', 'd3', 1, 0)";
    // A path of one space is not empty, so it is written, giving ' 5'; only empty text leaves a
    // column out.
    QTest::newRow("one blank is given")
        << paths(" ", "", "", "", 0) << 5
        << "INSERT INTO tblArchivepathes (ArchiveID, ArchivePath, ArchiveSize, Active) VALUES "
           "(5, ' 5', 0, 0)";
    // In an insert, only the path texts decide which columns appear; all four blank flags set
    // change nothing.
    QTest::newRow("blank flags play no part")
        << withBlanks(paths("", "u", "", "", 0), true, true, true, true) << 9
        << "INSERT INTO tblArchivepathes (ArchiveID, ArchiveUNC, ArchiveSize, Active) VALUES "
           "(9, 'u9', 0, 0)";
    QTest::newRow("negative id and size")
        << paths("p", "", "", "", -7) << -12
        << "INSERT INTO tblArchivepathes (ArchiveID, ArchivePath, ArchiveSize, Active) VALUES "
           "(-12, 'p-12', -7, 0)";
    // -2147483647 - 1 spells INT_MIN without writing the literal 2147483648, which does not fit an
    // int.
    QTest::newRow("extreme ids")
        << paths("", "", "", "m", 2147483647) << -2147483647 - 1
        << "INSERT INTO tblArchivepathes (ArchiveID, MirrorUNC, ArchiveSize, Active) VALUES "
           "(-2147483648, 'm-2147483648', 2147483647, 0)";
    // The quote in the path is doubled, and then the ID is appended after the path text.
    QTest::newRow("quote doubled")
        << paths("O'Brien", "", "", "", 0) << 17
        << "INSERT INTO tblArchivepathes (ArchiveID, ArchivePath, ArchiveSize, Active) VALUES "
           "(17, 'O''Brien17', 0, 0)";
    // The single quote is doubled, so the whole text, ID included, stays inside one string
    // literal.
    QTest::newRow("injection stays a literal")
        << paths("x'); DROP TABLE tblArchivepathes; --", "", "", "", 0) << 1
        << "INSERT INTO tblArchivepathes (ArchiveID, ArchivePath, ArchiveSize, Active) VALUES "
           "(1, 'x''); DROP TABLE tblArchivepathes; --1', 0, 0)";
}

void TestStatements::insertStatement() {
    QFETCH(RunParameters, params);
    QFETCH(qint32, id);
    QFETCH(QString, expected);
    // The column list is built from the same params and passed in, so the column names and the
    // values agree on which paths are present.
    const QString list = Statements::InsertColumnList(params);
    QCOMPARE(Statements::InsertStatement(list, params, id), expected);
}

void TestStatements::updateStatement_data() {
    QTest::addColumn<RunParameters>("params");
    QTest::addColumn<qint32>("id");
    QTest::addColumn<QString>("expected");

    // In an update, a path with text is set to text plus ID, a blank flag with empty text sets the
    // column to '', and a column with neither is left out.
    QTest::newRow("path set, mirror UNC cleared")
        << withBlanks(paths("D:\\Arc\\A", "", "", "", 0), false, false, false, true) << 17
        << "UPDATE tblArchivepathes SET ArchivePath = 'D:\\Arc\\A17', MirrorUNC = '' WHERE "
           "ArchiveID = 17";
    QTest::newRow("only size")
        << paths("", "", "", "", 650) << 17
        << "UPDATE tblArchivepathes SET ArchiveSize = 650 WHERE ArchiveID = 17";
    // With nothing to set, the SET clause disappears but the spaces around it remain, leaving two
    // spaces before WHERE; the exact comparison fixes that.
    QTest::newRow("nothing to set: two blanks, no SET")
        << paths("", "", "", "", 0) << 17 << "UPDATE tblArchivepathes  WHERE ArchiveID = 17";
    // The size is written only when it is above 0: 650 is set, while 0 and -5 are not.
    QTest::newRow("negative size never written")
        << paths("", "", "", "", -5) << 17 << "UPDATE tblArchivepathes  WHERE ArchiveID = 17";
    // A cleared first column is spelled Archivepath, while one set from text is spelled
    // ArchivePath; both spellings are fixed by the exact comparisons.
    QTest::newRow("first column cleared keeps Archivepath spelling")
        << withBlanks(paths("", "", "", "", 0), true, false, false, false) << 4
        << "UPDATE tblArchivepathes SET Archivepath = '' WHERE ArchiveID = 4";
    QTest::newRow("all cleared, size")
        << withBlanks(paths("", "", "", "", 3), true, true, true, true) << 4
        << "UPDATE tblArchivepathes SET Archivepath = '', ArchiveUNC = '', MirrorPath = '', "
           "MirrorUNC = '', ArchiveSize = 3 WHERE ArchiveID = 4";
    // The first column written gets SET and each later one a comma, whichever column comes first.
    QTest::newRow("later column first gets SET")
        << paths("", "", "m", "", 0) << 8
        << "UPDATE tblArchivepathes SET MirrorPath = 'm8' WHERE ArchiveID = 8";
    // When a blank flag is on and text is also given, the text is written rather than ''.
    QTest::newRow("flag on with text given sets the text")
        << withBlanks(paths("", "u", "", "", 0), false, true, false, false) << 8
        << "UPDATE tblArchivepathes SET ArchiveUNC = 'u8' WHERE ArchiveID = 8";
    QTest::newRow("all four set with size")
        << paths("a", "b", "c", "d", 2) << -1
        << "UPDATE tblArchivepathes SET ArchivePath = 'a-1', ArchiveUNC = 'b-1', MirrorPath = "
           "'c-1', MirrorUNC = 'd-1', ArchiveSize = 2 WHERE ArchiveID = -1";
    QTest::newRow("one blank is given")
        << paths("", " ", "", "", 0) << 5
        << "UPDATE tblArchivepathes SET ArchiveUNC = ' 5' WHERE ArchiveID = 5";
    QTest::newRow("quote doubled")
        << paths("", "", "", "it's", 0) << 2
        << "UPDATE tblArchivepathes SET MirrorUNC = 'it''s2' WHERE ArchiveID = 2";
}

void TestStatements::updateStatement() {
    QFETCH(RunParameters, params);
    QFETCH(qint32, id);
    QFETCH(QString, expected);
    QCOMPARE(Statements::UpdateStatement(params, id), expected);
}

void TestStatements::quoted_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "abc"
                           << "'abc'";
    QTest::newRow("empty") << ""
                           << "''";
    QTest::newRow("one quote") << "O'Brien"
                               << "'O''Brien'";
    // Each quote is doubled inside the outer pair, so two quotes in a row become four.
    QTest::newRow("two in a row") << "a''b"
                                  << "'a''''b'";
    QTest::newRow("only a quote") << "'"
                                  << "''''";
    // Backslashes pass through unchanged; only single quotes are escaped.
    QTest::newRow("backslash untouched") << "C:\\x\\"
                                         << "'C:\\x\\'";
}

void TestStatements::quoted() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Statements::Quoted(text), expected);
}

// The record starts zeroed, and a size never set writes 0.
void TestStatements::zeroedRecord() {
    // The other tests here build their own local records, so this shared record is checked as it
    // starts.
    const RunParameters &p = Global::RunParams();
    QVERIFY(p.Paths[0].isEmpty() && p.Paths[3].isEmpty());
    QCOMPARE(p.StartID, 0);
    QCOMPARE(p.StopID, 0);
    QCOMPARE(p.ArchiveSize, 0);
    QVERIFY(!p.InsertMode && !p.AbortRequested && !p.Blank[0] && !p.Blank[3]);
    // With every path empty and size 0, the insert lists only ArchiveID, ArchiveSize and Active,
    // and writes 0 for the size.
    QCOMPARE(Statements::InsertStatement(Statements::InsertColumnList(p), p, 1),
             QStringLiteral("INSERT INTO tblArchivepathes (ArchiveID, ArchiveSize, Active) VALUES "
                            "(1, 0, 0)"));
}

VELMOOR_GUILESS_TEST_MAIN(TestStatements)
#include "test_statements.moc"
