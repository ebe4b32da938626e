// The remembered server and the connection string built from it.
#include "db/ConfigureConnection.h"
#include "db/ConnectionString.h"
#include "db/ServerSetting.h"
#include "db/SharedConnection.h"
#include "rig/TestMain.h"
#include "rig/TestRig.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

// Each test runs on a settings store emptied by init, so a test sees only what it stores itself.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestRig::SetUp(); }
    void init() { TestRig::ForgetSettings(); }
    void connectionString_data();
    void connectionString();
    void defaultWhenNothingStored();
    void storeAndReload_data();
    void storeAndReload();
    void configureSetsStringAndRemembers();
    void inTheRegistry_data();
    void inTheRegistry();

private:
    // Opens a QSettings with the same format, scope, organisation and application names that
    // storeAndReload reads raw, and returns where that store lives, so the test can check the
    // location names Velmoor.
    static QString settingsFile() {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Velmoor", "Velmoor")
            .fileName();
    }
};

void TestSettings::connectionString_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("expected");
    QTest::newRow("named server")
        << "SRV01\\SQL"
        << "driver={SQL Server};server=SRV01\\SQL;uid=C306;pwd=QrTsUv482;database=MVALT4";
    QTest::newRow("empty server")
        << ""
        << "driver={SQL Server};server=;uid=C306;pwd=QrTsUv482;database=MVALT4";
    // A lone space is passed through untrimmed, giving "server= ;" rather than "server=;".
    QTest::newRow("blank kept")
        << " "
        << "driver={SQL Server};server= ;uid=C306;pwd=QrTsUv482;database=MVALT4";
}

void TestSettings::connectionString() {
    QFETCH(QString, server);
    QFETCH(QString, expected);
    QCOMPARE(Global::ConnectionString(server), expected);
}

void TestSettings::defaultWhenNothingStored() {
    QCOMPARE(ServerSetting::Read(), QStringLiteral("(local)"));
}

void TestSettings::storeAndReload_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("host and instance") << "db01\\ARCHIVE";
    QTest::newRow("empty name") << "";
    // Uses the comma form of host and port, so a comma in the name must survive storing and
    // reloading unchanged.
    QTest::newRow("host and port, as FreeTDS takes it") << "db01,1433";
    QTest::newRow("quotes and semicolon") << "a\"b';c";
    QTest::newRow("non-Latin name") << "сервер-数据";
}

void TestSettings::storeAndReload() {
    QFETCH(QString, server);
    ServerSetting::Store(server);
    QCOMPARE(ServerSetting::Read(), server);
    // Stored under the agreed application, section and key.
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Velmoor", "Velmoor");
    QCOMPARE(raw.value("General/DBServer").toString(), server);
    QVERIFY(settingsFile().contains("Velmoor"));
}

void TestSettings::configureSetsStringAndRemembers() {
    // Checks both effects of one call: the shared connection's databaseName holds the built
    // string, and the server is remembered.
    ConfigureConnection("nowhere");
    ON_DB_THREAD({
        QCOMPARE(Global::SharedConnection().databaseName(), Global::ConnectionString("nowhere"));
    });
    QCOMPARE(ServerSetting::Read(), QStringLiteral("nowhere"));
    ConfigureConnection("");
    ON_DB_THREAD(
        { QCOMPARE(Global::SharedConnection().databaseName(), Global::ConnectionString("")); });
    // An empty server is stored as empty, and Read then returns it rather than the "(local)"
    // default.
    QCOMPARE(ServerSetting::Read(), QString());
}

// On Windows the server is remembered per user in the registry, where the
// system's own tool finds it.
void TestSettings::inTheRegistry_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("host and instance") << "db01\\ARCHIVE";
    QTest::newRow("host and port") << "db01,1433";
}

void TestSettings::inTheRegistry() {
#ifndef Q_OS_WIN
    QSKIP("the registry is Windows'");
#else
    QFETCH(QString, server);
    QVERIFY(ServerSetting::Store(server));
    QProcess reg;
    reg.start("reg", {"query", "HKEY_CURRENT_USER\\Software\\Velmoor\\Velmoor\\General", "/v",
                      "DBServer"});
    QVERIFY(reg.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(reg.readAllStandardOutput());
    QCOMPARE(reg.exitCode(), 0);
    // A line such as "    DBServer    REG_SZ    db01,1433\r" is cut after the key name and at its
    // newline, collapsed by simplified() and split into {"REG_SZ", "db01,1433"}. A server name
    // containing spaces would split into more parts, so both rows avoid spaces.
    const QStringList line =
        output.section("DBServer", 1).section('\n', 0, 0).simplified().split(' ');
    QCOMPARE(line, (QStringList{"REG_SZ", server}));
#endif
}

VELMOOR_GUILESS_TEST_MAIN(TestSettings)
#include "test_settings.moc"
