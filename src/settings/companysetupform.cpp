/*
 * Builds the first-run dialog in which a manager enters the company identity, and the check after
 * login that decides whether to show it. The kFields table drives the whole form: the constructor
 * makes one line edit per entry and files it under its column name, identity() reads those edits
 * back into an Identity through each entry's member pointer, and saveIdentity() hands the result
 * to CompanyProfile::create. runFirstRunSetup asks the database afterwards, so the dialog's own
 * result never decides whether setup succeeded.
 */
#include "settings/companysetupform.h"

#include "core/errorboundary.h"
#include "core/dialogs.h"
#include "widgets/windowfont.h"
#include "widgets/columninput.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentavo {

namespace {

// One form row: the visible label ending in a full-width colon, the 销货单位 column the value belongs
// to, the edit's object name, and the Identity member the value fills.
struct Field {
    const char *label;
    const char *column;
    const char *name;
    QString CompanyProfile::Identity::*member;
};

// The order here is the order of rows on the form; an Identity member without an entry here stays
// empty in identity().
const Field kFields[] = {
    {"中文名称：", "中文名称", "zwmc", &CompanyProfile::Identity::chineseName},
    {"英文名称：", "英文名称", "ywmc", &CompanyProfile::Identity::englishName},
    {"中文简称：", "中文简称", "zwjc", &CompanyProfile::Identity::shortName},
    {"公司地址：", "公司地址", "gsdz", &CompanyProfile::Identity::address},
    {"公司电话：", "公司电话", "gsdh", &CompanyProfile::Identity::phone},
    {"公司传真：", "公司传真", "gscz", &CompanyProfile::Identity::fax},
    {"公司网址：", "公司网址", "gswz", &CompanyProfile::Identity::web},
    {"公司邮箱：", "公司邮箱", "gsyx", &CompanyProfile::Identity::email},
    {"手机：", "手机", "sj", &CompanyProfile::Identity::mobile},
    {"经营范围：", "经营范围", "jyfw", &CompanyProfile::Identity::scope},
};

} // namespace

CompanySetupForm::CompanySetupForm(DataStore &store, QWidget *parent)
    : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("companysetup"));
    setWindowTitle(QStringLiteral("公司资料"));
    windowfont::apply(this, windowfont::Face::SongTi);
    resize(560, 440);

    auto *outer = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("首次使用,请填写本公司资料。保存后这些资料"
                                           "打印在送货单上,以后不能在公司资料窗口修改。"),
                            this);
    hint->setWordWrap(true);
    outer->addWidget(hint);
    auto *form = new QFormLayout;
    outer->addLayout(form);
    for (const Field &fd : kFields) {
        const QString label = QString::fromUtf8(fd.label);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromUtf8(fd.name));
        columninput::fit(edit, CompanyProfile::tableName(), QString::fromUtf8(fd.column));
        // The accessible name drops the trailing colon: "中文名称：" has five characters, so left(4)
        // gives "中文名称".
        edit->setAccessibleName(label.left(label.size() - 1));
        form->addRow(label, edit);
        m_edits.insert(QString::fromUtf8(fd.column), edit);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *save = new QPushButton(QStringLiteral("&S保存"), this);
    save->setObjectName(QStringLiteral("savebtn"));
    save->setAccessibleName(QStringLiteral("S保存"));
    auto *cancel = new QPushButton(QStringLiteral("&X关闭"), this);
    cancel->setObjectName(QStringLiteral("closebtn"));
    cancel->setAccessibleName(QStringLiteral("X关闭"));
    cancel->setAutoDefault(false);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    // The dialog closes only when saveIdentity() returns true; an empty name keeps it open with
    // focus on that field.
    connect(save, &QPushButton::clicked, this, [this] {
        if (saveIdentity())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CompanyProfile::Identity CompanySetupForm::identity() const {
    CompanyProfile::Identity id;
    for (const Field &fd : kFields)
        id.*fd.member = m_edits.value(QString::fromUtf8(fd.column))->text().trimmed();
    return id;
}

bool CompanySetupForm::saveIdentity() {
    const CompanyProfile::Identity id = identity();
    if (id.chineseName.isEmpty()) {
        Dialogs::instance().warn(QStringLiteral("请输入公司的中文名称!"));
        m_edits.value(QStringLiteral("中文名称"))->setFocus();
        return false;
    }
    return guarded([&] {
        // A company row that is already there is reported with a warning from inside the lambda,
        // not by throwing.
        if (!CompanyProfile::create(m_store, id))
            Dialogs::instance().warn(QStringLiteral("公司资料已经存在,不能再次建立。"));
    });
}

bool runFirstRunSetup(CompanyProfile &company, bool userIsManager, QWidget *parent) {
    DataStore &store = company.store();
    if (CompanyProfile::exists(store))
        return true;
    if (!userIsManager) {
        Dialogs::instance().warn(
            QStringLiteral("还没有填写公司资料,请用有“管理”权限的用户登录后填写。"));
        return false;
    }
    CompanySetupForm form(store, parent);
    // How the dialog ended is ignored; the database is asked again, so closing without saving
    // gives false and a saved row gives true.
    form.exec();
    const bool created = CompanyProfile::exists(store);
    if (created)
        company.reopen();
    return created;
}

} // namespace zentavo
