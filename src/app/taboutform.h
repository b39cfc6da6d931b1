#pragma once
#include <QDialog>

class QCheckBox;

namespace zentavo {

class DataSet;

// "关于": product name, features and contact.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);
};

// "说明": a notice with "下次不再提示" bound to the current user row's 提示.
class TtsForm : public QDialog {
    Q_OBJECT
public:
    TtsForm(DataSet &users, QWidget *parent = nullptr);
    QCheckBox *dontShowBox() const { return m_box; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    DataSet &m_users;
    QCheckBox *m_box;
};

} // namespace zentavo
