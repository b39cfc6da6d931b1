#include "data/connectionuri.h"
#include "data/datastore.h"
#include "buildpaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentavo;

Q_DECLARE_METATYPE(zentavo::ConnectionSettings)

namespace {

ConnectionSettings server(QString host, int port, QString db, QString user, QString pw)
{
    ConnectionSettings s;
    s.engine = DbEngine::Server;
    s.host = std::move(host);
    s.port = port;
    s.database = std::move(db);
    s.user = std::move(user);
    s.password = std::move(pw);
    return s;
}

// Restores an environment variable at the end of a test.
struct EnvGuard {
    explicit EnvGuard(const char *name) : name(name), had(qEnvironmentVariableIsSet(name)),
                                          old(qgetenv(name)) {}
    ~EnvGuard() { had ? qputenv(name, old) : qunsetenv(name); }
    const char *name;
    bool had;
    QByteArray old;
};

} // namespace

class TestConnectionUri : public QObject {
    Q_OBJECT
private slots:
    void parsesUris_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<ConnectionSettings>("expected");
        QTest::newRow("full") << "postgresql://studio:s3cret@dbhost:5433/zentavo"
                              << server("dbhost", 5433, "zentavo", "studio", "s3cret");
        QTest::newRow("no password, default port") << "postgresql://studio@dbhost/zentavo"
                                                    << server("dbhost", 0, "zentavo", "studio", "");
        QTest::newRow("short scheme") << "postgres://h/db" << server("h", 0, "db", "", "");
        QTest::newRow("escapes") << "postgresql://st%40dio:p%3Aw%2Fx@h/%E5%BD%B1%E6%A5%BC"
                                 << server("h", 0, "影楼", "st@dio", "p:w/x");
        QTest::newRow("unescaped @ in password") << "postgresql://u:a@b@h/db"
                                                 << server("h", 0, "db", "u", "a@b");
        QTest::newRow("ipv6") << "postgresql://u@[::1]:6000/db" << server("::1", 6000, "db", "u", "");
        QTest::newRow("socket folder in query")
            << "postgresql://u@/db?host=/tmp/pg%20x&port=55432"
            << server("/tmp/pg x", 55432, "db", "u", "");
        QTest::newRow("socket folder escaped as host") << "postgresql://%2Fvar%2Frun/db"
                                                       << server("/var/run", 0, "db", "", "");
        QTest::newRow("empty") << "postgresql://" << server("", 0, "", "", "");
        ConnectionSettings ssl = server("h", 0, "db", "", "");
        ssl.options = {{"sslmode", "require"}};
        QTest::newRow("further keywords kept") << "postgresql://h/db?sslmode=require" << ssl;
    }
    void parsesUris()
    {
        QFETCH(QString, uri);
        QFETCH(ConnectionSettings, expected);
        const ParsedConnection p = connectionuri::parse(uri);
        QVERIFY2(p.settings, qPrintable(p.error));
        QCOMPARE(p.settings->host, expected.host);
        QCOMPARE(p.settings->port, expected.port);
        QCOMPARE(p.settings->database, expected.database);
        QCOMPARE(p.settings->user, expected.user);
        QCOMPARE(p.settings->password, expected.password);
        QVERIFY(*p.settings == expected);
        // Written back and read again, the settings stay what they were.
        const ParsedConnection again = connectionuri::parse(connectionuri::toUri(*p.settings));
        QVERIFY2(again.settings, qPrintable(connectionuri::toUri(*p.settings)));
        QVERIFY(*again.settings == expected);
    }

    void refusesBrokenUris_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("says");
        QTest::newRow("other scheme") << "mysql://h/db" << "postgresql://";
        QTest::newRow("file path") << "/srv/trfp.db" << "postgresql://";
        QTest::newRow("port not a number") << "postgresql://h:54x2/db" << "54x2";
        QTest::newRow("port zero") << "postgresql://h:0/db" << "端口号";
        QTest::newRow("port too large") << "postgresql://h:70000/db" << "70000";
        QTest::newRow("empty port") << "postgresql://h:/db" << "端口号";
        QTest::newRow("broken escape") << "postgresql://u%4@h/db" << "编码";
        QTest::newRow("escape that is no UTF-8") << "postgresql://h/%FF" << "编码";
        QTest::newRow("open bracket") << "postgresql://[::1/db" << "]";
        QTest::newRow("query without value") << "postgresql://h/db?sslmode" << "名称=值";
        QTest::newRow("port in query") << "postgresql://h/db?port=-1" << "端口号";
        QTest::newRow("control character") << "postgresql://h/d%0Ab" << "控制字符";
        QTest::newRow("control character in a keyword's value")
            << "postgresql://h/db?sslmode=require%00x" << "控制字符";
    }
    void refusesBrokenUris()
    {
        QFETCH(QString, uri);
        QFETCH(QString, says);
        const ParsedConnection p = connectionuri::parse(uri);
        QVERIFY(!p.settings);
        QVERIFY2(p.error.contains(says), qPrintable(p.error));
    }

    void settingsFileRoundTrip_data()
    {
        QTest::addColumn<ConnectionSettings>("settings");
        QTest::newRow("local") << ConnectionSettings{};
        QTest::newRow("server") << server("dbhost", 5433, "zentavo", "studio", "pw");
        QTest::newRow("awkward password")
            << server("h", 0, "db", "u", " a=b\\n#c\n\r\\ ");
        ConnectionSettings opt = server("h", 0, "db", "u", "");
        opt.options = {{"sslmode", "require"}};
        QTest::newRow("further keyword") << opt;
    }
    // Inputs that once failed to read back the settings they gave (kept from fuzzing): a
    // host holding ":" that is no IPv6 address, a keyword without a name in the file.
    void fuzzedInputsReadBack()
    {
        const QDir dir(QStringLiteral(ZENTAVO_SOURCE_DIR "/fuzz/regressions/connectionuri"));
        const QStringList files = dir.entryList(QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString &name : files) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            const ParsedConnection uri = connectionuri::parse(text);
            if (uri.settings) {
                const ParsedConnection again =
                    connectionuri::parse(connectionuri::toUri(*uri.settings));
                QVERIFY2(again.settings && *again.settings == *uri.settings, qPrintable(name));
            }
            const ParsedConnection file = connectionuri::parseFile(text);
            if (file.settings) {
                const ParsedConnection again =
                    connectionuri::parseFile(connectionuri::fileText(*file.settings));
                QVERIFY2(again.settings && *again.settings == *file.settings, qPrintable(name));
            }
        }
        ConnectionSettings odd = server("u@x:p:w[::1]", 5433, "db", "", "");
        const ParsedConnection p = connectionuri::parse(connectionuri::toUri(odd));
        QVERIFY2(p.settings && *p.settings == odd, qPrintable(connectionuri::toUri(odd)));
        QVERIFY(!connectionuri::parseFile(u" =x").settings);
    }

    void settingsFileRoundTrip()
    {
        QFETCH(ConnectionSettings, settings);
        const QString text = connectionuri::fileText(settings);
        const ParsedConnection p = connectionuri::parseFile(text);
        QVERIFY2(p.settings, qPrintable(p.error));
        QVERIFY2(*p.settings == settings, qPrintable(text));
    }

    void settingsFileReadsWhatAPersonWrites()
    {
        const ParsedConnection p = connectionuri::parseFile(
            u"# written by hand\r\n engine = 服务器数据库\r\nhost=dbhost\r\nport= 5433 \r\n\r\n"
            u"database=zentavo\r\nuser=studio\r\n");
        QVERIFY2(p.settings, qPrintable(p.error));
        QVERIFY(*p.settings == server("dbhost", 5433, "zentavo", "studio", ""));

        QVERIFY(!connectionuri::parseFile(u"engine=oracle\n").settings);
        QVERIFY(connectionuri::parseFile(u"engine=oracle\n").error.contains("oracle"));
        QVERIFY(connectionuri::parseFile(u"host\n").error.contains(QStringLiteral("第 1 行")));
        QVERIFY(connectionuri::parseFile(u"engine=server\nport=abc\n").error.contains("abc"));
    }

    void describeNeverShowsThePassword()
    {
        const ConnectionSettings s = server("dbhost", 0, "zentavo", "studio", "TopSecret");
        QCOMPARE(s.describe(), QString("dbhost:5432/zentavo"));
        QCOMPARE(ConnectionSettings{}.describe(), QString("本机数据库"));
    }

    // The data folder's settings file: owner-only, read back as written; the environment
    // variable wins over it; broken texts are refused with the reason.
    void folderConnection()
    {
        EnvGuard env("ZENTAVO_DATABASE");
        qunsetenv("ZENTAVO_DATABASE");
        QTemporaryDir dir;
        QVERIFY(DataStore::connectionFor(dir.path()) == ConnectionSettings{});

        const ConnectionSettings s = server("dbhost", 5433, "zentavo", "studio", "pw");
        DataStore::saveConnection(dir.path(), s);
        const QString file = dir.filePath(DataStore::connectionFileName());
        const QFileDevice::Permissions perms = QFile::permissions(file);
        QVERIFY(perms.testFlag(QFileDevice::ReadOwner) && perms.testFlag(QFileDevice::WriteOwner));
        QCOMPARE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        QVERIFY(DataStore::connectionFor(dir.path()) == s);

        qputenv("ZENTAVO_DATABASE", "postgresql://other@elsewhere/db2");
        QCOMPARE(DataStore::connectionFor(dir.path()).host, QString("elsewhere"));
        qputenv("ZENTAVO_DATABASE", "postgresql://h:x/db");
        QVERIFY_THROWS_EXCEPTION(DbError, DataStore::connectionFor(dir.path()));
        qunsetenv("ZENTAVO_DATABASE");

        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("engine=server\nport=99999\n");
        f.close();
        try {
            DataStore::connectionFor(dir.path());
            QFAIL("a broken settings file was used");
        } catch (const DbError &e) {
            QVERIFY(e.message().contains("99999"));
        }
    }

    // A server that is not there: a clear message naming the server, no crash, and nothing
    // written into the folder.
    void unreachableServerIsReported()
    {
        EnvGuard env("ZENTAVO_DATABASE");
        qunsetenv("ZENTAVO_DATABASE");
        QTemporaryDir dir;
        ConnectionSettings s = server(dir.path(), 1, "zentavo", "studio", "TopSecret");
        DataStore::saveConnection(dir.path(), s);
        try {
            DataStore store(dir.path());
            QFAIL("opened a store on a server that is not there");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("无法连接数据库服务器 ") + s.describe()),
                     qPrintable(e.message()));
            QVERIFY(!e.message().contains("TopSecret"));
            QVERIFY(!e.sql().contains("TopSecret"));
        }
        QVERIFY(!QFile::exists(dir.filePath(DataStore::databaseFileName())));
    }
};

QTEST_GUILESS_MAIN(TestConnectionUri)
#include "tst_connectionuri.moc"
