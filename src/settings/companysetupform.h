#pragma once
// First start of a new database: the manager enters the company's identity once; the company
// window shows it read-only afterwards.

#include "settings/companyprofile.h"

#include <QDialog>
#include <QMap>

class QLineEdit;

namespace zentavo {

class CompanySetupForm : public QDialog {
    Q_OBJECT
public:
    explicit CompanySetupForm(DataStore &store, QWidget *parent = nullptr);

    CompanyProfile::Identity identity() const;
    // Creates the company row from the form; refuses an empty 中文名称 with a message.
    bool saveIdentity();

private:
    DataStore &m_store;
    QMap<QString, QLineEdit *> m_edits; // column -> edit
};

// Called after login: when the database has no company row yet, a manager fills it in.
// Other users are told to ask a manager. Reopens company's data set when a row was created.
// Returns whether the company row exists afterwards.
bool runFirstRunSetup(CompanyProfile &company, bool userIsManager, QWidget *parent = nullptr);

} // namespace zentavo
