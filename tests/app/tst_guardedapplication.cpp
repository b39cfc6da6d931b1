/*
 * Runs its test inside a GuardedApplication instead of the plain application QTEST_MAIN makes, so
 * that exceptions thrown from a slot reach the guard. An exception escaping a click shows as an
 * error message, and the program keeps running for the next click.
 */
#include "app/guardedapplication.h"
#include "core/dialogs.h"
#include "data/dberror.h"

#include <QPushButton>
#include <QtTest>
#include <stdexcept>

using namespace zentavo;

// An error thrown by a handler reaches the user as a message; the program goes on.
class TestGuardedApplication : public QObject {
    Q_OBJECT
private slots:
    void unexpectedErrorsAreShownAndTheProgramGoesOn()
    {
        ScriptedDialogs dialogs;
        ScopedDialogs scoped{&dialogs};
        QPushButton button("保存");
        int clicks = 0;
        // The first click throws a DbError carrying a statement, the second a std::runtime_error,
        // so both kinds of exception pass through the guard.
        QObject::connect(&button, &QPushButton::clicked, [&] {
            if (++clicks == 1)
                throw DbError("disk I/O error", "update shd set 状态=:p0 where rowid=:rid");
            throw std::runtime_error("out of memory");
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].caption, QString("错误提示"));
        QVERIFY(dialogs.lastText().startsWith("disk I/O error"));
        // The database message comes first, followed by the statement that failed.
        QVERIFY(dialogs.lastText().contains("update shd"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(dialogs.shown.size(), 2);
        // A plain std::exception shows its message text alone.
        QCOMPARE(dialogs.lastText(), QString("out of memory"));
        QVERIFY(button.isVisible());
    }
};

int main(int argc, char **argv)
{
    // Constructed before qExec, so the test runs inside this application object and its guard.
    GuardedApplication app(argc, argv);
    TestGuardedApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guardedapplication.moc"
