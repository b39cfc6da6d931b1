/*
 * Tests Txhdwform, the form that shows and edits the company row of 销货单位 through a CompanyProfile.
 * init installs a ScriptedDialogs and creates a temporary store with a company row from studio().
 * It then opens the profile and builds the form on it, and cleanup tears these down in reverse
 * order. Message boxes and file dialogs go through the recorder: answers and files are queued
 * before the click that needs them, and shown records each box. An edit in the form puts the
 * profile into editing at once. The save button, or a Yes on close, writes the edit to the store.
 */
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "core/documentnumbering.h"
#include "settings/companyprofile.h"
#include "settings/companysetupform.h"
#include "settings/txhdwform.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// The company row used by init: identity fields plus a fax, so the editable fax and the read-only
// names can both be checked.
CompanyProfile::Identity studio() {
    CompanyProfile::Identity id;
    id.chineseName = "金色影像制作中心";
    id.shortName = "金色影像";
    id.fax = "0755-7654321";
    return id;
}

// Finds a control by object name. qFatal stops the run at once, so a renamed control fails with
// its name instead of a null dereference.
template <typename W> W *child(QWidget *w, const char *name) {
    W *c = w->findChild<W *>(QString::fromUtf8(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Matches the full button text, & mnemonic marker included, as in "&S保存".
QPushButton *button(QWidget *w, const QString &text) {
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    qFatal("no button %s", qPrintable(text));
}

// Types text as key presses (Chinese included), replacing what the edit holds.
void typeInto(QLineEdit *edit, const QString &text) {
    // Focus and selection come first, so the Delete key clears the whole old text.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar c : text) {
        // A key code of 0 with the character as text lets characters that have no Qt::Key, such as
        // Chinese, reach the edit. They go through its normal key handling, which a read-only edit
        // ignores.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

} // namespace

class TestTxhdwform : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Dialogs::install(m_dialogs.get());
        m_store = std::make_unique<TempStore>();
        // The row must exist before the profile is opened so the profile loads it.
        CompanyProfile::create(m_store->store(), studio());
        m_company = std::make_unique<CompanyProfile>(m_store->store());
        m_form = std::make_unique<Txhdwform>(*m_company);
    }

    void cleanup() {
        // The reverse of init: the form goes before the profile it was built on, and the store
        // goes last.
        m_form.reset();
        m_company.reset();
        m_store.reset();
        Dialogs::install(nullptr);
    }

    void identityIsShownReadOnly() {
        m_form->show();
        // An optional screenshot of the shown form, saved to the path held in this variable.
        if (qEnvironmentVariableIsSet("ZENTAVO_SHOT"))
            m_form->grab().save(qEnvironmentVariable("ZENTAVO_SHOT"));
        auto *name = child<QLineEdit>(m_form.get(), "zwmc");
        QCOMPARE(name->text(), QString("金色影像制作中心"));
        // With the identity saved by init, all nine identity boxes are read-only.
        for (const char *n : {"zwmc", "ywmc", "zwjc", "gsdz", "gsdh", "sj", "gswz", "gsyx", "jyfw"})
            QVERIFY2(child<QLineEdit>(m_form.get(), n)->isReadOnly(), n);
        // Typing into a read-only box changes nothing and does not start an edit.
        typeInto(name, "改");
        QCOMPARE(name->text(), QString("金色影像制作中心"));
        QVERIFY(!m_company->isEditing());
        // The fax stays editable.
        auto *fax = child<QLineEdit>(m_form.get(), "gscz");
        QVERIFY(!fax->isReadOnly());
        // The profile holds the typed fax at once, before any save.
        typeInto(fax, "0755-1");
        QVERIFY(m_company->isEditing());
        QCOMPARE(m_company->fax(), QString("0755-1"));
    }

    void saveWritesAndReports() {
        m_form->show();
        // ytgs1 stores 每天从1开始 in 月天格式. sfsc maps to 是否删除 and sfzj to 是否自动追加, while 是否按客户选择 stays
        // 0.
        child<QRadioButton>(m_form.get(), "ytgs1")->click();
        child<QCheckBox>(m_form.get(), "sfsc")->click();
        child<QCheckBox>(m_form.get(), "sfzj")->click();
        typeInto(child<QLineEdit>(m_form.get(), "bzps"), "30");
        QVERIFY(m_company->isEditing());
        button(m_form.get(), "&S保存")->click();
        QVERIFY(!m_company->isEditing());
        // Exactly one plain 信息 box, with no icon, confirms the save.
        QCOMPARE(m_dialogs->shown.size(), 1);
        QCOMPARE(m_dialogs->shown[0].caption, QString("信息"));
        QCOMPARE(m_dialogs->shown[0].text, QString("资料已经保存!"));
        QCOMPARE(m_dialogs->shown[0].icon, DlgIcon::None);
        DataStore &s = m_store->store();
        QCOMPARE(s.scalar("select 月天格式 from 销货单位").toString(), QString("每天从1开始"));
        QCOMPARE(s.scalar("select 是否删除 from 销货单位").toInt(), 1);
        QCOMPARE(s.scalar("select 是否按客户选择 from 销货单位").toInt(), 0);
        QCOMPARE(s.scalar("select 是否自动追加 from 销货单位").toInt(), 1);
        QCOMPARE(s.scalar("select 标准P数 from 销货单位").toInt(), 30);

        // An empty standard count is stored as NULL, not as 0.
        typeInto(child<QLineEdit>(m_form.get(), "bzps"), "");
        button(m_form.get(), "&S保存")->click();
        QVERIFY(s.scalar("select 标准P数 from 销货单位").isNull());
    }

    void saveWithoutChangesStillReports() {
        m_form->show();
        button(m_form.get(), "&S保存")->click();
        // Saving with nothing changed still shows the confirmation.
        QCOMPARE(m_dialogs->texts(), QStringList{"资料已经保存!"});
    }

    void controlsShowTheStoredOptions() {
        m_store->store().exec(
            "update 销货单位 set 月天格式='自定格式', 自定格式='SH', 是否按客户选择=1");
        // reopen rereads the row, and the form shows the reread values; the second reopen shows
        // that this also works while the form is already open.
        m_company->reopen();
        m_form->show();
        // 自定格式 in 月天格式 checks ytgs2 and fills zdgs with the prefix.
        QVERIFY(child<QRadioButton>(m_form.get(), "ytgs2")->isChecked());
        QCOMPARE(child<QLineEdit>(m_form.get(), "zdgs")->text(), QString("SH"));
        QVERIFY(child<QCheckBox>(m_form.get(), "sfakh")->isChecked());
        QVERIFY(!child<QCheckBox>(m_form.get(), "sfsc")->isChecked());
        // A NULL mode leaves all three mode buttons unchecked.
        m_store->store().exec("update 销货单位 set 月天格式=NULL");
        m_company->reopen();
        for (const char *n : {"ytgs0", "ytgs1", "ytgs2"})
            QVERIFY2(!child<QRadioButton>(m_form.get(), n)->isChecked(), n);
    }

    void numberingReadsTheUnsavedCustomPrefix() {
        DocumentNumbering numbering(m_store->store());
        numbering.setClock([] { return QDate(2010, 3, 7); });
        m_form->attachNumbering(numbering);
        m_form->show();
        // In the mode created by init, the next number is year and month followed by a four-digit
        // counter.
        QCOMPARE(numbering.ShowNextNumber(), QString("2010030001"));

        child<QRadioButton>(m_form.get(), "ytgs1")->click();
        button(m_form.get(), "&S保存")->click();
        // The saved daily mode adds the day between month and counter.
        QCOMPARE(numbering.ShowNextNumber(), QString("201003070001"));

        child<QRadioButton>(m_form.get(), "ytgs2")->click();
        typeInto(child<QLineEdit>(m_form.get(), "zdgs"), "SH");
        button(m_form.get(), "&S保存")->click();
        // Custom mode puts the prefix before the counter, with no date part.
        QCOMPARE(numbering.ShowNextNumber(), QString("SH0001"));
        // Typed, not saved: the next number already takes it.
        typeInto(child<QLineEdit>(m_form.get(), "zdgs"), "XP");
        QVERIFY(m_company->isEditing());
        // attachNumbering makes the numbering read the profile's pending prefix, while the store
        // still holds SH.
        QCOMPARE(numbering.ShowNextNumber(), QString("XP0001"));
        QCOMPARE(m_store->store().scalar("select 自定格式 from 销货单位").toString(),
                 QString("SH"));
    }

    void closeWithPendingEditAsks_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes writes") << true;
        QTest::newRow("no leaves the edit pending") << false;
    }

    void closeWithPendingEditAsks() {
        QFETCH(bool, yes);
        m_form->show();
        typeInto(child<QLineEdit>(m_form.get(), "zdgs"), "SH");
        // The queued answer for the save question that closing raises.
        m_dialogs->answers << (yes ? DlgResult::Yes : DlgResult::No);
        button(m_form.get(), "&X关闭")->click();
        // Either answer closes the window.
        QVERIFY(!m_form->isVisible());
        QCOMPARE(m_dialogs->shown.size(), 1);
        QCOMPARE(m_dialogs->shown[0].caption, QString("信息"));
        QCOMPARE(m_dialogs->shown[0].text, QString("您修改了这笔记录,要保存吗?"));
        QCOMPARE(m_dialogs->shown[0].buttons, DlgButtons::YesNo);
        QCOMPARE(m_dialogs->shown[0].icon, DlgIcon::Question);
        const QString stored = m_store->store().scalar("select 自定格式 from 销货单位").toString();
        // Yes writes the prefix and ends editing. No leaves the prefix only in the profile, which
        // stays editing, while the column stays empty.
        QCOMPARE(stored, yes ? QString("SH") : QString());
        QCOMPARE(m_company->isEditing(), !yes);
        QCOMPARE(m_company->customPrefix(), QString("SH"));
    }

    void pendingEditIsWrittenByTheNextSave() {
        m_form->show();
        typeInto(child<QLineEdit>(m_form.get(), "zdgs"), "SH");
        m_dialogs->answers << DlgResult::No;
        // close() takes the same path as the close button, so it asks too and gets the queued No.
        m_form->close();
        QVERIFY(!m_form->isVisible());
        m_form->show();
        // The pending value survives hiding and showing, and the next save writes it.
        QCOMPARE(child<QLineEdit>(m_form.get(), "zdgs")->text(), QString("SH"));
        button(m_form.get(), "&S保存")->click();
        QCOMPARE(m_store->store().scalar("select 自定格式 from 销货单位").toString(),
                 QString("SH"));
    }

    void failedSaveKeepsTheEditAndTheWindow() {
        m_form->show();
        typeInto(child<QLineEdit>(m_form.get(), "zdgs"), "SH");
        m_store->store().exec("PRAGMA query_only=1");
        button(m_form.get(), "&S保存")->click();
        QCOMPARE(m_dialogs->shown.size(), 1);
        // The failure shows an 错误提示 box and keeps the profile editing.
        QCOMPARE(m_dialogs->shown[0].caption, QString("错误提示"));
        QVERIFY(m_company->isEditing());

        m_dialogs->clear();
        m_dialogs->answers << DlgResult::Yes;
        button(m_form.get(), "&X关闭")->click();
        // Answering Yes on close tries to save. When that fails, the window stays open and the
        // edit stays pending.
        QCOMPARE(m_dialogs->shown.size(), 2); // the question, then the error
        QVERIFY(m_form->isVisible());
        QVERIFY(m_company->isEditing());

        // With writes allowed again, the same Yes saves and closes.
        m_store->store().exec("PRAGMA query_only=0");
        m_dialogs->answers << DlgResult::Yes;
        button(m_form.get(), "&X关闭")->click();
        QVERIFY(!m_form->isVisible());
        QCOMPARE(m_store->store().scalar("select 自定格式 from 销货单位").toString(),
                 QString("SH"));
    }

    void closeWithoutChangesAsksNothing() {
        m_form->show();
        // Escape closes like the close button, and with nothing pending nothing is asked.
        QTest::keyClick(m_form.get(), Qt::Key_Escape);
        QVERIFY(!m_form->isVisible());
        QVERIFY(m_dialogs->shown.isEmpty());
    }

    void reportDropDownFillsTheDefaultFormat() {
        DataStore &s = m_store->store();
        s.exec("delete from bbmc"); // without the formats a new database registers
        // Duplicate and unsorted names; the list must hold each name once, sorted.
        for (const char *n : {"送货单B", "送货单A", "送货单A"})
            s.exec("insert into bbmc(报表名称) values(:n)", {{"n", QString::fromUtf8(n)}});
        m_form->show();
        auto *list = child<QComboBox>(m_form.get(), "bbmc");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(0), QString("送货单A"));
        QCOMPARE(list->itemText(1), QString("送货单B"));
        // The form must be the active window for hasFocus to report true at the end.
        QApplication::setActiveWindow(m_form.get());
        list->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
        // emitted here by hand.
        emit list->activated(1);
        auto *edit = child<QLineEdit>(m_form.get(), "mrgs");
        // Picking a report copies its name into the default-format box, starts an edit and moves
        // focus to that box.
        QCOMPARE(edit->text(), QString("送货单B"));
        QVERIFY(m_company->isEditing());
        QCOMPARE(m_company->defaultFormat(), QString("送货单B"));
        QVERIFY(edit->hasFocus());
    }

    void logoIsLoadedStoredAndRemoved() {
        QTemporaryDir dir;
        // At 300x100 the picture is larger than the preview area, so the shown pixmap must be
        // scaled down.
        QImage img(300, 100, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString png = dir.filePath("logo.png");
        QVERIFY(img.save(png));
        QFile f(png);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();

        m_form->show();
        auto *view = child<QLabel>(m_form.get(), "gsbz");
        QVERIFY(view->pixmap().isNull());
        // The path the next file dialog returns.
        m_dialogs->files << png;
        button(m_form.get(), "加入图标")->click();
        QVERIFY(m_company->isEditing());
        QVERIFY(!view->pixmap().isNull());
        // The preview fits within 129x105, while logoImage keeps the full 300x100 picture.
        QVERIFY(view->pixmap().width() <= 129 && view->pixmap().height() <= 105);
        QCOMPARE(m_form->logoImage().size(), QSize(300, 100));
        button(m_form.get(), "&S保存")->click();
        // The stored logo is the file's bytes unchanged, not a re-encoded image.
        QCOMPARE(m_store->store().scalar("select 公司图标 from 销货单位").toByteArray(), bytes);

        // Removing the logo and saving stores NULL.
        button(m_form.get(), "删除图标")->click();
        QVERIFY(view->pixmap().isNull());
        button(m_form.get(), "&S保存")->click();
        QVERIFY(m_store->store().scalar("select 公司图标 from 销货单位").isNull());
    }

    void logoFileThatIsNoPictureIsRefused() {
        QTemporaryDir dir;
        const QString bad = dir.filePath("logo.png");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A .png name with text content, so only decoding the file can reject it.
        f.write("not a picture");
        f.close();
        m_form->show();
        m_dialogs->files << bad;
        button(m_form.get(), "加入图标")->click();
        QCOMPARE(m_dialogs->shown.last().caption, QString("信息"));
        // The refusal names the file and loads nothing into the profile.
        QVERIFY(m_dialogs->lastText().contains("logo.png"));
        QVERIFY(m_company->logo().isEmpty());

        // A cancelled file dialog loads nothing.
        m_dialogs->clear();
        // With no file queued, the dialog acts as cancelled and nothing loads.
        button(m_form.get(), "加入图标")->click();
        QCOMPARE(m_dialogs->shown.size(), 1);
        QVERIFY(m_company->logo().isEmpty());
    }

    void firstKeystrokeWithoutCompanyRowStartsIt() {
        m_form.reset();
        m_company.reset();
        // Without a company row, the rebuilt profile starts with nothing loaded.
        m_store->store().exec("delete from 销货单位");
        m_company = std::make_unique<CompanyProfile>(m_store->store());
        m_form = std::make_unique<Txhdwform>(*m_company);
        m_form->show();
        // The first keystroke starts an edit, and the save inserts the missing row.
        typeInto(child<QLineEdit>(m_form.get(), "zdgs"), "A");
        QVERIFY(m_company->isEditing());
        button(m_form.get(), "&S保存")->click();
        QVERIFY(CompanyProfile::exists(m_store->store()));
        QCOMPARE(m_store->store().scalar("select 自定格式 from 销货单位").toString(), QString("A"));
    }

    void setupLeftUnsavedLetsTheManagerFillTheIdentity_data() {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<bool>("open");
        // With no identity saved yet, 管理 may fill it in; 操作 may not.
        QTest::newRow("manager") << QString("管理") << true;
        QTest::newRow("operator") << QString("操作") << false;
    }
    void setupLeftUnsavedLetsTheManagerFillTheIdentity() {
        QFETCH(QString, permission);
        QFETCH(bool, open);
        m_form.reset();
        m_company.reset();
        m_store->store().exec("delete from 销货单位");
        CurrentUser::set({"A", "A", permission});
        m_company = std::make_unique<CompanyProfile>(m_store->store());
        m_form = std::make_unique<Txhdwform>(*m_company);
        // Numbers keep their date part, as a new company row gives them.
        DocumentNumbering numbering(m_store->store());
        numbering.setClock([] { return QDate(2010, 3, 7); });
        // Without a company row, numbering still uses the monthly form, and attaching the form
        // does not change that.
        QCOMPARE(numbering.ShowNextNumber(), QString("2010030001"));
        m_form->attachNumbering(numbering);
        QCOMPARE(numbering.ShowNextNumber(), QString("2010030001"));

        m_form->show();
        auto *name = child<QLineEdit>(m_form.get(), "zwmc");
        QCOMPARE(name->isReadOnly(), !open);
        typeInto(name, "蓝天影楼");
        typeInto(child<QLineEdit>(m_form.get(), "gsdz"), "广州");
        // For the operator the save leaves the name empty, because the typed keys never reached
        // the read-only box.
        button(m_form.get(), "&S保存")->click();
        CurrentUser::set({});
        if (!open) {
            QCOMPARE(m_company->chineseName(), QString());
            return;
        }
        // After the first save the identity counts as saved, and the typed values are in the row.
        QVERIFY(CompanyProfile::identitySaved(m_store->store()));
        QCOMPARE(m_store->store().scalar("select 中文名称 from 销货单位 where 本公司=1").toString(),
                 QString("蓝天影楼"));
        QCOMPARE(m_company->address(), QString("广州"));
        // Saved once, the identity is only shown.
        QVERIFY(name->isReadOnly());
        QVERIFY(child<QLineEdit>(m_form.get(), "gsdz")->isReadOnly());
    }

    void setupFormCreatesTheCompanyRow() {
        TempStore fresh;
        // A separate fresh store with no company row; the recorder from init still captures its
        // messages.
        CompanySetupForm form(fresh.store());
        form.show();
        // Saving with no Chinese name is refused with a message, no row is created, and the form
        // stays open.
        button(&form, "&S保存")->click();
        QCOMPARE(m_dialogs->lastText(), QString("请输入公司的中文名称!"));
        QVERIFY(!CompanyProfile::exists(fresh.store()));
        QVERIFY(form.isVisible());

        typeInto(child<QLineEdit>(&form, "zwmc"), "蓝天影楼");
        typeInto(child<QLineEdit>(&form, "gsdh"), "020-888");
        // A valid save accepts and closes the dialog, and the new row starts in the 每月从1开始 mode.
        button(&form, "&S保存")->click();
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        CompanyProfile company(fresh.store());
        QCOMPARE(company.chineseName(), QString("蓝天影楼"));
        QCOMPARE(company.phone(), QString("020-888"));
        QCOMPARE(company.numberingMode(), QString("每月从1开始"));
    }

    void firstRunSetupIsForTheManager() {
        TempStore fresh;
        CompanyProfile company(fresh.store());
        // With the second argument false and no company row, the call returns false after one
        // message and creates nothing.
        QVERIFY(!runFirstRunSetup(company, false));
        QCOMPARE(m_dialogs->shown.size(), 1);
        QVERIFY(!CompanyProfile::exists(fresh.store()));

        bool seen = false;
        // Queued before the call. If the open modal is a CompanySetupForm, it is filled and saved;
        // any other modal is closed so the test cannot hang.
        QTimer::singleShot(0, this, [&] {
            auto *form = qobject_cast<CompanySetupForm *>(QApplication::activeModalWidget());
            if (!form) {
                if (QWidget *w = QApplication::activeModalWidget())
                    w->close();
                return;
            }
            seen = true;
            typeInto(child<QLineEdit>(form, "zwmc"), "蓝天影楼");
            button(form, "&S保存")->click();
        });
        // With the argument true, the call opens the setup form and returns true once the form is
        // saved.
        QVERIFY(runFirstRunSetup(company, true));
        QVERIFY(seen);
        QVERIFY(company.hasRow());
        QCOMPARE(company.chineseName(), QString("蓝天影楼"));
        // Once there, nothing is asked again.
        m_dialogs->clear();
        // The row exists now, so even with false the call returns true and shows nothing.
        QVERIFY(runFirstRunSetup(company, false));
        QVERIFY(m_dialogs->shown.isEmpty());
    }

private:
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<CompanyProfile> m_company;
    std::unique_ptr<Txhdwform> m_form;
};

QTEST_MAIN(TestTxhdwform)
#include "tst_txhdwform.moc"
