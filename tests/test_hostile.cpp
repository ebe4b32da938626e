// Hostile input and a hostile environment: texts that try to end their SQL
// literal, numbers pasted past the key filter, a log or settings file that
// cannot be used, and the password kept out of every message and log line.
#include "db/ServerSetting.h"
#include "db/SharedConnection.h"
#include "rig/FormDriver.h"
#include "rig/TestMain.h"
#include "rig/TestRig.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTest>

#include <memory>

namespace {
const char *const kPathBoxes[] = {"txtArchivePath", "txtArchiveUNC", "txtMirrorPath",
                                  "txtMirrorUNC"};

QStringList fixedTexts() {
    return {"O'Brien",
            "''",
            "a''b'",
            "'",
            "C:\\Arc\\",
            "\\\\srv\\share\\",
            "x'); DROP TABLE tblArchivepathes; --",
            "a; b; c;",
            "-- comment",
            "/* c */ x",
            "%_%",
            "100%",
            "a_b",
            "tab\there",
            "\"double\" `back`",
            " ",
            "trailing blank ",
            "Архив Ünïcödé",
            "数据/アーカイブ",
            "ÿ€ŒŽ",
            QString(250, u'w'),
            QString(50, u'\'')};
}

// Beyond the Basic Multilingual Plane: surrogate pairs in UTF-16. The SQLite
// ODBC driver has no wide entry points, and unixODBC's UCS-2 conversion for it
// would mangle them: the program hands that driver UTF-8 itself.
QStringList beyondBmpTexts() {
    return {"folder 📁 emoji", "𝔘𝔫𝔦𝔠𝔬𝔡𝔢"};
}

// Texts from a fixed seed over an alphabet of quotes, separators, comment
// marks, wildcards, blanks and letters beyond Latin-1.
QStringList randomTexts(int count) {
    const QString alphabet = QStringLiteral("abcXYZ019 '\"\\;-/*%_\t,()=ÄößЖж数据€");
    QRandomGenerator random(20261212);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QString text;
        const int length = 1 + random.bounded(60);
        for (int c = 0; c < length; ++c)
            text += alphabet.at(random.bounded(alphabet.size()));
        texts << text;
    }
    return texts;
}
} // namespace

class TestHostile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestRig::SetUp(); }
    void init();
    void cleanup();

    void textsStoredAndShownVerbatim();
    void badNumbers_data();
    void badNumbers();
    void unusableLog_data();
    void unusableLog();
    void unusableSettings_data();
    void unusableSettings();

private:
    void newDriver();
    std::unique_ptr<FormDriver> driver;
};

void TestHostile::init() {
    TestRig::ResetTable();
    TestRig::ForgetSettings();
    ClearExecutableLog();
    newDriver();
}

void TestHostile::newDriver() {
    driver = std::make_unique<FormDriver>();
    driver->SetText("txtServer", TestRig::ServerName());
}

void TestHostile::cleanup() {
    driver.reset();
    const QStringList left = CloseWindowsLeftOpen();
    QVERIFY2(left.isEmpty(), qPrintable("window left open: " + left.join(", ")));
    QVERIFY2(!TestRig::SharedConnectionOpen(), "the connection was left open");
}

// Each text goes in by a run and comes back, base text plus number, both in
// the table and through "Load last path entries".
void TestHostile::textsStoredAndShownVerbatim() {
    const QStringList texts = fixedTexts() + beyondBmpTexts() + randomTexts(200);
    qint32 id = 0;
    for (qsizetype first = 0; first < texts.size(); first += 4) {
        ++id;
        QStringList batch = texts.mid(first, 4);
        while (batch.size() < 4)
            batch << QStringLiteral("pad");
        for (int i = 0; i < 4; ++i)
            driver->SetText(kPathBoxes[i], batch[i]);
        driver->Start(QString::number(id), QString::number(id), true);
        const auto &boxes = driver->Answerer().boxes;
        QVERIFY2(
            !boxes.isEmpty() && boxes.last().text == "1 ArchivePathes successfully inserted.",
            qPrintable(batch.join(" | ") + " -> " + (boxes.isEmpty() ? "" : boxes.last().text)));

        for (const char *box : kPathBoxes)
            driver->SetText(box, "stale");
        driver->Click("cmdLoadLastPathes");
        const QString n = QString::number(id);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(driver->Text(kPathBoxes[i]), batch[i] + n);
    }
    QVERIFY(TestRig::TableIntact());
    const QList<TestRig::Row> rows = TestRig::Rows();
    QCOMPARE(rows.size(), id);
    for (const TestRig::Row &row : rows) {
        const qsizetype first = (row.id - 1) * 4;
        QCOMPARE(row.archivePath.toString(), texts.value(first, "pad") + QString::number(row.id));
        QCOMPARE(row.mirrorUNC.toString(), texts.value(first + 3, "pad") + QString::number(row.id));
    }
    QVERIFY(ExecutableLogLines().isEmpty());
}

void TestHostile::badNumbers_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QStringList bad{" ",          "-",           "--1", "1e3", "0x10", "+5",
                          "2147483648", "-2147483649", "1 ",  " 1",  "1-",   "12345678901234567890",
                          "١٢٣",        "１２３",      "٣"};
    const struct {
        const char *box;
        const char *message;
    } boxes[] = {{"txtIDStart", "No valid Start ID."},
                 {"txtIDStop", "No valid Stop ID."},
                 {"txtArchiveSize", "No valid Archive Size."}};
    for (const auto &b : boxes) {
        for (const QString &text : bad)
            QTest::addRow("%s \"%s\"", b.box, qPrintable(text)) << b.box << text << b.message;
    }
    QTest::addRow("txtIDStart empty") << "txtIDStart"
                                      << ""
                                      << "No valid Start ID.";
    QTest::addRow("txtIDStop empty") << "txtIDStop"
                                     << ""
                                     << "No valid Stop ID.";
}

// Pasted past the key filter, each gives its message and executes nothing.
void TestHostile::badNumbers() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, message);
    driver->SetText("txtArchivePath", "p");
    driver->SetText("txtIDStart", "1");
    driver->SetText("txtIDStop", "3");
    driver->SetText("txtArchiveSize", "10");
    driver->SetText(qPrintable(box), text);
    driver->Click("cmdProcess");
    QCOMPARE(driver->Answerer().boxes.size(), 1);
    QCOMPARE(driver->Answerer().boxes[0].text, message);
    QVERIFY(driver->Answerer().progressCaptions.isEmpty());
    QVERIFY(TestRig::Rows().isEmpty());
}

void TestHostile::unusableLog_data() {
    QTest::addColumn<QString>("setup");
    QTest::newRow("Logs is a file") << "logs-file";
    QTest::newRow("Error.log is a folder") << "log-folder";
}

// The line is lost, and nothing else: the lookup and a failing run go on.
void TestHostile::unusableLog() {
    QFETCH(QString, setup);
    const QString logs = QCoreApplication::applicationDirPath() + "/Logs";
    QDir(logs).removeRecursively();
    if (setup == "logs-file") {
        QFile file(logs);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(logs + "/Error.log"));
    }
    driver->SetText("txtIDStart", "keep");
    driver->Click("cmdGetFreeID"); // the table is empty: a failure to log
    QCOMPARE(driver->Text("txtIDStart"), QStringLiteral("keep"));
    QVERIFY(driver->Child("cmdGetFreeID")->isEnabled());
    QVERIFY(driver->Answerer().boxes.isEmpty());

    TestRig::RefuseNumber(2);
    driver->SetText("txtArchivePath", "p");
    driver->Start("1", "3", true);
    QCOMPARE(driver->Answerer().boxes.size(), 1);
    QCOMPARE(driver->Answerer().boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(TestRig::Rows().size(), 1);

    QFile::remove(logs);
    QDir(logs).removeRecursively();
}

void TestHostile::unusableSettings_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("storable");
    QTest::newRow("settings file is a folder") << "folder" << false;
    QTest::newRow("settings folder is a file") << "read-only" << false;
    QTest::newRow("binary garbage") << "garbage" << true;
    QTest::newRow("broken variant") << "variant" << true;
    QTest::newRow("a list, not a text") << "list" << true;
    QTest::newRow("a number, not a text") << "number" << true;
}

// Velmoor shows "(local)" where it cannot read the setting and works on.
void TestHostile::unusableSettings() {
    QFETCH(QString, setup);
    QFETCH(bool, storable);
    driver.reset();
    const QString file =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Velmoor", "Velmoor").fileName();
    const QString folder = QFileInfo(file).absolutePath();
    QDir(folder).removeRecursively();
    QFile::remove(folder);
    if (setup == "folder") {
        QVERIFY(QDir().mkpath(file));
    } else if (setup == "read-only") {
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(folder));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        if (setup == "garbage")
            out.write(QByteArray("\x00\xff\xfe[Gen\x01", 9) + QByteArray(300, '\x9c'));
        else if (setup == "variant")
            out.write("[%General]\nDBServer=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x3garbage\n");
        else if (setup == "number")
            out.write("[%General]\nDBServer=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x7)\n");
        else
            out.write("[%General]\nDBServer=a, b\n");
    }

    // What the main window shows at open.
    driver = std::make_unique<FormDriver>();
    QCOMPARE(driver->Text("txtServer"), QStringLiteral("(local)"));

    // The lookups and Start work on; the server is remembered where it can be.
    TestRig::SeedRows(1, 2);
    driver->SetText("txtServer", TestRig::ServerName());
    driver->Click("cmdGetFreeID");
    QCOMPARE(driver->Text("txtIDStart"), QStringLiteral("3"));
    QCOMPARE(ServerSetting::Read(), storable ? TestRig::ServerName() : QStringLiteral("(local)"));

    QDir(folder).removeRecursively();
    QFile::remove(folder);
}

VELMOOR_TEST_MAIN(TestHostile)
#include "test_hostile.moc"
