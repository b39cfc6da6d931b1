/*
 * Drives the database connection window through its named child controls while ScriptedDialogs
 * records each message. It covers the engine choice enabling the server fields and the test
 * button, refusal of an out-of-range port or a missing database name, the settings file being
 * written and read back, a failed connection test, a settings file that cannot be read, and
 * opening the window from the login window.
 */
#include "app/tdbconnform.h"
#include "app/tloginform.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// Finds a control by its object name. A missing name aborts the whole run at once instead of
// leaving a null pointer for the next step.
template <typename W> W *child(QWidget &form, const char *name)
{
    W *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Clears and types through key events, so the box receives the same edits as a user's typing,
// unlike setText.
void type(QWidget &form, const char *name, const QString &text)
{
    auto *e = child<QLineEdit>(form, name);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// Routes every message of the test to ScriptedDialogs, and uninstalls it on leaving the scope
// before the member is destroyed.
struct Scripted {
    Scripted() { Dialogs::install(&dialogs); }
    ~Scripted() { Dialogs::install(nullptr); }
    ScriptedDialogs dialogs;
};

} // namespace

class TestDbConnForm : public QObject {
    Q_OBJECT
private slots:
    // Cleared before every test function, so a database setting in the environment running the
    // tests does not take part.
    void init() { qunsetenv("ZENTAVO_DATABASE"); }

    // The server fields take part only for a server database; what is typed is written to
    // the folder's settings file, owner-only, and read back by the next start.
    void serverSettingsAreSaved()
    {
        Scripted s;
        QTemporaryDir dir;
        TDbConnForm form(dir.path());
        form.show();
        // A new folder starts on the local engine, with the server fields and the test button
        // disabled.
        QVERIFY(child<QRadioButton>(form, "engineLocal")->isChecked());
        QVERIFY(!child<QLineEdit>(form, "hostEdit")->isEnabled());
        QVERIFY(!child<QPushButton>(form, "testButton")->isEnabled());

        QTest::mouseClick(child<QRadioButton>(form, "engineServer"), Qt::LeftButton);
        QVERIFY(child<QLineEdit>(form, "hostEdit")->isEnabled());
        type(form, "hostEdit", "dbhost");
        type(form, "databaseEdit", "zentavo");
        type(form, "userEdit", "studio");
        type(form, "passwordEdit", "p@ss word");
        // 70000 is above 65535, the largest port. OK then shows one message naming that limit and
        // writes no settings file.
        type(form, "portEdit", "70000"); // no such port
        QTest::mouseClick(child<QPushButton>(form, "okButton"), Qt::LeftButton);
        QCOMPARE(s.dialogs.shown.size(), 1);
        QVERIFY(s.dialogs.shown[0].text.contains("65535"));
        QVERIFY(!QFile::exists(dir.filePath(DataStore::connectionFileName())));
        s.dialogs.shown.clear();
        // With 7000 the same fields pass, and the window is accepted without any message.
        type(form, "portEdit", "7000");
        QTest::mouseClick(child<QPushButton>(form, "okButton"), Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(s.dialogs.shown.isEmpty());

        const ConnectionSettings saved = DataStore::savedConnection(dir.path());
        QCOMPARE(saved.engine, DbEngine::Server);
        // describe() joins host, port and database as host:port/database, here
        // "dbhost:7000/zentavo".
        QCOMPARE(saved.describe(), QString("dbhost:7000/zentavo"));
        QCOMPARE(saved.user, QString("studio"));
        QCOMPARE(saved.password, QString("p@ss word"));
        // Neither group nor others may read the file, since it holds the password as typed.
        const auto perms = QFile::permissions(dir.filePath(DataStore::connectionFileName()));
        QVERIFY(!(perms & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));

        // Opened again, the window shows what was saved; back to the local file.
        TDbConnForm again(dir.path());
        // A fresh window reads the saved settings in its constructor, before it is shown.
        QVERIFY(child<QRadioButton>(again, "engineServer")->isChecked());
        QCOMPARE(child<QLineEdit>(again, "hostEdit")->text(), QString("dbhost"));
        QCOMPARE(child<QLineEdit>(again, "portEdit")->text(), QString("7000"));
        again.show();
        // Switching back to the local engine and pressing OK rewrites the file, so the next read
        // gives the local engine.
        QTest::mouseClick(child<QRadioButton>(again, "engineLocal"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(again, "okButton"), Qt::LeftButton);
        QCOMPARE(DataStore::savedConnection(dir.path()).engine, DbEngine::Local);
    }

    void missingDatabaseNameIsAskedFor()
    {
        Scripted s;
        QTemporaryDir dir;
        TDbConnForm form(dir.path());
        form.show();
        // The window is made active first; the focus check at the end is only meaningful inside
        // the active window.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::mouseClick(child<QRadioButton>(form, "engineServer"), Qt::LeftButton);
        type(form, "hostEdit", "dbhost");
        // The database name was left empty: one message names it, the window stays open, nothing
        // is saved, and the focus moves to that field.
        QTest::mouseClick(child<QPushButton>(form, "okButton"), Qt::LeftButton);
        QCOMPARE(s.dialogs.shown.size(), 1);
        QVERIFY(s.dialogs.shown[0].text.contains("数据库名称"));
        QVERIFY(form.isVisible());
        QVERIFY(!QFile::exists(dir.filePath(DataStore::connectionFileName())));
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(form, "databaseEdit"));
    }

    // Testing a server that is not there says which server and why; nothing is saved.
    void failedTestNamesTheServer()
    {
        Scripted s;
        QTemporaryDir dir;
        TDbConnForm form(dir.path());
        form.show();
        QTest::mouseClick(child<QRadioButton>(form, "engineServer"), Qt::LeftButton);
        type(form, "hostEdit", dir.path()); // a socket folder with no server in it
        type(form, "portEdit", "1");
        type(form, "databaseEdit", "zentavo");
        type(form, "passwordEdit", "TopSecret");
        // The test button tries the connection right away and reports the failure as an error
        // message.
        QTest::mouseClick(child<QPushButton>(form, "testButton"), Qt::LeftButton);
        QCOMPARE(s.dialogs.shown.size(), 1);
        QCOMPARE(s.dialogs.shown[0].icon, DlgIcon::Error);
        // The message names the server as host:port/database. The password typed above must not
        // appear in it.
        QVERIFY(s.dialogs.shown[0].text.contains("无法连接数据库服务器 " + dir.path() + ":1/zentavo"));
        QVERIFY(!s.dialogs.shown[0].text.contains("TopSecret"));
        QVERIFY(!QFile::exists(dir.filePath(DataStore::connectionFileName())));
    }

    // An unreadable settings file is shown with its reason and the defaults, to be fixed.
    void brokenSettingsFileIsShown()
    {
        // The file holds a port that is not a number, which makes it unreadable as settings.
        QTemporaryDir dir;
        QFile f(dir.filePath(DataStore::connectionFileName()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("engine=server\nport=abc\n");
        f.close();
        // The second argument is a problem text handed in from outside. The label shows it
        // together with the offending value "abc".
        TDbConnForm form(dir.path(), "无法连接数据库服务器 x");
        QVERIFY(child<QLabel>(form, "problemLabel")->text().contains("无法连接数据库服务器 x"));
        QVERIFY(child<QLabel>(form, "problemLabel")->text().contains("abc"));
        // Although the file names the server engine, the defaults are shown, starting on the local
        // engine.
        QVERIFY(child<QRadioButton>(form, "engineLocal")->isChecked());
    }

    // The login window reaches the connection window through its button.
    void loginWindowOpensIt()
    {
        Scripted s;
        TempStore t;
        DataSet users(t.store(), "select * from usertable");
        TloginForm login(users);
        login.show();
        bool opened = false;
        // The connection window runs its own event loop inside the click below. This zero-delay
        // timer fires inside that loop, records the title of the visible connection window and
        // cancels it, so that mouseClick returns.
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *form = qobject_cast<TDbConnForm *>(w); form && form->isVisible()) {
                    opened = form->windowTitle() == "数据库连接";
                    QTest::mouseClick(child<QPushButton>(*form, "cancelButton"), Qt::LeftButton);
                }
        });
        QTest::mouseClick(login.connectionButton(), Qt::LeftButton);
        QVERIFY(opened);
        QVERIFY(s.dialogs.shown.isEmpty()); // cancelled: nothing saved, nothing said
        // Cancelling leaves no settings file in the store's folder.
        QVERIFY(!QFile::exists(QDir(t->folder()).filePath(DataStore::connectionFileName())));
    }
};

QTEST_MAIN(TestDbConnForm)
#include "tst_dbconnform.moc"
