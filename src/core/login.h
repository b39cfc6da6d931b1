#pragma once
// The login check over the shared user list.

#include "core/currentuser.h"

#include <QString>

namespace zentavo {

class DataSet;

enum class LoginOutcome { EmptyName, WrongPassword, Ok };

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::WrongPassword;
    CurrentUser user;
    int row = -1;            // the user list row that logged in
    bool needsRehash = false; // the row still holds a password in plain text
};

namespace login {

// Names compare trimmed, with the letters a-z folded to upper case.
QString foldName(const QString &name);

// pickedRow: the user list row chosen in the drop-down, or -1 when the name was typed. The
// picked row is checked first; otherwise the typed name is looked up among the users.
LoginResult check(const DataSet &users, const QString &nameBox, const QString &passwordBox,
                  int pickedRow);

// Whether a row's stored password (Null = none) accepts the password box.
bool passwordMatches(const QVariant &stored, const QString &passwordBox);

// The value to store for a password typed in the user window: Null for none, else a hash.
QVariant storedPassword(const QString &typed);

} // namespace login
} // namespace zentavo
