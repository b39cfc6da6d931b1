#pragma once
// The login window: pick or type a user name, give the password.

#include "core/login.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace zentavo {

class DataSet;

class TloginForm : public QDialog {
    Q_OBJECT
public:
    TloginForm(DataSet &users, QWidget *parent = nullptr);

    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *passwordBox() const { return m_password; }
    QPushButton *loginButton() const { return m_login; }
    QPushButton *exitButton() const { return m_exit; }
    QPushButton *connectionButton() const { return m_connection; }
    // Picks a user from the drop-down, as a click on its entry does.
    void pickUser(int row);
    const LoginResult &loginResult() const { return m_result; }

public slots:
    void tryLogin();
    // Opens the "数据库连接" window; saved settings take effect at the next start.
    void editConnection();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void fillDropDown();
    DataSet &m_users;
    QLineEdit *m_name;
    QLineEdit *m_password;
    QToolButton *m_drop;
    QPushButton *m_login;
    QPushButton *m_exit;
    QPushButton *m_connection;
    int m_picked = -1;
    LoginResult m_result;
};

} // namespace zentavo
