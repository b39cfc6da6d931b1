/*
 * Checks login rules, password storage and the permission table against a temporary store's user
 * table. loginRules adds a user cw with a hashed password next to the fixture users A and B, then
 * opens the table as a DataSet. It passes login::check the row's typed name, typed password and
 * picked index. Other slots check that stored passwords are salted hashes, that a plain password
 * from an older file still logs in but is flagged, and that a refused operation shows exactly one
 * warning.
 */
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "core/login.h"
#include "core/passwords.h"
#include "data/dataset.h"
#include "testsupport.h"

#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void loginRules_data()
    {
        QTest::addColumn<QString>("nameBox");
        QTest::addColumn<QString>("passwordBox");
        // The index of a row picked from the list, or -1 when none was picked.
        QTest::addColumn<int>("picked");
        QTest::addColumn<int>("outcome"); // LoginOutcome
        QTest::addColumn<QString>("user");
        // Rows: A (no password, 管理), B (no password, 操作), cw (password x1, 财务).
        QTest::newRow("empty name") << "" << "" << -1 << int(LoginOutcome::EmptyName) << "";
        QTest::newRow("typed A, empty password") << "A" << "" << -1 << int(LoginOutcome::Ok) << "A";
        // The typed name is trimmed and matched without letter case, but the full-width row shows
        // that only ordinary letters are folded.
        QTest::newRow("typed lower with blanks") << " a " << "" << -1 << int(LoginOutcome::Ok) << "A";
        QTest::newRow("typed second user") << "b" << "" << -1 << int(LoginOutcome::Ok) << "B";
        QTest::newRow("Null password refuses a blank") << "A" << " " << -1 << int(LoginOutcome::WrongPassword) << "";
        QTest::newRow("unknown name") << "Z" << "" << -1 << int(LoginOutcome::WrongPassword) << "";
        QTest::newRow("password trimmed") << "CW" << " x1 " << -1 << int(LoginOutcome::Ok) << "cw";
        QTest::newRow("password case counts") << "cw" << "X1" << -1 << int(LoginOutcome::WrongPassword) << "";
        QTest::newRow("password needed") << "cw" << "" << -1 << int(LoginOutcome::WrongPassword) << "";
        QTest::newRow("picked then typed with blanks") << " A " << "" << 0 << int(LoginOutcome::Ok) << "A";
        // When the typed name differs from the picked row, the typed name wins.
        QTest::newRow("picked A but typed B") << "B" << "" << 0 << int(LoginOutcome::Ok) << "B";
        QTest::newRow("full-width letters not folded") << "ａ" << "" << -1 << int(LoginOutcome::WrongPassword) << "";
    }
    void loginRules()
    {
        QFETCH(QString, nameBox);
        QFETCH(QString, passwordBox);
        QFETCH(int, picked);
        QFETCH(int, outcome);
        QFETCH(QString, user);
        TempStore t;
        // Stored through passwords::hash, so the check must verify against a hash, not plain text.
        t->exec("insert into usertable(用户,密码,权限) values('cw',:p,'财务')",
                {{"p", passwords::hash("x1")}});
        DataSet users(t.store(), "select * from usertable");
        users.open();
        const LoginResult r = login::check(users, nameBox, passwordBox, picked);
        QCOMPARE(int(r.outcome), outcome);
        if (r.outcome == LoginOutcome::Ok) {
            QCOMPARE(r.user.UserName, user);
            QCOMPARE(r.user.LoginName, nameBox); // exactly as typed
        }
    }

    void passwordsStoredAsHashes()
    {
        // storedPassword trims before hashing, so "  geheim " matches "geheim". A blank password
        // gives a null value instead of a hash.
        const QVariant stored = login::storedPassword("  geheim ");
        QVERIFY(passwords::isHash(stored.toString()));
        QVERIFY(!stored.toString().contains("geheim"));
        QVERIFY(login::passwordMatches(stored, "geheim"));
        QVERIFY(!login::passwordMatches(stored, "Geheim"));
        QVERIFY(login::storedPassword("   ").isNull());
        // Two hashes of one password differ (salted).
        QVERIFY(login::storedPassword("x").toString() != login::storedPassword("x").toString());
    }

    void plainPasswordOfAnOlderFileStillWorksAndIsFlagged()
    {
        TempStore t;
        // A plain 'old' is stored. The typed " old" matches after trimming, and needsRehash tells
        // the caller to store a hash in its place.
        t->exec("update usertable set 密码='old' where 用户='B'");
        DataSet users(t.store(), "select * from usertable");
        users.open();
        const LoginResult r = login::check(users, "B", " old", -1);
        QCOMPARE(r.outcome, LoginOutcome::Ok);
        QVERIFY(r.needsRehash);
    }

    void permissionTable_data()
    {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("allowed"); // one letter per operation below
        // Statistics, Catalogue, Unprinted, Printed, Posted, Paid, Void, Users
        QTest::newRow("管理") << "管理" << "11111111";
        // 财务 may use Statistics, the catalogue, Posted and Paid, and nothing else.
        QTest::newRow("财务") << "财务" << "11001100";
        QTest::newRow("操作") << "操作" << "00000000";
        QTest::newRow("empty") << "" << "00000000";
        // Permission text must match exactly, so 管理员 gets nothing.
        QTest::newRow("other text") << "管理员" << "00000000";
    }
    void permissionTable()
    {
        QFETCH(QString, permission);
        QFETCH(QString, allowed);
        const Operation ops[] = {Operation::Statistics, Operation::ProductCatalogue,
                                 Operation::MarkUnprinted, Operation::MarkPrinted,
                                 Operation::MarkPosted, Operation::MarkPaid, Operation::MarkVoid,
                                 Operation::ManageUsers};
        // allowed[i] lines up with ops[i], so the order of both lists must stay the same.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(permissions::allowed(ops[i], permission), allowed[i] == QLatin1Char('1'));
    }

    void refusalShownOnce()
    {
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        CurrentUser::set({"B", "B", "操作"});
        // A refused check shows one warning by itself.
        QVERIFY(!permissions::check(Operation::Statistics));
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.shown[0].caption, QString("信息"));
        QCOMPARE(d.shown[0].text, QString("您没有权限使用此功能！"));
        QCOMPARE(d.shown[0].icon, DlgIcon::Warning);
        // refusal() only returns the text and shows nothing; the count stays at 1.
        QCOMPARE(permissions::refusal(Operation::MarkVoid), QString("管理权限才能将送货单改为已作废状态,!"));
        CurrentUser::set({"A", "A", "管理"});
        // An allowed check shows nothing, so the total is still 1.
        QVERIFY(permissions::check(Operation::MarkVoid));
        QCOMPARE(d.shown.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
