/*
 * Checks the scripted dialog double that other tests install instead of real message boxes. It
 * answers from queued scripts, records every dialog it is asked to show, and once its script runs
 * out it gives No or a cancelled input. ScopedDialogs installs it only for the enclosing scope.
 */
#include "core/dialogs.h"

#include <QtTest>

using namespace zentavo;

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void scriptedDoubleAnswersInOrderAndRecords()
    {
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        d.answers = {DlgResult::Yes};
        QVERIFY(Dialogs::instance().ask(QStringLiteral("删除吗?")));
        QVERIFY(!Dialogs::instance().ask(QStringLiteral("再删除吗?"))); // unscripted: No
        Dialogs::instance().warn(QStringLiteral("您没有权限使用此功能！"));
        // Questions and warnings land in shown in call order, so index 0 is the first question and
        // index 2 the warning.
        QCOMPARE(d.shown.size(), 3);
        QCOMPARE(d.shown[2].caption, QStringLiteral("信息"));
        QCOMPARE(d.shown[2].icon, DlgIcon::Warning);
        QCOMPARE(d.shown[0].buttons, DlgButtons::YesNo);
        QCOMPARE(d.lastText(), QStringLiteral("您没有权限使用此功能！"));
    }
    void inputBoxCancelledWithoutScript()
    {
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        d.inputs = {QStringLiteral("王'五")};
        QCOMPARE(Dialogs::instance().input("c", "p", {}).value(), QStringLiteral("王'五"));
        // The only scripted input was used by the previous call, so this input box comes back
        // empty, as if cancelled.
        QVERIFY(!Dialogs::instance().input("c", "p", {}).has_value());
    }
};

QTEST_GUILESS_MAIN(TestDialogs)
#include "tst_dialogs.moc"
