#pragma once
// The "数据库连接" window: which database the data folder works on — the local database file or
// a database on a server (host, port, database, user, password). It writes the folder's
// connection settings file; the program uses them from its next start.

#include "data/connectionuri.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zentavo {

class TDbConnForm : public QDialog {
    Q_OBJECT
public:
    // problem: why the last connection failed, shown above the fields (empty: none).
    explicit TDbConnForm(const QString &folder, const QString &problem = QString(),
                         QWidget *parent = nullptr);

    // The settings as the fields hold them; nullopt (after saying why) when they are unusable.
    std::optional<ConnectionSettings> settings();

public slots:
    // Checks the fields and writes the settings file; closes the window when that worked.
    void save();
    // Connects with the fields' settings and says whether that worked.
    void testConnection();

private:
    void showSettings(const ConnectionSettings &s);
    void updateEnabled();

    QString m_folder;
    QRadioButton *m_local;
    QRadioButton *m_server;
    QLineEdit *m_host;
    QLineEdit *m_port;
    QLineEdit *m_database;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QPushButton *m_test;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QLabel *m_problem;
};

} // namespace zentavo
