/*
 * A modal login dialog over the users data set: the user types a name or picks one from a
 * drop-down filled from the data set's rows, and login::check judges name, password and any picked
 * row. Enter moves focus from the name box to the password box to the login button, and an event
 * filter makes Enter on the login or exit button do that button's work. The dialog's own key
 * handler swallows Enter and Escape, so it closes only through those two buttons. showEvent, the
 * drop-down, pickUser and tryLogin each call m_users.open() before reading rows. A successful
 * check makes the user's row current, rewrites a password flagged for rehash, records the current
 * user and accepts.
 */
#include "app/tloginform.h"

#include "app/tdbconnform.h"
#include "core/dialogs.h"
#include "data/datastore.h"
#include "data/dataset.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zentavo {

// m_users is held by reference, so the data set must outlive the dialog.
TloginForm::TloginForm(DataSet &users, QWidget *parent) : QDialog(parent), m_users(users)
{
    setObjectName(QStringLiteral("loginForm"));
    setWindowTitle(QStringLiteral("登录"));
    // No close box: the two buttons are the only ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto *title = new QLabel(QStringLiteral("Zentavo影像制作管理软件 <b>V1.3</b> <font color=red>专业版</font>"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 18px; padding: 12px;"));

    auto *nameLabel = new QLabel(QStringLiteral("用 户："));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("yhname"));
    m_name->setAccessibleName(QStringLiteral("用 户："));
    nameLabel->setBuddy(m_name);
    m_drop = new QToolButton;
    m_drop->setObjectName(QStringLiteral("yhdrop"));
    m_drop->setAccessibleName(QStringLiteral("选择用户"));
    m_drop->setArrowType(Qt::DownArrow);
    m_drop->setPopupMode(QToolButton::InstantPopup);
    // The menu starts empty; fillDropDown rebuilds it each time it is about to show.
    m_drop->setMenu(new QMenu(m_drop));

    auto *pwLabel = new QLabel(QStringLiteral("密 码："));
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("yhpass"));
    m_password->setAccessibleName(QStringLiteral("密 码："));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    pwLabel->setBuddy(m_password);

    m_login = new QPushButton(QStringLiteral("&L 登录"));
    m_login->setObjectName(QStringLiteral("loginbtn"));
    m_login->setAccessibleName(QStringLiteral("L 登录"));
    m_exit = new QPushButton(QStringLiteral("&X 退出"));
    m_exit->setObjectName(QStringLiteral("exitbtn"));
    m_exit->setAccessibleName(QStringLiteral("X 退出"));
    m_connection = new QPushButton(QStringLiteral("数据库连接"));
    m_connection->setObjectName(QStringLiteral("dbconnbtn"));
    m_connection->setAccessibleName(QStringLiteral("数据库连接"));
    // Enter is handled by the chain below, not by a default button.
    m_login->setAutoDefault(false);
    m_exit->setAutoDefault(false);
    m_connection->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(m_drop, 0, 2);
    grid->addWidget(pwLabel, 1, 0);
    // The password box spans columns 1 and 2, so it is as wide as the name box and drop button
    // together.
    grid->addWidget(m_password, 1, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_connection);
    buttons->addStretch();
    buttons->addWidget(m_login);
    buttons->addWidget(m_exit);

    auto *status = new QStatusBar;
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(QStringLiteral("Zentavo软件")));
    status->addWidget(new QLabel(QStringLiteral("技术支持：support@zentavo.example")));
    // Stretch factor 1 gives this last label the remaining width of the status bar.
    status->addWidget(new QLabel(QStringLiteral("初始用户为 A 或者 B，也可选择输入，密码为空!")), 1);

    auto *v = new QVBoxLayout(this);
    v->addWidget(title);
    v->addLayout(grid);
    v->addLayout(buttons);
    v->addWidget(status);

    // Enter in the name box only moves on to the password; it never submits.
    connect(m_name, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, m_login, [this] { m_login->setFocus(); });
    // Neither button is a default button, so Enter on a focused login or exit button is turned
    // into its action by eventFilter.
    m_login->installEventFilter(this);
    m_exit->installEventFilter(this);
    connect(m_login, &QPushButton::clicked, this, &TloginForm::tryLogin);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_connection, &QPushButton::clicked, this, &TloginForm::editConnection);
    // The menu is refilled on every opening, so it lists the rows as they are at that moment.
    connect(m_drop->menu(), &QMenu::aboutToShow, this, &TloginForm::fillDropDown);
}

// The result only decides whether to tell the user; nothing here reloads the connection.
void TloginForm::editConnection()
{
    TDbConnForm form(m_users.store().folder(), QString(), this);
    if (form.exec() == QDialog::Accepted)
        Dialogs::instance().inform(QStringLiteral("数据库连接设置已保存，重新启动程序后使用新的设置。"));
}

void TloginForm::keyPressEvent(QKeyEvent *e)
{
    // Enter reaching the window from a box has done its work there (the focus chain).
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    if (e->key() == Qt::Key_Escape)
        return; // the window is left only through its two buttons
    // Keys other than Enter and Escape keep the dialog's normal handling.
    QDialog::keyPressEvent(e);
}

// Installed only on the login and exit buttons, so o is one of them.
bool TloginForm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == m_login)
                tryLogin();
            else if (o == m_exit)
                reject();
            // Returning true consumes the key, so the button does not also react to it.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TloginForm::showEvent(QShowEvent *e)
{
    m_users.open();
    QDialog::showEvent(e);
    // Focus is set after the base show so that it lands on a visible widget.
    m_name->setFocus();
}

void TloginForm::fillDropDown()
{
    m_users.open();
    QMenu *menu = m_drop->menu();
    // Clearing first keeps repeated openings from adding the same users again.
    menu->clear();
    for (int i = 0; i < m_users.rowCount(); ++i) {
        QAction *a = menu->addAction(m_users.valueAt(i, QStringLiteral("用户")).toString());
        // Each action captures its row index; pickUser checks it against the row count at click
        // time.
        connect(a, &QAction::triggered, this, [this, i] { pickUser(i); });
    }
}

void TloginForm::pickUser(int row)
{
    m_users.open();
    // A row no longer in range, for example after the rows changed since the menu was filled, is
    // ignored.
    if (row < 0 || row >= m_users.rowCount())
        return;
    m_users.setCurrentRow(row);
    // The remembered row is passed to login::check on the next attempt.
    m_picked = row;
    m_name->setText(m_users.valueAt(row, QStringLiteral("用户")).toString());
}

void TloginForm::tryLogin()
{
    m_users.open();
    // The result is kept so that callers can read it through loginResult() after the dialog
    // closes.
    m_result = login::check(m_users, m_name->text(), m_password->text(), m_picked);
    switch (m_result.outcome) {
    case LoginOutcome::EmptyName:
        Dialogs::instance().warn(QStringLiteral("请先选择或者输入用户ID!"));
        m_name->setFocus();
        return;
    case LoginOutcome::WrongPassword:
        m_password->setFocus();
        Dialogs::instance().warn(QStringLiteral("密码不正确,请重新输入!"));
        return;
    case LoginOutcome::Ok: break;
    }
    // Only Ok reaches this point; making its row current means setValue below writes to that
    // user's row.
    m_users.setCurrentRow(m_result.row);
    if (m_result.needsRehash) {
        // A password kept in plain text by an older file is replaced by its hash.
        m_users.setValue(QStringLiteral("密码"), login::storedPassword(m_password->text()));
        // post() stores the rewritten password before the user is recorded as logged in.
        m_users.post();
    }
    CurrentUser::set(m_result.user);
    accept();
}

} // namespace zentavo
