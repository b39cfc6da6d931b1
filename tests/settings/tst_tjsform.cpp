/*
 * Tests the form that converts a price between with-tax and without-tax, and the menu entry that
 * opens it. Before each test a ScriptedDialogs is installed, so message boxes are recorded in
 * shown rather than displayed. It is uninstalled afterwards. Each form test shows a TjsForm, picks
 * a direction radio button, types into that direction's input box and clicks OK, then reads the
 * other direction's result box along with the recorded messages.
 */
#include "core/dialogs.h"
#include "settings/calculatormodule.h"
#include "settings/tjsform.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace zentavo;

class TestTjsForm : public QObject {
    Q_OBJECT
private slots:
    // A new recorder for each test, so shown holds only this test's messages.
    void init() {
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Dialogs::install(m_dialogs.get());
    }
    void cleanup() { Dialogs::install(nullptr); }

    // The rows imply a factor of 1.17: 117 with tax gives 100 without, and 100 without gives 117
    // with. An input of 1 gives 1/1.17, shown to nine decimals as 0.854700855. Whole results drop
    // their decimals, and blanks around the input are ignored, so " 10 " gives 11.7.
    void computesBothDirections_data() {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("result");
        QTest::newRow("117") << true << "117"
                             << "100";
        QTest::newRow("1") << true << "1"
                           << "0.854700855";
        QTest::newRow("100") << false << "100"
                             << "117";
        QTest::newRow("0 first") << true << "0"
                                 << "0";
        QTest::newRow("0 second") << false << "0"
                                  << "0";
        QTest::newRow("negative") << true << "-1"
                                  << "-0.854700855";
        QTest::newRow("negative second") << false << "-2.5"
                                         << "-2.925";
        QTest::newRow("blanks around") << false << " 10 "
                                       << "11.7";
    }
    void computesBothDirections() {
        QFETCH(bool, first);
        QFETCH(QString, input);
        QFETCH(QString, result);
        TjsForm f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The with-tax direction is the default, so only the other one needs a click.
        QCOMPARE(f.withTaxDirection()->isChecked(), true);
        if (!first)
            QTest::mouseClick(f.withoutTaxDirection(), Qt::LeftButton, {}, QPoint(8, 8));
        QLineEdit *in = first ? f.withTaxInput() : f.withoutTaxInput();
        QTest::keyClicks(in, input);
        QTest::mouseClick(f.okButton(), Qt::LeftButton);
        QCOMPARE((first ? f.withoutTaxResult() : f.withTaxResult())->text(), result);
        // A valid number produces no message at all.
        QVERIFY(m_dialogs->shown.isEmpty());
    }

    void refusesEmptyAndNonNumbers() {
        TjsForm f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // OK on an empty box reports which price is missing and leaves the results alone.
        QTest::mouseClick(f.okButton(), Qt::LeftButton);
        QCOMPARE(m_dialogs->lastText(), QString("请输入含税价"));
        QCOMPARE(m_dialogs->shown.last().caption, QString("信息"));
        QTest::keyClicks(f.withTaxInput(), "117");
        QTest::mouseClick(f.okButton(), Qt::LeftButton);
        QCOMPARE(f.withoutTaxResult()->text(), QString("100"));
        // keyClicks appends, so the box now holds the earlier digits plus the letter.
        QTest::keyClicks(f.withTaxInput(), "x"); // "117x"
        QTest::mouseClick(f.okButton(), Qt::LeftButton);
        QCOMPARE(m_dialogs->lastText(), QString("“117x”不是有效的数值。"));
        // A rejected input keeps the previous result in place.
        QCOMPARE(f.withoutTaxResult()->text(), QString("100")); // unchanged
        QTest::mouseClick(f.withoutTaxDirection(), Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseClick(f.okButton(), Qt::LeftButton);
        QCOMPARE(m_dialogs->lastText(), QString("请输入不含税价"));
    }

    // Switching clears the other direction's boxes; closing keeps every text.
    void switchingClearsTheOtherDirection() {
        TjsForm f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::keyClicks(f.withTaxInput(), "117");
        QTest::mouseClick(f.okButton(), Qt::LeftButton);
        // Switching to the without-tax direction empties the with-tax input and the without-tax
        // result.
        QTest::mouseClick(f.withoutTaxDirection(), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(f.withTaxInput()->text().isEmpty());
        QVERIFY(f.withoutTaxResult()->text().isEmpty());
        QTest::keyClicks(f.withoutTaxInput(), "100");
        QTest::mouseClick(f.okButton(), Qt::LeftButton);
        QCOMPARE(f.withTaxResult()->text(), QString("117"));
        // Close only hides the form, so showing the same object again brings back its texts.
        QTest::mouseClick(f.closeButton(), Qt::LeftButton);
        QVERIFY(!f.isVisible());
        f.show();
        QCOMPARE(f.withoutTaxInput()->text(), QString("100"));
        QCOMPARE(f.withTaxResult()->text(), QString("117"));
        // Switching back empties the without-tax side in the same way.
        QTest::mouseClick(f.withTaxDirection(), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(f.withoutTaxInput()->text().isEmpty());
        QVERIFY(f.withTaxResult()->text().isEmpty());
    }

    void moduleAddsMenuEntryAfterCalculator() {
        // A minimal host in which only the menus and the window carry state; pages and commands
        // are dropped.
        struct Host : ModuleHost {
            QWidget w;
            QMenu stats, system;
            void addPage(QWidget *, const QString &) override {}
            void addCommand(QAbstractButton *) override {}
            QMenu *statisticsMenu() override { return &stats; }
            QMenu *systemMenu() override { return &system; }
            QWidget *window() override { return &w; }
        } host;
        // The system menu is seeded so the insertion point can be checked; the separator shows up
        // as an empty text.
        host.system.addAction("公司资料");
        host.system.addSeparator();
        host.system.addAction("计算器");
        host.system.addAction("关于");
        CalculatorModule module;
        module.install(host);
        QStringList texts;
        for (QAction *a : host.system.actions())
            texts << a->text();
        // The new entry goes straight after 计算器 and before 关于, which puts it at index 3.
        QCOMPARE(texts, QStringList({"公司资料", "", "计算器", "价税计算", "关于"}));
        // Queued before the trigger. If opening the form blocks in its own event loop, this
        // zero-delay timer fires inside it, and the reject lets trigger() return.
        QTimer::singleShot(0, module.form(), [&] { module.form()->reject(); });
        host.system.actions()[3]->trigger();
        QCOMPARE(module.form()->windowTitle(), QString("价税计算"));
    }

private:
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

QTEST_MAIN(TestTjsForm)
#include "tst_tjsform.moc"
