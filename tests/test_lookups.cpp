// "Get next free ID" and "Load last path entries" against a real database:
// values into the boxes, failures into the log and nowhere else.
#include "db/ConnectionString.h"
#include "db/ServerSetting.h"
#include "db/SharedConnection.h"
#include "rig/FormDriver.h"
#include "rig/TestMain.h"
#include "rig/TestRig.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
const QStringList kPathBoxes{"txtArchivePath", "txtArchiveUNC", "txtMirrorPath", "txtMirrorUNC"};
}

class TestLookups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestRig::SetUp(); }
    void init();
    void cleanup();

    void nextFreeID_data();
    void nextFreeID();
    void lastPathes_data();
    void lastPathes();
    void openFailureIsLogged_data();
    void openFailureIsLogged();
    void buttonDisabledWhileItRuns_data();
    void buttonDisabledWhileItRuns();
    void emptyServerWarnsAndLooksUp();

private:
    void fillBoxes(const QStringList &texts);
    QStringList boxTexts() const;
    void expectOneLogLine(const QString &source);
    std::unique_ptr<FormDriver> driver;
};

// Everything a lookup could read or write is cleared before the form is built, so the form opens
// with nothing remembered. The server box is then set to the rig's server, and tests that need
// another server overwrite it.
void TestLookups::init() {
    TestRig::ResetTable();
    TestRig::ForgetSettings();
    ClearExecutableLog();
    driver = std::make_unique<FormDriver>();
    driver->SetText("txtServer", TestRig::ServerName());
}

// The driver is released before the sweep. Its form is gone by then, so only windows or boxes the
// test itself left behind are reported.
void TestLookups::cleanup() {
    // After every test, whether the lookup succeeded or failed, the shared connection must be
    // closed and both lookup buttons enabled again.
    QVERIFY2(!TestRig::SharedConnectionOpen(), "the connection was left open");
    for (const char *button : {"cmdGetFreeID", "cmdLoadLastPathes"})
        QVERIFY2(driver->Child(button)->isEnabled(), button);
    driver.reset();
    const QStringList left = CloseWindowsLeftOpen();
    QVERIFY2(left.isEmpty(), qPrintable("window left open: " + left.join(", ")));
}

// Expects at least four texts and pairs texts[i] with kPathBoxes[i], so callers list them in the
// order of the path columns.
void TestLookups::fillBoxes(const QStringList &texts) {
    for (int i = 0; i < 4; ++i)
        driver->SetText(qPrintable(kPathBoxes[i]), texts[i]);
}

QStringList TestLookups::boxTexts() const {
    QStringList texts;
    for (const QString &box : kPathBoxes)
        texts << driver->Text(qPrintable(box));
    return texts;
}

// A failed lookup writes exactly one log line, ending with its source "MainForm <button>". It
// shows no message box.
void TestLookups::expectOneLogLine(const QString &source) {
    const QStringList log = ExecutableLogLines();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].endsWith(source), qPrintable(log[0]));
    // Date, time, a blank or minus, the number, a blank, then the description.
    const QRegularExpression layout(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d( \\d\\d:\\d\\d:\\d\\d)?[ -]\\d+ .+"));
    QVERIFY2(layout.match(log[0]).hasMatch(), qPrintable(log[0]));
    // The connection password from the connection-string module must not appear anywhere in the
    // logged line.
    QVERIFY(!log[0].contains(QString::fromUtf16(Global::kConnectionPassword)));
    QVERIFY(driver->Answerer().boxes.isEmpty());
}

// The next free ID is the highest ArchiveID plus one: 7, 41 and -3 give 42, and -5 and -9 give -4.
// An empty table has no highest row. Adding one to 2147483647, the largest 32-bit value, would
// overflow, so both of those rows expect a failure.
void TestLookups::nextFreeID_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("expected"); // empty: the lookup fails
    const QString insert = QStringLiteral("INSERT INTO tblArchivepathes (ArchiveID) VALUES (%1)");
    QTest::newRow("highest 41") << QStringList{insert.arg(7), insert.arg(41), insert.arg(-3)}
                                << "42";
    QTest::newRow("highest -5") << QStringList{insert.arg(-5), insert.arg(-9)} << "-4";
    QTest::newRow("highest 2147483646") << QStringList{insert.arg(2147483646)} << "2147483647";
    QTest::newRow("empty table") << QStringList{} << "";
    QTest::newRow("highest 2147483647 overflows") << QStringList{insert.arg(2147483647)} << "";
}

void TestLookups::nextFreeID() {
    QFETCH(QStringList, rows);
    QFETCH(QString, expected);
    for (const QString &row : rows)
        QVERIFY(TestRig::Exec(row));
    // "keep" lets a failed lookup be seen to leave the box untouched.
    driver->SetText("txtIDStart", "keep");
    driver->Click("cmdGetFreeID");
    if (expected.isEmpty()) {
        QCOMPARE(driver->Text("txtIDStart"), QStringLiteral("keep"));
        expectOneLogLine("MainForm cmdGetFreeID");
    } else {
        QCOMPARE(driver->Text("txtIDStart"), expected);
        QVERIFY(ExecutableLogLines().isEmpty());
    }
    QVERIFY(driver->Answerer().boxes.isEmpty());
    // This button writes only txtIDStart; the path boxes keep the empty text they opened with.
    QCOMPARE(boxTexts(), QStringList({"", "", "", ""}));
}

// Values come from the row with the highest ArchiveID (9 beats 3). A NULL column leaves its box as
// it was, while stored empty text empties the box. An empty table is the only row that logs a
// failure, and it keeps all four boxes.
void TestLookups::lastPathes_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("logged");
    const QString insert = QStringLiteral(
        "INSERT INTO tblArchivepathes (ArchiveID, ArchivePath, ArchiveUNC, MirrorPath, MirrorUNC) "
        "VALUES (%1)");
    const QStringList keep{"k0", "k1", "k2", "k3"};
    QTest::newRow("all four from the highest row")
        << QStringList{insert.arg("9, 'a9', 'b9', 'c9', 'd9'"),
                       insert.arg("3, 'a3', 'b3', 'c3', 'd3'")}
        << QStringList{"a9", "b9", "c9", "d9"} << false;
    QTest::newRow("Null columns keep their box")
        << QStringList{insert.arg("4, 'D:\\Arc\\A4', NULL, 'E:\\Mir\\A4', NULL")}
        << QStringList{"D:\\Arc\\A4", "k1", "E:\\Mir\\A4", "k3"} << false;
    QTest::newRow("all four Null")
        << QStringList{insert.arg("4, NULL, NULL, NULL, NULL")} << keep << false;
    QTest::newRow("stored empty text empties its box")
        << QStringList{insert.arg("4, '', 'u', NULL, ''")} << QStringList{"", "u", "k2", ""}
        << false;
    QTest::newRow("text beyond Latin-1")
        << QStringList{insert.arg("-2, " + TestRig::Literal("Архив-2") + ", " +
                                  TestRig::Literal("数据-2") + ", NULL, NULL")}
        << QStringList{"Архив-2", "数据-2", "k2", "k3"} << false;
    QTest::newRow("empty table") << QStringList{} << keep << true;
}

void TestLookups::lastPathes() {
    QFETCH(QStringList, rows);
    QFETCH(QStringList, expected);
    QFETCH(bool, logged);
    for (const QString &row : rows)
        QVERIFY(TestRig::Exec(row));
    // Distinct prefilled texts show which boxes the lookup replaced and which it left.
    fillBoxes({"k0", "k1", "k2", "k3"});
    driver->SetText("txtIDStart", "5");
    driver->Click("cmdLoadLastPathes");
    QCOMPARE(boxTexts(), expected);
    // The path lookup must not touch the ID box.
    QCOMPARE(driver->Text("txtIDStart"), QStringLiteral("5"));
    if (logged)
        expectOneLogLine("MainForm cmdLoadLastPathes");
    else
        QVERIFY(ExecutableLogLines().isEmpty());
    QVERIFY(driver->Answerer().boxes.isEmpty());
}

void TestLookups::openFailureIsLogged_data() {
    QTest::addColumn<bool>("refusedLogin");
    QTest::addColumn<QString>("button");
    QTest::newRow("unreachable, next free ID") << false << "cmdGetFreeID";
    QTest::newRow("unreachable, last paths") << false << "cmdLoadLastPathes";
    // SQLite has no login: there a refused login would repeat the rows above.
    if (TestRig::CurrentBackend() == TestRig::Backend::Sqlite)
        return;
    QTest::newRow("refused login, next free ID") << true << "cmdGetFreeID";
    QTest::newRow("refused login, last paths") << true << "cmdLoadLastPathes";
}

// The driver's own text reaches the log; the server is remembered all the same.
void TestLookups::openFailureIsLogged() {
    QFETCH(bool, refusedLogin);
    QFETCH(QString, button);
    // Rows are seeded so the table is not empty, and the only failure left to log is the one from
    // opening the connection.
    TestRig::SeedRows(1, 3);
    // Only one of the two rig helpers is created, and it supplies the server name that fails in
    // its own way. Its unique_ptr keeps it alive until the test ends.
    std::unique_ptr<TestRig::Unreachable> unreachable;
    std::unique_ptr<TestRig::RefusedLogin> refused;
    QString server;
    if (refusedLogin) {
        refused = std::make_unique<TestRig::RefusedLogin>();
        server = refused->ServerName();
    } else {
        unreachable = std::make_unique<TestRig::Unreachable>();
        server = unreachable->ServerName();
    }
    driver->SetText("txtServer", server);
    fillBoxes({"k0", "k1", "k2", "k3"});
    driver->SetText("txtIDStart", "keep");
    driver->Click(qPrintable(button));
    expectOneLogLine("MainForm " + button);
    QCOMPARE(boxTexts(), QStringList({"k0", "k1", "k2", "k3"}));
    QCOMPARE(driver->Text("txtIDStart"), QStringLiteral("keep"));
    // The typed server is stored even though opening it failed.
    QCOMPARE(ServerSetting::Read(), server);
    // The driver's own words for each way of failing.
    QString reason;
    if (TestRig::CurrentBackend() == TestRig::Backend::Postgres)
        reason = refusedLogin ? "password authentication failed" : "No such file";
    if (TestRig::CurrentBackend() == TestRig::Backend::FreeTDS)
        reason = refusedLogin ? "Login failed for user 'C306'." : "Unable to connect";
    // For SQLite the reason stays empty, and QString::contains with an empty string is true, so
    // there only the earlier checks apply.
    QVERIFY2(ExecutableLogLines()[0].contains(reason), qPrintable(ExecutableLogLines()[0]));
}

void TestLookups::buttonDisabledWhileItRuns_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("next free ID") << "cmdGetFreeID";
    QTest::newRow("last paths") << "cmdLoadLastPathes";
}

// The yield before opening lets a timer look at the button mid-lookup.
void TestLookups::buttonDisabledWhileItRuns() {
    QFETCH(QString, button);
    TestRig::SeedRows(1, 1);
    QWidget *target = driver->Child(qPrintable(button));
    int seen = -1;
    // A zero-delay timer fires only when the event loop runs, which the lookup allows by yielding
    // before it opens. seen starts at -1, so a timer that never fired also fails the compare with
    // 0.
    QTimer::singleShot(0, target, [&] { seen = target->isEnabled(); });
    driver->Click(qPrintable(button));
    QCOMPARE(seen, 0);
    // The button is enabled again once the click has returned.
    QVERIFY(target->isEnabled());
}

// An empty server brings up one information box, moves focus to the server box and stores the
// empty text. The lookup still goes on: with SQLite, seeded rows 1 to 3 give 4.
void TestLookups::emptyServerWarnsAndLooksUp() {
    TestRig::SeedRows(1, 3);
    driver->SetText("txtServer", "");
    driver->Click("cmdGetFreeID");
    const auto &boxes = driver->Answerer().boxes;
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("No Database Server specified!"));
    QCOMPARE(boxes[0].icon, QMessageBox::Information);
    QCOMPARE(driver->Form().focusWidget(), driver->Child("txtServer"));
    QCOMPARE(ServerSetting::Read(), QString());
    // SQLite ignores the server and answers; PostgreSQL finds no server there.
    if (TestRig::CurrentBackend() == TestRig::Backend::Sqlite) {
        QCOMPARE(driver->Text("txtIDStart"), QStringLiteral("4"));
    } else {
        QCOMPARE(ExecutableLogLines().size(), 1);
    }
    driver->Answerer().boxes.clear();
}

VELMOOR_TEST_MAIN(TestLookups)
#include "test_lookups.moc"
