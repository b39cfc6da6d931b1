/*
 * Edits the user table through the shared users DataSet. A read-only grid lists the rows, the name
 * and title edits are bound to the current row's fields, and the permission box and password edit
 * are written by hand. Selecting a grid row moves the data set's current row and refreshes the
 * unbound controls, while m_loading silences the handlers whenever the code itself fills the grid
 * or those controls. reload picks its query by manager mode, so setManagerMode must run before the
 * window is shown. A password is written only when typed, and any pending change is offered for
 * saving when the window closes.
 */
#include "app/tepassform.h"

#include "core/errorboundary.h"
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "core/login.h"
#include "core/operationlog.h"
#include "data/dataset.h"
#include "widgets/boundeditors.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zentavo {

namespace {
QPushButton *makeButton(const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    // The accessible name is the caption without the '&' mnemonic marker, e.g. "&A增加" gives "A增加".
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    b->setAutoDefault(false);
    return b;
}
} // namespace

TepassForm::TepassForm(DataSet &users, QWidget *parent) : QDialog(parent), m_users(users)
{
    setObjectName(QStringLiteral("TepassForm"));
    setWindowTitle(QStringLiteral("增加用户、设置权限、密码"));

    m_add = makeButton(QStringLiteral("&A增加"), "addbtn");
    m_edit = makeButton(QStringLiteral("&E修改"), "editbtn");
    m_save = makeButton(QStringLiteral("&S保存"), "savebtn");
    m_delete = makeButton(QStringLiteral("&D删除"), "delbtn");
    m_close = makeButton(QStringLiteral("&X关闭"), "closebtn");
    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {m_add, m_edit, m_save, m_delete, m_close})
        bar->addWidget(b);
    bar->addStretch();

    auto field = [](const char *name, const QString &label) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setAccessibleName(label);
        return e;
    };
    m_name = field("yhedit", QStringLiteral("用户："));
    m_password = field("mmedit", QStringLiteral("密码"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // Leaving the field empty keeps the stored password, because saveUser writes a password only
    // after the field was typed into.
    m_password->setPlaceholderText(QStringLiteral("(不修改请留空)"));
    m_title = field("zwedit", QStringLiteral("职务："));
    m_permission = new QComboBox;
    m_permission->setObjectName(QStringLiteral("qxbox"));
    m_permission->setAccessibleName(QStringLiteral("权限："));
    m_permission->setEditable(true);
    // The box is editable and has an empty last item, so a permission can be cleared or set to
    // other text. Empty text is stored as null.
    m_permission->addItems({QStringLiteral("管理"), QStringLiteral("财务"), QStringLiteral("操作"), QString()});
    m_titleLabel = new QLabel(QStringLiteral("职务："));
    m_permissionLabel = new QLabel(QStringLiteral("权限："));
    auto *note = new QLabel(QStringLiteral("(管理权限可以操作所有功能)"));
    note->setStyleSheet(QStringLiteral("color: red;"));

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("用户：")), 0, 0);
    form->addWidget(m_name, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("密码")), 1, 0);
    form->addWidget(m_password, 1, 1);
    form->addWidget(m_titleLabel, 2, 0);
    form->addWidget(m_title, 2, 1);
    form->addWidget(m_permissionLabel, 3, 0);
    form->addWidget(m_permission, 3, 1);
    form->addWidget(note, 4, 1);

    m_grid = new QTableWidget(0, 3);
    m_grid->setObjectName(QStringLiteral("usergrid"));
    m_grid->setAccessibleName(QStringLiteral("用户列表"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("用户"), QStringLiteral("职务"), QStringLiteral("权限")});
    m_grid->setColumnWidth(0, 120);
    m_grid->setColumnWidth(1, 100);
    m_grid->setColumnWidth(2, 100);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The grid only displays rows; all changes go through the fields above it.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();

    auto *v = new QVBoxLayout(this);
    v->addLayout(bar);
    v->addLayout(form);
    v->addWidget(m_grid);

    connect(m_add, &QPushButton::clicked, this, &TepassForm::addUser);
    connect(m_edit, &QPushButton::clicked, this, &TepassForm::editUser);
    connect(m_save, &QPushButton::clicked, this, &TepassForm::saveUser);
    connect(m_delete, &QPushButton::clicked, this, &TepassForm::deleteUser);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The first argument is the new row. The handler ignores rows set by fillGrid (m_loading) and
    // a cleared selection (-1).
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (m_loading || row < 0)
            return;
        guarded([&] {
            m_users.setCurrentRow(row);
        });
        showRow();
    });
    // Users and their permissions are logged as written; a password only as changed.
    OperationLog::watch(m_users, oplog::kUser, QStringLiteral("用户"), {},
                        {QStringLiteral("密码")});
    FieldLink::bind(m_name, m_users, QStringLiteral("用户"));
    FieldLink::bind(m_title, m_users, QStringLiteral("职务"));
    connect(m_permission, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        // Only a manager can write the permission, only when a row is current, and only when the
        // text differs from the stored value, so an unchanged value does not start an edit.
        if (!m_loading && m_manager && m_users.currentRow() >= 0 &&
            m_users.text(QStringLiteral("权限")) != t)
            m_users.setValue(QStringLiteral("权限"), t.isEmpty() ? QVariant() : QVariant(t));
    });
    connect(m_password, &QLineEdit::textEdited, this, [this] {
        // Typing a password puts the data set into editing and sets the flag, so saveUser and
        // done() see a pending change even when no bound field changed.
        m_passwordTyped = true;
        m_users.edit();
    });
}

QPushButton *TepassForm::button(const QString &objectName) const
{
    // Looks the button up by object name, e.g. "savebtn"; an unknown name gives null.
    return findChild<QPushButton *>(objectName);
}

void TepassForm::setManagerMode(bool manager)
{
    m_manager = manager;
    // Non-managers lose the title, permission, add and delete controls. Edit, save and close stay
    // visible.
    for (QWidget *w : std::initializer_list<QWidget *>{m_titleLabel, m_title, m_permissionLabel,
                                                       m_permission, m_add, m_delete})
        w->setVisible(manager);
}

void TepassForm::reload()
{
    if (m_manager) {
        m_users.setSql(QStringLiteral("select * from usertable order by 用户 collate zh,权限 collate zh"));
    } else {
        // A non-manager's query is limited to their own login name, so the grid lists only their
        // rows.
        m_users.setSql(QStringLiteral("select * from usertable where 用户=:Uname order by 用户 collate zh,权限 collate zh"));
        m_users.setParam(QStringLiteral("Uname"), CurrentUser::instance().LoginName);
    }
    m_users.reopen();
    // After reopening, the grid is rebuilt first and then the unbound controls are set from the
    // new current row.
    fillGrid();
    showRow();
}

void TepassForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Errors from reopening are handled by guarded, and the window still shows.
    guarded([&] {
        reload();
    });
}

void TepassForm::fillGrid()
{
    m_loading = true;
    // Each fill sets the row count and replaces every cell's item from the data set.
    m_grid->setRowCount(m_users.rowCount());
    for (int r = 0; r < m_users.rowCount(); ++r) {
        int c = 0;
        for (const char *col : {"用户", "职务", "权限"})
            m_grid->setItem(r, c++, new QTableWidgetItem(m_users.valueAt(r, QString::fromUtf8(col)).toString()));
    }
    // This runs while m_loading is set, so the grid's handler does not call setCurrentRow back.
    if (m_users.currentRow() >= 0)
        m_grid->setCurrentCell(m_users.currentRow(), 0);
    m_loading = false;
}

void TepassForm::showRow()
{
    m_loading = true;
    m_permission->setCurrentText(m_users.text(QStringLiteral("权限")));
    // The password field and its flag are reset on every row change, so a typed password is never
    // written to a different row.
    m_password->clear();
    m_passwordTyped = false;
    m_loading = false;
}

void TepassForm::addUser()
{
    if (!permissions::check(Operation::ManageUsers))
        return;
    // fillGrid rebuilds from the data set's row count, so the appended row is listed.
    m_users.append();
    fillGrid();
    showRow();
    m_name->setFocus();
}

void TepassForm::editUser()
{
    m_users.edit();
    m_name->setFocus();
}

bool TepassForm::saveUser()
{
    // With nothing pending, the method returns true, which done() takes as saved.
    if (!m_users.isEditing() && !m_passwordTyped)
        return true;
    if (!guarded([&] {
        // The password is set just before post so it is written in the same step. Only the value
        // from login::storedPassword is stored, not the typed text.
        if (m_passwordTyped)
            m_users.setValue(QStringLiteral("密码"), login::storedPassword(m_password->text()));
        m_users.post();
    }))
        return false;
    m_passwordTyped = false;
    m_password->clear();
    fillGrid();
    // This message appears only after post succeeded.
    Dialogs::instance().message(QStringLiteral("信息"), QStringLiteral("资料已保存!"), DlgIcon::None,
                                DlgButtons::Ok);
    return true;
}

void TepassForm::deleteUser()
{
    // Deleting needs the user-management permission and a current row.
    if (!permissions::check(Operation::ManageUsers) || m_users.currentRow() < 0)
        return;
    if (!Dialogs::instance().ask(QStringLiteral("您是否真的要删除这笔用户记录吗?"), QStringLiteral("信息")))
        return;
    if (!guarded([&] {
        m_users.remove();
    }))
        return;
    fillGrid();
    showRow();
}

void TepassForm::done(int r)
{
    // Nothing typed is dropped silently: a pending edit is offered for saving first.
    if (m_users.isEditing() || m_passwordTyped) {
        if (Dialogs::instance().ask(QStringLiteral("您修改了这笔记录,要保存吗?"))) {
            // A failed save keeps the window open.
            if (!saveUser())
                return;
        } else {
            // Declining discards the edit and the typed password before the window closes.
            m_users.cancel();
            m_passwordTyped = false;
        }
    }
    QDialog::done(r);
}

} // namespace zentavo
