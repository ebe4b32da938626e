// Whether path texts fit their columns: code pages, lengths as each server
// counts them, and which column a refusal names.
#include "rig/TestMain.h"
#include "sql/PathFit.h"

#include <QTest>

namespace {
// -1 stands for "none" in the tables below.
PathFit::ColumnKind kind(const char *type, qint64 maxLength, int codePage) {
    PathFit::ColumnKind k;
    k.type = QLatin1String(type);
    // A negative length or code page leaves that field of the ColumnKind as constructed, so a row
    // can describe a column whose length or code page is not known.
    if (maxLength >= 0)
        k.maxLength = maxLength;
    if (codePage >= 0)
        k.codePage = codePage;
    return k;
}
} // namespace

class TestPathFit : public QObject {
    Q_OBJECT
private slots:
    void charactersNotHeld_data();
    void charactersNotHeld();
    void storedLength_data();
    void storedLength();
    void refusal_data();
    void refusal();
};

// Each expected text names a missing character once, in the order it first appears: in the second
// row Ж occurs twice but is named once, and the emoji counts as one character though it takes two
// UTF-16 units.
void TestPathFit::charactersNotHeld_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("missing");
    QTest::newRow("1252 holds Latin-1 and its own high letters")
        << QStringLiteral("Ünï ÿ€Œž‰ ~") << 1252 << "";
    QTest::newRow("1252 lacks Cyrillic, CJK, look-alikes and emoji, each once")
        << QStringLiteral("AЖ数Ā\U0001F4C1ЖA") << 1252 << QStringLiteral("Ж数Ā\U0001F4C1");
    QTest::newRow("1252 lacks the C1 controls")
        << QStringLiteral("a\u0081b") << 1252 << QStringLiteral("\u0081");
    QTest::newRow("UTF-8 holds everything") << QStringLiteral("Ж数\U0001F4C1") << 65001 << "";
    QTest::newRow("1251 holds Cyrillic, lacks Ü")
        << QStringLiteral("ЖжÜ") << 1251 << QStringLiteral("Ü");
    // An unrecognised code page yields an empty result rather than naming every character.
    QTest::newRow("a code page not known here checks nothing")
        << QStringLiteral("Ж") << 99999 << "";
}

void TestPathFit::charactersNotHeld() {
    QFETCH(QString, text);
    QFETCH(int, codePage);
    QFETCH(QString, missing);
    QCOMPARE(PathFit::CharactersNotHeld(text, codePage), missing);
}

// Worked lengths: the folder emoji plus 'a' is two surrogate units plus one under nvarchar, 3, but
// two characters under PostgreSQL; Ж takes two UTF-8 bytes, so 'Жa' is 3; € is one byte in 1252;
// the katakana letter takes two bytes in 932, so 'アa' is 3.
void TestPathFit::storedLength_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("codePage");
    // Whether the column is counted as SQL Server counts it; the PostgreSQL row passes false.
    QTest::addColumn<bool>("sqlServer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("length");
    QTest::newRow("nvarchar counts UTF-16 units")
        << "nvarchar" << -1 << true << QStringLiteral("\U0001F4C1a") << qint64(3);
    QTest::newRow("PostgreSQL counts characters")
        << "character varying" << -1 << false << QStringLiteral("\U0001F4C1a") << qint64(2);
    QTest::newRow("UTF-8 varchar counts bytes")
        << "varchar" << 65001 << true << QStringLiteral("Жa") << qint64(3);
    QTest::newRow("1252 varchar, one byte each")
        << "varchar" << 1252 << true << QStringLiteral("ab€") << qint64(3);
    QTest::newRow("932 varchar, two bytes for kana")
        << "varchar" << 932 << true << QStringLiteral("アa") << qint64(3);
}

void TestPathFit::storedLength() {
    QFETCH(QString, type);
    QFETCH(int, codePage);
    QFETCH(bool, sqlServer);
    QFETCH(QString, text);
    QFETCH(qint64, length);
    // The maximum length is left unset: only the type, the code page and the server decide the
    // count.
    QCOMPARE(PathFit::StoredLength(kind(qPrintable(type), -1, codePage), text, sqlServer), length);
}

void TestPathFit::refusal_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<qint32>("from");
    QTest::addColumn<qint32>("to");
    QTest::addColumn<int>("described");   // the column with a varchar(3) kind; -1: none
    QTest::addColumn<QString>("refusal"); // a part of the message; empty: it fits
    const QStringList empty{"", "", "", ""};
    QTest::newRow("an empty text writes nothing or '': it fits")
        << empty << false << 100 << 100 << 0 << "";
    QTest::newRow("a column the catalog does not describe is not checked")
        << QStringList{"toolong", "", "", ""} << true << 1 << 1 << -1 << "";
    // Index 2 is the MirrorPath column; 'abc' followed by the archive number 1 makes 'abc1', four
    // characters against the three that varchar(3) allows.
    QTest::newRow("the third column is named")
        << QStringList{"", "", "abc", ""} << true << 1 << 1 << 2
        << "The column MirrorPath (varchar(3), code page 1252) allows 3 characters; the path of "
           "archive 1, \"abc1\", needs 4.";
    // From -10 to 9 the widest number is -10, three characters, so 'a-10' needs 4 and is the path
    // named, while 'a9' would fit.
    QTest::newRow("the longest number of the range, not its last")
        << QStringList{"a", "", "", ""} << true << -10 << 9 << 0
        << "the path of archive -10, \"a-10\", needs 4.";
    // Every number from 1 to 9 is one digit, so 'ab' plus a digit is exactly 3 and passes.
    QTest::newRow("exactly the allowed length fits")
        << QStringList{"ab", "", "", ""} << true << 1 << 9 << 0 << "";
    // Ж is not in code page 1252, so the refusal names it rather than the length, although 'Жabc1'
    // is also too long.
    QTest::newRow("characters before the length")
        << QStringList{"Жabc", "", "", ""} << true << 1 << 1 << 0
        << "cannot hold these characters of \"Жabc\": Ж.";
}

void TestPathFit::refusal() {
    QFETCH(QStringList, paths);
    QFETCH(bool, insert);
    QFETCH(qint32, from);
    QFETCH(qint32, to);
    QFETCH(int, described);
    QFETCH(QString, refusal);
    RunParameters run;
    for (int i = 0; i < 4; ++i)
        run.Paths[i] = paths[i];
    // Every Blank is ticked, so an empty path stands for writing an empty text, as the first row
    // expects.
    run.Blank = {true, true, true, true};
    run.InsertMode = insert;
    run.StartID = from;
    run.StopID = to;
    PathFit::ColumnKinds kinds;
    if (described >= 0)
        kinds[described] = kind("varchar", 3, 1252);
    const std::optional<QString> found = PathFit::Refusal(run, kinds, true);
    if (refusal.isEmpty()) {
        // No refusal is expected: any text found is printed as the failure message.
        QVERIFY2(!found, qPrintable(found.value_or(QString())));
        return;
    }
    QVERIFY(found);
    // Only a part of the message is matched, so a row can check the column, the length or the
    // characters alone.
    QVERIFY2(found->contains(refusal), qPrintable(*found));
}

VELMOOR_GUILESS_TEST_MAIN(TestPathFit)
#include "test_pathfit.moc"
