/*
 * Lets the user choose between a local database and a server database for a data folder, and
 * writes that choice through DataStore. The constructor loads the saved settings into the fields
 * with showSettings, and the radio buttons enable or disable the server fields through
 * updateEnabled. Both testConnection and save go through settings(), which reads and checks the
 * fields and returns nullopt after warning the user, so only checked settings reach DataStore. A
 * failure to read the saved settings does not stop the window: its message is appended to the
 * problem label and the defaults are shown.
 */
#include "app/tdbconnform.h"

#include "core/dialogs.h"
#include "data/datastore.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zentavo {

namespace {

// The form row's caption is a separate label widget, so the edit carries its own accessible name
// taken from that caption, plus an object name for lookup.
QLineEdit *field(const char *name, const QString &label)
{
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setAccessibleName(label);
    return e;
}

} // namespace

TDbConnForm::TDbConnForm(const QString &folder, const QString &problem, QWidget *parent)
    : QDialog(parent), m_folder(folder)
{
    setObjectName(QStringLiteral("dbConnForm"));
    setWindowTitle(QStringLiteral("数据库连接"));
    setModal(true);

    m_local = new QRadioButton(QStringLiteral("本机数据库"));
    m_local->setObjectName(QStringLiteral("engineLocal"));
    m_local->setAccessibleName(QStringLiteral("本机数据库"));
    m_server = new QRadioButton(QStringLiteral("服务器数据库"));
    m_server->setObjectName(QStringLiteral("engineServer"));
    m_server->setAccessibleName(QStringLiteral("服务器数据库"));

    m_host = field("hostEdit", QStringLiteral("服务器："));
    m_port = field("portEdit", QStringLiteral("端口："));
    // The validator limits typing, but text it treats as intermediate can still stay in the field,
    // so settings() checks the number again.
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    // The placeholder is only a hint; an empty port leaves the port unset in settings().
    m_port->setPlaceholderText(QStringLiteral("5432"));
    m_database = field("databaseEdit", QStringLiteral("数据库："));
    m_user = field("userEdit", QStringLiteral("用户名："));
    m_password = field("passwordEdit", QStringLiteral("密码："));
    m_password->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("服务器："), m_host);
    form->addRow(QStringLiteral("端口："), m_port);
    form->addRow(QStringLiteral("数据库："), m_database);
    form->addRow(QStringLiteral("用户名："), m_user);
    form->addRow(QStringLiteral("密码："), m_password);

    m_problem = new QLabel(problem);
    m_problem->setObjectName(QStringLiteral("problemLabel"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Hidden unless the caller passed a problem; the constructor may still show it later for a
    // read error.
    m_problem->setVisible(!problem.isEmpty());

    auto *note = new QLabel;
    note->setWordWrap(true);
    // When the database environment variable is set, the note warns that it overrides what is
    // saved here. With no text, the note stays hidden.
    if (!qEnvironmentVariable("ZENTAVO_DATABASE").isEmpty())
        note->setText(QStringLiteral("注意：环境变量 ZENTAVO_DATABASE 已指定数据库，它优先于这里的设置。"));
    note->setVisible(!note->text().isEmpty());

    m_test = new QPushButton(QStringLiteral("&T 测试连接"));
    m_test->setObjectName(QStringLiteral("testButton"));
    m_test->setAccessibleName(QStringLiteral("T 测试连接"));
    m_ok = new QPushButton(QStringLiteral("&O 确定"));
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setAccessibleName(QStringLiteral("O 确定"));
    m_cancel = new QPushButton(QStringLiteral("&C 取消"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setAccessibleName(QStringLiteral("C 取消"));
    // No button is auto-default, so pressing Enter in a field neither tests nor saves.
    for (QPushButton *b : {m_test, m_ok, m_cancel})
        b->setAutoDefault(false);

    auto *engines = new QHBoxLayout;
    engines->addWidget(m_local);
    engines->addWidget(m_server);
    engines->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_test);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *v = new QVBoxLayout(this);
    v->addWidget(m_problem);
    v->addLayout(engines);
    v->addLayout(form);
    v->addWidget(note);
    v->addLayout(buttons);

    // Both radio buttons share a parent and are therefore exclusive, so the local button's toggled
    // signal fires on every switch and one connection is enough.
    connect(m_local, &QRadioButton::toggled, this, &TDbConnForm::updateEnabled);
    connect(m_test, &QPushButton::clicked, this, &TDbConnForm::testConnection);
    connect(m_ok, &QPushButton::clicked, this, &TDbConnForm::save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A settings file that cannot be read is shown as the defaults, with the reason.
    ConnectionSettings current;
    // If reading fails, current stays default-constructed and the defaults are shown.
    try {
        current = DataStore::savedConnection(folder);
    } catch (const DbError &e) {
        // The error goes on a new line after any problem text the caller gave, or stands alone
        // when there was none.
        m_problem->setText(m_problem->text() + (m_problem->text().isEmpty() ? "" : "\n") + e.message());
        m_problem->setVisible(true);
    }
    showSettings(current);
}

void TDbConnForm::showSettings(const ConnectionSettings &s)
{
    (s.engine == DbEngine::Server ? m_server : m_local)->setChecked(true);
    m_host->setText(s.host);
    // A port of 0 or less shows as an empty field, so the placeholder appears.
    m_port->setText(s.port > 0 ? QString::number(s.port) : QString());
    m_database->setText(s.database);
    m_user->setText(s.user);
    m_password->setText(s.password);
    // Starting with both buttons unchecked, checking the server button emits no toggled from the
    // local button, so the enabling is applied here explicitly.
    updateEnabled();
}

void TDbConnForm::updateEnabled()
{
    const bool server = m_server->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_host, m_port, m_database, m_user, m_password, m_test})
        w->setEnabled(server);
}

std::optional<ConnectionSettings> TDbConnForm::settings()
{
    ConnectionSettings s;
    // For the local engine the server fields are ignored and default settings are returned.
    if (m_local->isChecked())
        return s;
    s.engine = DbEngine::Server;
    s.host = m_host->text().trimmed();
    s.database = m_database->text().trimmed();
    s.user = m_user->text().trimmed();
    // The password is not trimmed, so leading or trailing spaces stay part of it.
    s.password = m_password->text();
    // An empty port keeps the default. For example, " 5433 " becomes 5433, while "70000" or "abc"
    // warns, focuses the field and returns nullopt.
    if (!m_port->text().trimmed().isEmpty()) {
        bool ok = false;
        const int port = m_port->text().trimmed().toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            Dialogs::instance().warn(QStringLiteral("端口号应为 1 到 65535 之间的整数。"));
            m_port->setFocus();
            return std::nullopt;
        }
        s.port = port;
    }
    // The database name is the only required field; host and user may be empty.
    if (s.database.isEmpty()) {
        Dialogs::instance().warn(QStringLiteral("请输入服务器上的数据库名称。"));
        m_database->setFocus();
        return std::nullopt;
    }
    return s;
}

void TDbConnForm::testConnection()
{
    const auto s = settings();
    if (!s)
        return;
    // Both branches restore the cursor before showing a message, so the message box is not shown
    // under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        DataStore::checkServerConnection(*s);
        QApplication::restoreOverrideCursor();
        Dialogs::instance().inform(QStringLiteral("已连接到数据库服务器 %1。").arg(s->describe()));
    } catch (const DbError &e) {
        QApplication::restoreOverrideCursor();
        Dialogs::instance().error(e.message());
    }
}

void TDbConnForm::save()
{
    const auto s = settings();
    if (!s)
        return;
    try {
        // When writing fails, the window stays open with the fields as typed.
        DataStore::saveConnection(m_folder, *s);
    } catch (const DbError &e) {
        Dialogs::instance().error(e.message());
        return;
    }
    accept();
}

} // namespace zentavo
