#pragma once
// The user window: a manager adds users and sets job titles, permissions and passwords;
// everyone else sees and edits only their own row.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zentavo {

class DataSet;

class TepassForm : public QDialog {
    Q_OBJECT
public:
    TepassForm(DataSet &users, QWidget *parent = nullptr);

    // Shows or hides the manager controls; decided once at login.
    void setManagerMode(bool manager);
    // Re-opens the user list for the current user (all users for a manager).
    void reload();

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *titleEdit() const { return m_title; }
    QComboBox *permissionBox() const { return m_permission; }
    QTableWidget *grid() const { return m_grid; }
    QPushButton *button(const QString &objectName) const;

public slots:
    void addUser();
    void editUser();
    bool saveUser();
    void deleteUser();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void showRow();
    void fillGrid();
    DataSet &m_users;
    bool m_manager = false;
    bool m_loading = false;
    bool m_passwordTyped = false;
    QLineEdit *m_name;
    QLineEdit *m_password;
    QLineEdit *m_title;
    QComboBox *m_permission;
    QLabel *m_titleLabel;
    QLabel *m_permissionLabel;
    QTableWidget *m_grid;
    QPushButton *m_add, *m_edit, *m_save, *m_delete, *m_close;
};

} // namespace zentavo
