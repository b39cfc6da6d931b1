// What the window manager reads as each window's title, on a real X server: the captions are
// the windows' own, with nothing appended, and the task-bar title is the application's.

#include "app/application.h"
#include "app/qtdialogs.h"
#include "app/tform1.h"
#include "app/tloginform.h"
#include "settings/txhdwform.h"
#include "testsupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// The value of a text property of a window as xprop prints it: NAME(TYPE) = "value".
QString xprop(QWidget *w, const char *name) {
    // Runs xprop on the window's X id and returns the text between the outermost quotes of its
    // output.
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A UTF-8 locale makes xprop print the Chinese titles as UTF-8 text, which is how its output
    // is decoded below.
    env.insert("LC_ALL", "C.UTF-8");
    proc.setProcessEnvironment(env);
    proc.start("xprop", {"-id", QString::number(w->winId()), QString::fromLatin1(name)});
    // Gives up after ten seconds with a marker text, so that a hung xprop fails the comparison
    // instead of stalling the run.
    if (!proc.waitForFinished(10000))
        return QStringLiteral("<xprop did not answer>");
    const QString out = QString::fromUtf8(proc.readAllStandardOutput()).trimmed();
    // The first and last quotes are taken, so quotes inside a title stay in the value. Output with
    // no quoted value, such as an absent property, comes back in angle brackets, so a failed
    // comparison shows xprop's own words.
    const qsizetype first = out.indexOf('"');
    const qsizetype last = out.lastIndexOf('"');
    if (first < 0 || last <= first)
        return QStringLiteral("<%1>").arg(out);
    return out.mid(first + 1, last - first - 1);
}

QString shownTitle(QWidget *w) {
    w->show();
    // The title is read only after the window is mapped and pending events have run.
    if (!QTest::qWaitForWindowExposed(w))
        return QStringLiteral("<not shown>");
    QCoreApplication::processEvents();
    return xprop(w, "_NET_WM_NAME");
}

} // namespace

class TestCaptionsX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Skipped on any other platform, since xprop needs an X server.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (runs under xvfb-run)");
        // A missing xprop fails the run rather than skipping it, so the check is not silently lost
        // on an X server.
        if (QStandardPaths::findExecutable("xprop").isEmpty())
            QFAIL("xprop is missing (package x11-utils, scripts/deps.sh)");
        setUpApplicationIdentity();
    }

    void windowsShowTheirOwnCaptions() {
        TempStore t;
        TForm1 w(t.store(), false);
        QCOMPARE(
            shownTitle(&w),
            QString("Zentavo影像制作管理软件 V1.3 专业版 -- 技术支持：support@zentavo.example"));
        // The task bar's title (two blanks before 专业版) without touching the caption.
        QCOMPARE(xprop(&w, "_NET_WM_ICON_NAME"), applicationTitle());
        QCOMPARE(applicationTitle(), QString("Zentavo影像制作管理软件 V1.3  专业版"));
        QCOMPARE(shownTitle(w.loginForm()), QString("登录"));
        w.loginForm()->hide();
        QCOMPARE(shownTitle(w.companyForm()), QString("公司资料"));
        w.companyForm()->hide();
    }

    void messageBoxesShowTheirOwnCaptions_data() {
        QTest::addColumn<QString>("caption");
        QTest::newRow("信息") << QString("信息");
        QTest::newRow("提示") << QString("提示");
        QTest::newRow("提示信息") << QString("提示信息");
    }
    // dialogs.message blocks in the box's own event loop. A 50 ms timer therefore looks for the
    // active modal QMessageBox, reads its title while it is shown, and accepts it to let message
    // return.
    void messageBoxesShowTheirOwnCaptions() {
        QFETCH(QString, caption);
        QtDialogs dialogs;
        // Stays "<no box>" when no QMessageBox became the active modal widget, which fails the
        // comparison with that text.
        QString seen = QStringLiteral("<no box>");
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Stopped before anything else, so the title is read and the box accepted once even if
            // the timer fires again meanwhile.
            poll.stop();
            QTest::qWaitForWindowExposed(box);
            seen = xprop(box, "_NET_WM_NAME");
            box->accept();
        });
        poll.start(50);
        dialogs.message(caption, "资料已经保存!", DlgIcon::Information, DlgButtons::Ok);
        QCOMPARE(seen, caption);
    }
};

QTEST_MAIN(TestCaptionsX11)
#include "tst_captions_x11.moc"
