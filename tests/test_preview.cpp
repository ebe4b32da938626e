// Preview against a real database: what it shows, that it writes nothing and
// leaves the run parameters alone, and that its Start is the main Start.
#include "db/ServerSetting.h"
#include "db/SharedConnection.h"
#include "rig/FormDriver.h"
#include "rig/TestMain.h"
#include "rig/TestRig.h"
#include "run/RunParams.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
// Prefix of the existing-rows label; tests append the expected count, or read the 'unknown (...)'
// form when the count fails.
const QString kExisting = QStringLiteral("Numbers in the range that already have a row: ");

// How a test answers the preview.
enum class Answer { Start, Cancel, Escape, CloseBox };

// What the preview showed, read while it was open.
struct Shown {
    // Set only inside the preview callback, so it stays false when a message box stops the preview
    // before the dialog shows.
    bool seen = false;
    QString title, mode, statements, first, last, existing, consequence;
    QString ownerTitle;
    // The finding of a text that does not fit its column, and whether Start is on.
    QString refusal;
    // Read from cmdStart; stays false when the dialog has no such button.
    bool startEnabled = false;
    QPoint centre;
    bool modal = false, focusInside = false, readOnly = false, selectable = false;
};

// Returns a '<no name>' placeholder for a missing label, so a comparison fails showing the label's
// name rather than crashing; textThatDoesNotFit uses that placeholder to prove no refusal label
// was shown.
QString labelText(const QDialog *dialog, const char *name) {
    const auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// One '|'-joined line per row, id first, so two snapshots compare as whole tables and any changed,
// added or removed row shows up.
QStringList rowTexts(const QList<TestRig::Row> &rows) {
    QStringList texts;
    for (const TestRig::Row &row : rows)
        texts << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                     .arg(row.id)
                     .arg(row.archivePath.toString(), row.archiveUNC.toString(),
                          row.mirrorPath.toString(), row.mirrorUNC.toString(),
                          row.archiveSize.toString(), row.active.toString());
    return texts;
}

// Compares every field the tests set on RunParameters, the abort flag included, so a preview that
// changed any of them is caught.
bool sameParameters(const RunParameters &a, const RunParameters &b) {
    return a.Paths == b.Paths && a.StartID == b.StartID && a.StopID == b.StopID &&
           a.ArchiveSize == b.ArchiveSize && a.InsertMode == b.InsertMode && a.Blank == b.Blank &&
           a.AbortRequested == b.AbortRequested;
}

// Expected statements are written as SQL Server gets them (N'...'); other
// servers get plain literals. No test value contains N' itself.
QString asSent(QString statement) {
    // Only the FreeTDS backend keeps the N prefix; for the others N'D:\Arc\A17' becomes
    // 'D:\Arc\A17'.
    if (TestRig::CurrentBackend() != TestRig::Backend::FreeTDS)
        statement.replace(QStringLiteral("N'"), QStringLiteral("'"));
    return statement;
}
} // namespace

// Needed so Answer can be a QTest data column in closedWithNothingChanged_data.
Q_DECLARE_METATYPE(Answer)

class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestRig::SetUp(); }
    void init();
    void cleanup();

    void texts_data();
    void texts();
    void existingRows_data();
    void existingRows();
    void nothingWritten_data();
    void nothingWritten();
    void startMessages_data();
    void startMessages();
    void emptyServerWarnsAndPreviews();
    void countFailure_data();
    void countFailure();
    void startGivesTheRowsOfStart_data();
    void startGivesTheRowsOfStart();
    void closedWithNothingChanged_data();
    void closedWithNothingChanged();
    void hugeRangeAtOnce();
    void textThatDoesNotFit_data();
    void textThatDoesNotFit();

private:
    // Fills the form, presses Preview and answers the preview when it shows.
    Shown preview(const QString &from, const QString &to, bool insert,
                  Answer answer = Answer::Cancel);
    void setPaths(const QStringList &paths);
    const QList<ModalAnswerer::Box> &boxes() { return driver->Answerer().boxes; }
    std::unique_ptr<FormDriver> driver;
};

// QtTest calls init before each test function and each data row, so every case starts with a new
// FormDriver.
void TestPreview::init() {
    driver = FreshForm();
}

// Fails a test that leaves a window open or the connection open.
void TestPreview::cleanup() {
    // Both states are read before the driver is reset, since the Preview button is looked up
    // through the driver that the reset destroys.
    const bool open = TestRig::SharedConnectionOpen();
    const bool enabled = driver->Child("cmdPreview")->isEnabled();
    driver.reset();
    const QStringList left = CloseWindowsLeftOpen();
    QVERIFY2(left.isEmpty(), qPrintable("window left open: " + left.join(", ")));
    QVERIFY2(!open, "the connection was left open");
    QVERIFY2(enabled, "Preview was left disabled");
}

void TestPreview::setPaths(const QStringList &paths) {
    // The box order matches the path order of the data rows: archive path, archive UNC, mirror
    // path, mirror UNC; value(i) yields an empty text when the list is shorter than four.
    const char *boxes[] = {"txtArchivePath", "txtArchiveUNC", "txtMirrorPath", "txtMirrorUNC"};
    for (int i = 0; i < 4; ++i)
        driver->SetText(boxes[i], paths.value(i));
}

Shown TestPreview::preview(const QString &from, const QString &to, bool insert, Answer answer) {
    Shown shown;
    // The callback fills shown by reference while the dialog is open, then answers it; everything
    // is read first because the answer closes the dialog.
    driver->Answerer().onPreview = [&](QDialog *dialog) {
        shown.seen = true;
        shown.title = dialog->windowTitle();
        shown.mode = labelText(dialog, "lblMode");
        shown.statements = labelText(dialog, "lblStatements");
        shown.existing = labelText(dialog, "lblExisting");
        shown.consequence = labelText(dialog, "lblConsequence");
        shown.refusal = labelText(dialog, "lblRefusal");
        if (const auto *start = dialog->findChild<QPushButton *>("cmdStart"))
            shown.startEnabled = start->isEnabled();
        const auto *first = dialog->findChild<QPlainTextEdit *>("txtFirst");
        const auto *last = dialog->findChild<QPlainTextEdit *>("txtLast");
        if (first && last) {
            shown.first = first->toPlainText();
            shown.last = last->toPlainText();
            shown.readOnly = first->isReadOnly() && last->isReadOnly();
            shown.selectable = first->textInteractionFlags() & Qt::TextSelectableByMouse &&
                               last->textInteractionFlags() & Qt::TextSelectableByKeyboard;
        }
        // Empty when the dialog has no parent, which fails the owner check in
        // closedWithNothingChanged.
        shown.ownerTitle = dialog->parentWidget() ? dialog->parentWidget()->windowTitle() : "";
        shown.centre = dialog->geometry().center();
        shown.modal = dialog->isModal();
        // False as well when nothing has the focus.
        shown.focusInside = dialog->isAncestorOf(dialog->focusWidget());
        switch (answer) {
        case Answer::Start:
            QTest::mouseClick(dialog->findChild<QPushButton *>("cmdStart"), Qt::LeftButton);
            break;
        case Answer::Cancel:
            QTest::mouseClick(dialog->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
            break;
        case Answer::Escape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        case Answer::CloseBox:
            dialog->close();
            break;
        }
    };
    driver->SetText("txtIDStart", from);
    driver->SetText("txtIDStop", to);
    auto *chkInsert = driver->Child<QCheckBox>("chkInsert");
    // Clicked only when its state differs, so the form sees a real toggle and the box ends in the
    // wanted mode.
    if (chkInsert->isChecked() != insert)
        driver->Click("chkInsert");
    // The preview is modal, so this click returns only after the callback has answered the dialog.
    driver->Click("cmdPreview");
    // Cleared so a later dialog cannot write through the reference to this function's local after
    // it is returned.
    driver->Answerer().onPreview = nullptr;
    return shown;
}

void TestPreview::texts_data() {
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("blanks"); // "1" ticks the box of that path
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    // 17 to 21 is five statements; the ticked ArchiveUNC blank adds no column to the inserts,
    // empty paths are left out, the number is appended to each path and Active is written as 0.
    QTest::newRow("insert, two paths")
        << true << "17"
        << "21" << QStringList{"D:\\Arc\\A", "", "E:\\Mir\\A", ""} << "0100"
        << "650"
        << "Insert a row for the numbers 17 to 21."
        << "5"
        << "INSERT INTO tblArchivepathes (ArchiveID, ArchivePath, MirrorPath, ArchiveSize, "
           "Active) VALUES (17, N'D:\\Arc\\A17', N'E:\\Mir\\A17', 650, 0)"
        << "INSERT INTO tblArchivepathes (ArchiveID, ArchivePath, MirrorPath, ArchiveSize, "
           "Active) VALUES (21, N'D:\\Arc\\A21', N'E:\\Mir\\A21', 650, 0)";
    // In update mode the ticked MirrorUNC blank writes N'', and size 9 becomes ArchiveSize = 9; 2
    // to 7 is six statements.
    QTest::newRow("update, path, blank and size")
        << false << "2"
        << "7" << QStringList{"U\\", "", "", ""} << "0001"
        << "9"
        << "Update the rows of the numbers 2 to 7."
        << "6"
        << "UPDATE tblArchivepathes SET ArchivePath = N'U\\2', MirrorUNC = N'', ArchiveSize = 9 "
           "WHERE ArchiveID = 2"
        << "UPDATE tblArchivepathes SET ArchivePath = N'U\\7', MirrorUNC = N'', ArchiveSize = 9 "
           "WHERE ArchiveID = 7";
    // With no size text the updates set no ArchiveSize.
    QTest::newRow("update, blanks only")
        << false << "1"
        << "2" << QStringList{"", "", "", ""} << "1010"
        << ""
        << "Update the rows of the numbers 1 to 2."
        << "2"
        << "UPDATE tblArchivepathes SET Archivepath = N'', MirrorPath = N'' WHERE ArchiveID = 1"
        << "UPDATE tblArchivepathes SET Archivepath = N'', MirrorPath = N'' WHERE ArchiveID = 2";
    // A path of one space is kept and gets the number appended, ' 5'; the ticked blanks add
    // nothing to an insert.
    QTest::newRow("insert, blank texts and no paths")
        << true << "5"
        << "6" << QStringList{" ", "", "", ""} << "1111"
        << "0"
        << "Insert a row for the numbers 5 to 6."
        << "2"
        << "INSERT INTO tblArchivepathes (ArchiveID, ArchivePath, ArchiveSize, Active) VALUES (5, "
           "N' 5', 0, 0)"
        << "INSERT INTO tblArchivepathes (ArchiveID, ArchivePath, ArchiveSize, Active) VALUES (6, "
           "N' 6', 0, 0)";
    // The apostrophe is doubled inside the literal, and a range of one gives one statement, so
    // first and last are the same and the mode reads 'the number 8'.
    QTest::newRow("apostrophe, range of one")
        << true << "8"
        << "8" << QStringList{"", "O'Brien\\", "", ""} << "0000"
        << "1"
        << "Insert a row for the number 8."
        << "1"
        << "INSERT INTO tblArchivepathes (ArchiveID, ArchiveUNC, ArchiveSize, Active) VALUES (8, "
           "N'O''Brien\\8', 1, 0)"
        << "INSERT INTO tblArchivepathes (ArchiveID, ArchiveUNC, ArchiveSize, Active) VALUES (8, "
           "N'O''Brien\\8', 1, 0)";
    // The count 2147483647 - (-2147483648) + 1 = 4294967296 does not fit 32 bits; the minus sign
    // is part of the appended number, 'M-2147483648'.
    QTest::newRow("both 32-bit ends")
        << false << "-2147483648"
        << "2147483647" << QStringList{"", "", "", "M"} << "0000"
        << ""
        << "Update the rows of the numbers -2147483648 to 2147483647."
        << "4294967296"
        << "UPDATE tblArchivepathes SET MirrorUNC = N'M-2147483648' WHERE ArchiveID = -2147483648"
        << "UPDATE tblArchivepathes SET MirrorUNC = N'M2147483647' WHERE ArchiveID = 2147483647";
}

void TestPreview::texts() {
    QFETCH(bool, insert);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, paths);
    QFETCH(QString, blanks);
    QFETCH(QString, size);
    QFETCH(QString, mode);
    QFETCH(QString, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    setPaths(paths);
    // Character i of blanks ticks chkBlank_i directly, without a click.
    for (int i = 0; i < 4; ++i)
        driver->Child<QCheckBox>(qPrintable(QStringLiteral("chkBlank_%1").arg(i)))
            ->setChecked(blanks[i] == u'1');
    driver->SetText("txtArchiveSize", size);

    const Shown shown = preview(from, to, insert);
    QVERIFY(shown.seen);
    QVERIFY(boxes().isEmpty());
    QCOMPARE(shown.mode, mode);
    QCOMPARE(shown.statements, "Statements: " + count);
    QCOMPARE(shown.first, asSent(first));
    QCOMPARE(shown.last, asSent(last));
    // No rows are seeded here, so the count is 0.
    QCOMPARE(shown.existing, kExisting + "0");
}

void TestPreview::existingRows_data() {
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("keyless");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("consequence");
    const QString refused =
        QStringLiteral("If ArchiveID is a key, the inserts of numbers that already have a row "
                       "(%1) may be refused; the run stops at the first one refused.");
    const QString nothing =
        QStringLiteral("The statements of numbers without a row (%1) change nothing.");
    // Rows 1 to 3, 8 to 12 and 2147483647.
    QTest::newRow("insert, rows inside and outside") << true << "3"
                                                     << "9" << false << "3" << refused.arg(3);
    // 4 to 7 lies in the gap between the seeded blocks.
    QTest::newRow("insert, no row in the range")
        << true << "4"
        << "7" << false << "0" << QStringLiteral("No number of the range has a row yet.");
    // 3 to 9 holds the rows 3, 8 and 9, so 3 have a row and 7 - 3 = 4 numbers have none; the
    // insert row above names the 3 instead.
    QTest::newRow("update, rows inside and outside") << false << "3"
                                                     << "9" << false << "3" << nothing.arg(4);
    QTest::newRow("update, no row in the range") << false << "4"
                                                 << "7" << false << "0" << nothing.arg(4);
    // 8 to 12 is exactly the second seeded block.
    QTest::newRow("update, every number has a row")
        << false << "8"
        << "12" << false << "5" << QStringLiteral("Every number of the range has a row.");
    // 2147483640 to 2147483647 is eight numbers, of which only the last is seeded, leaving 7.
    QTest::newRow("update, top of 32 bits") << false << "2147483640"
                                            << "2147483647" << false << "1" << nothing.arg(7);
    // Without a key a number can have two rows: it still counts once.
    QTest::newRow("update, no key, doubled rows") << false << "1"
                                                  << "4" << true << "3" << nothing.arg(1);
}

void TestPreview::existingRows() {
    QFETCH(bool, insert);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, keyless);
    QFETCH(QString, count);
    QFETCH(QString, consequence);
    // The table is rebuilt without any key and rows 1 to 3 are seeded here and again below, so
    // each has two rows; 1 to 4 still counts 3 and leaves only 4 without a row.
    if (keyless) {
        QVERIFY(TestRig::Exec("DROP TABLE tblArchivepathes"));
        QVERIFY(TestRig::Exec("CREATE TABLE tblArchivepathes (ArchiveID INTEGER, "
                              "ArchivePath VARCHAR(255), ArchiveUNC VARCHAR(255), "
                              "MirrorPath VARCHAR(255), MirrorUNC VARCHAR(255), "
                              "ArchiveSize INTEGER, Active INTEGER)"));
        TestRig::SeedRows(1, 3);
    }
    TestRig::SeedRows(1, 3);
    TestRig::SeedRows(8, 12);
    TestRig::SeedRows(2147483647, 2147483647);
    driver->SetText("txtArchivePath", "P");
    const Shown shown = preview(from, to, insert);
    QVERIFY(shown.seen);
    QCOMPARE(shown.existing, kExisting + count);
    QCOMPARE(shown.consequence, consequence);
    // The count runs without leaving a line in the log.
    QVERIFY(ExecutableLogLines().isEmpty());
}

void TestPreview::nothingWritten_data() {
    QTest::addColumn<bool>("insert");
    QTest::newRow("insert") << true;
    QTest::newRow("update") << false;
}

// Rows inside and outside the range, the sticky size and a clicked Abort in
// force: the preview changes none of them and uses the size a Start would.
void TestPreview::nothingWritten() {
    QFETCH(bool, insert);
    TestRig::SeedRows(1, 5);
    RunParameters before;
    before.Paths = {"a", "b", "c", "d"};
    before.StartID = 40;
    before.StopID = 41;
    before.ArchiveSize = 500;
    // The stored mode is the opposite of the previewed one, so a preview that saved its mode would
    // be caught.
    before.InsertMode = !insert;
    before.Blank = {true, false, true, false};
    before.AbortRequested = true;
    Global::RunParams() = before;
    const QStringList rows = rowTexts(TestRig::Rows());
    const bool tds = TestRig::CurrentBackend() == TestRig::Backend::FreeTDS;
    // The server log is read only with FreeTDS; the mark keeps earlier batches, such as the
    // seeding, out of the check.
    const qsizetype mark = tds ? TestRig::ServerLogMark() : 0;

    driver->SetText("txtArchivePath", "new");
    const Shown shown = preview("4", "9", insert);
    QVERIFY(shown.seen);
    // The size box is not filled here; the statements must still carry the stored 500.
    QVERIFY2(shown.first.contains(insert ? ", 500, 0)" : "ArchiveSize = 500"),
             qPrintable(shown.first));
    // Of the seeded 1 to 5, only 4 and 5 lie in 4 to 9.
    QCOMPARE(shown.existing, kExisting + "2");

    QCOMPARE(rowTexts(TestRig::Rows()), rows);
    QVERIFY(sameParameters(Global::RunParams(), before));
    QVERIFY(ExecutableLogLines().isEmpty());
    QVERIFY(driver->Answerer().progressCaptions.isEmpty());
    // The preview saves the server name all the same.
    QCOMPARE(ServerSetting::Read(), TestRig::ServerName());
    if (tds) {
        // The server saw the count query and nothing that writes.
        const QStringList batches = TestRig::ServerBatchesSince(mark);
        QVERIFY(batches.contains("SELECT COUNT(DISTINCT ArchiveID) FROM tblArchivepathes WHERE "
                                 "ArchiveID BETWEEN 4 AND 9"));
        // Any INSERT fails the test, while UPDATE is refused only against tblArchivepathes.
        for (const QString &batch : batches)
            QVERIFY2(!batch.contains("INSERT", Qt::CaseInsensitive) &&
                         !batch.contains("UPDATE tblArchivepathes", Qt::CaseInsensitive),
                     qPrintable(batch));
    }
}

void TestPreview::startMessages_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty start") << ""
                                 << "5"
                                 << "" << true << "No valid Start ID.";
    // A stop below the start is reported as an invalid Start ID, not Stop ID.
    QTest::newRow("stop below start") << "10"
                                      << "9"
                                      << "" << true << "No valid Start ID.";
    // 2147483648 is one beyond the 32-bit maximum.
    QTest::newRow("stop beyond 32 bits") << "1"
                                         << "2147483648"
                                         << "" << true << "No valid Stop ID.";
    QTest::newRow("size not a number") << "1"
                                       << "2"
                                       << "5x" << true << "No valid Archive Size.";
    // Update mode with no path, no blank ticked and size 0 has nothing to set.
    QTest::newRow("update with nothing")
        << "1"
        << "2"
        << "0" << false
        << "Nothing to update: enter a path, tick \"SET, if blank\" or enter an Archive Size.";
}

// Each message stops the preview before it shows, as it stops Start; the
// server is remembered all the same.
void TestPreview::startMessages() {
    QFETCH(QString, start);
    QFETCH(QString, stop);
    QFETCH(QString, size);
    QFETCH(bool, insert);
    QFETCH(QString, message);
    // Taken before the form is touched, to show a refused preview stores none of its values.
    const RunParameters before = Global::RunParams();
    driver->SetText("txtArchiveSize", size);
    const Shown shown = preview(start, stop, insert);
    QVERIFY(!shown.seen);
    // Exactly one information box, titled Velmoor and owned by a window of that title, and no
    // preview dialog.
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0].text, message);
    QCOMPARE(boxes()[0].icon, QMessageBox::Information);
    QCOMPARE(boxes()[0].title, QStringLiteral("Velmoor"));
    QCOMPARE(boxes()[0].ownerTitle, QStringLiteral("Velmoor"));
    QVERIFY(sameParameters(Global::RunParams(), before));
    QCOMPARE(ServerSetting::Read(), TestRig::ServerName());
}

void TestPreview::emptyServerWarnsAndPreviews() {
    // The warning box comes first, and the preview still shows both statements of 1 to 2.
    driver->SetText("txtServer", "");
    driver->SetText("txtArchivePath", "P");
    const Shown shown = preview("1", "2", true);
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0].text, QStringLiteral("No Database Server specified!"));
    QVERIFY(shown.seen);
    QCOMPARE(shown.statements, QStringLiteral("Statements: 2"));
    // The empty name is saved as the server.
    QCOMPARE(ServerSetting::Read(), QString());
    // After the preview closes, the focus ends on the server box.
    QCOMPARE(driver->Form().focusWidget(), driver->Child("txtServer"));
    // Whether an empty server name reaches a database depends on the driver;
    // a failure is logged, never shown.
    for (const QString &line : ExecutableLogLines())
        QVERIFY2(line.endsWith("MainForm cmdPreview"), qPrintable(line));
}

void TestPreview::countFailure_data() {
    QTest::addColumn<bool>("unreachable");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("consequence");
    QTest::newRow("server unreachable, insert")
        << true << true
        << "If ArchiveID is a key, the inserts of numbers that already have a row may be "
           "refused; the run stops at the first one refused.";
    QTest::newRow("table missing, update")
        << false << false << "The statements of numbers without a row change nothing.";
}

// The line names the driver's description, the log holds it once, nothing is
// shown in a message box, and the statements are still there.
void TestPreview::countFailure() {
    QFETCH(bool, unreachable);
    QFETCH(bool, insert);
    QFETCH(QString, consequence);
    // Held in an optional so that the unreachable server, when made, lives until the end of the
    // test.
    std::optional<TestRig::Unreachable> away;
    if (unreachable) {
        away.emplace();
        driver->SetText("txtServer", away->ServerName());
    } else {
        // Without the table the count query fails on a reachable server.
        QVERIFY(TestRig::Exec("DROP TABLE tblArchivepathes"));
    }
    driver->SetText("txtArchivePath", "P");
    const Shown shown = preview("3", "4", insert);
    QVERIFY(shown.seen);
    QVERIFY(boxes().isEmpty());
    // The statements are built without the count: the last one still ends with the path P4.
    QVERIFY2(shown.last.endsWith(insert ? "'P4', 0, 0)" : "'P4' WHERE ArchiveID = 4"),
             qPrintable(shown.last));

    // A failed count reads 'unknown (' plus the driver's description plus ')'; the description is
    // cut out from between them.
    const QString unknown = kExisting + "unknown (";
    QVERIFY2(shown.existing.startsWith(unknown) && shown.existing.endsWith(u')'),
             qPrintable(shown.existing));
    const QString description = shown.existing.mid(unknown.size()).chopped(1);
    // A blank description would leave the line without the driver's text.
    QVERIFY(!description.trimmed().isEmpty());
    QVERIFY(!shown.existing.contains("QrTsUv482"));
    QCOMPARE(shown.consequence, consequence);

    const QStringList log = ExecutableLogLines();
    // One failure, one log line.
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].endsWith("MainForm cmdPreview"), qPrintable(log[0]));
    // The log keeps the description on one line.
    QVERIFY2(log[0].contains(QString(description).replace(u'\n', u' ')), qPrintable(log[0]));
    QVERIFY(!log[0].contains("QrTsUv482"));
}

void TestPreview::startGivesTheRowsOfStart_data() {
    QTest::addColumn<bool>("insert");
    QTest::newRow("insert") << true;
    QTest::newRow("update") << false;
}

// The same form, once through Start and once through the preview's Start:
// the same rows, run parameters, progress window and report.
void TestPreview::startGivesTheRowsOfStart() {
    QFETCH(bool, insert);
    setPaths({"D:\\Arc\\A", "", "O'x", " "});
    driver->Child<QCheckBox>("chkBlank_1")->setChecked(true);
    driver->SetText("txtArchiveSize", "650");
    // Both runs start from the same table and from default run parameters, so their results can be
    // compared.
    const auto prepare = [&] {
        TestRig::ResetTable();
        if (!insert)
            TestRig::SeedRows(1, 6);
        Global::RunParams() = RunParameters{};
    };

    prepare();
    // The plain Start first; its report box is kept to compare with the second run's.
    driver->Start("2", "5", insert);
    const QStringList rows = rowTexts(TestRig::Rows());
    const RunParameters params = Global::RunParams();
    QCOMPARE(boxes().size(), 1);
    const ModalAnswerer::Box report = boxes()[0];

    prepare();
    bool previewGone = false;
    // Called while the run goes on; it records whether the preview dialog is hidden or gone by
    // then.
    driver->Answerer().duringRun = [&](QDialog *) {
        const QWidget *form = driver->Form().findChild<QDialog *>("PreviewForm");
        previewGone = !form || !form->isVisible();
    };
    const Shown shown = preview("2", "5", insert, Answer::Start);
    QVERIFY(shown.seen);
    QVERIFY2(previewGone, "the preview stayed open during the run");
    QCOMPARE(rowTexts(TestRig::Rows()), rows);
    QVERIFY(sameParameters(Global::RunParams(), params));
    // The first box is the plain Start's report, the second the preview Start's.
    QCOMPARE(boxes().size(), 2);
    QCOMPARE(boxes()[1].text, report.text);
    QCOMPARE(boxes()[1].ownerTitle, report.ownerTitle);
    // One progress window per run.
    QCOMPARE(driver->Answerer().progressCaptions,
             QStringList({QStringLiteral("Progress"), QStringLiteral("Progress")}));
    // Guards against both runs having written nothing, which would compare equal.
    QVERIFY(rows.size() >= 4);
}

void TestPreview::closedWithNothingChanged_data() {
    QTest::addColumn<Answer>("answer");
    QTest::newRow("Cancel") << Answer::Cancel;
    QTest::newRow("Escape") << Answer::Escape;
    QTest::newRow("close box") << Answer::CloseBox;
}

// Also the window itself: modal, titled, centred over the main window, the
// focus inside, the statements read-only and selectable.
void TestPreview::closedWithNothingChanged() {
    QFETCH(Answer, answer);
    TestRig::SeedRows(1, 2);
    const QStringList rows = rowTexts(TestRig::Rows());
    driver->SetText("txtArchivePath", "x");
    const Shown shown = preview("1", "3", true, answer);
    QVERIFY(shown.seen);
    QCOMPARE(shown.title, QStringLiteral("Preview"));
    QCOMPARE(shown.ownerTitle, QStringLiteral("Velmoor"));
    QVERIFY(shown.modal);
    QVERIFY(shown.focusInside);
    QVERIFY(shown.readOnly);
    QVERIFY(shown.selectable);
    // Up to two pixels of difference in total count as centred.
    QVERIFY((shown.centre - driver->Form().geometry().center()).manhattanLength() <= 2);

    QVERIFY(driver->Answerer().progressCaptions.isEmpty());
    QVERIFY(boxes().isEmpty());
    QCOMPARE(rowTexts(TestRig::Rows()), rows);
    // No run took place, so RunParams still equal a default RunParameters.
    QVERIFY(sameParameters(Global::RunParams(), RunParameters{}));
    // The focus is back where the click left it, not on a box whose text typing would replace.
    QCOMPARE(driver->Form().focusWidget(), driver->Child("cmdPreview"));
    // The main window is usable again: a Start runs.
    driver->Start("3", "3", true);
    // Rows 1 and 2 are seeded, so 3 to 3 inserts one new row.
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0].text, QStringLiteral("1 ArchivePathes successfully inserted."));
}

// Only the first and the last statement are built, and one count is read.
void TestPreview::hugeRangeAtOnce() {
    TestRig::SeedRows(1, 1000);
    driver->SetText("txtArchivePath", "P");
    QElapsedTimer timer;
    timer.start();
    // -999999999 to 1000000000 is 2000000000 numbers; with 1 to 1000 seeded, 1999999000 have no
    // row.
    const Shown shown = preview("-999999999", "1000000000", false);
    const qint64 elapsed = timer.elapsed();
    QVERIFY(shown.seen);
    QCOMPARE(shown.statements, QStringLiteral("Statements: 2000000000"));
    QCOMPARE(shown.existing, kExisting + "1000");
    QCOMPARE(
        shown.consequence,
        QStringLiteral("The statements of numbers without a row (1999999000) change nothing."));
    qInfo("a preview of 2,000,000,000 numbers took %lld ms", elapsed);
    // Five seconds bound the whole preview.
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
}

void TestPreview::textThatDoesNotFit_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("refusal"); // empty: it fits, and Start is on
    // 'D:\Arc\AB' is 9 characters; up to 9 every number adds one digit, so the longest path is
    // exactly 10 and fits VARCHAR(10).
    QTest::newRow("last path fits") << "D:\\Arc\\AB"
                                    << "9"
                                    << "";
    // At 10 the number adds two digits, giving 11 characters.
    QTest::newRow("last path one character too long")
        << "D:\\Arc\\AB"
        << "10"
        << "allows 10 characters; the path of archive 10, \"D:\\Arc\\AB10\", needs 11. Start "
           "would write nothing.";
}

// Preview shows the finding Start would refuse the run with, and its Start is off.
void TestPreview::textThatDoesNotFit() {
    QFETCH(QString, base);
    QFETCH(QString, to);
    QFETCH(QString, refusal);
    // The table is reset with VARCHAR(10) as its path type, so a short mirror path can overflow.
    TestRig::ResetTableWithPathType("VARCHAR(10)");
    driver->SetText("txtMirrorPath", base);
    const Shown shown = preview("1", to, true);
    QVERIFY(shown.seen);
    if (refusal.isEmpty()) {
        // No refusal label is present at all when every path fits.
        QCOMPARE(shown.refusal, "<no lblRefusal>");
        QVERIFY(shown.startEnabled);
    } else {
        QVERIFY2(shown.refusal.startsWith("The column MirrorPath (") &&
                     shown.refusal.endsWith(refusal),
                 qPrintable(shown.refusal));
        QVERIFY(!shown.startEnabled);
    }
    QVERIFY(boxes().isEmpty());
    // Either way the preview wrote no row.
    QCOMPARE(TestRig::Rows().size(), 0);
}

VELMOOR_TEST_MAIN(TestPreview)
#include "test_preview.moc"
