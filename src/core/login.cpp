/*
 * Checks a login against the user list rows by comparing names after folding them and passwords
 * against their stored hash or plain text. It also makes the value stored for a new password.
 * check() scans the rows, starting with the one picked in the drop-down, and the first row whose
 * name and password both match wins.
 */
#include "core/login.h"

#include "core/passwords.h"
#include "data/dataset.h"

namespace zentavo::login {

QString foldName(const QString &name)
{
    QString s = name.trimmed();
    // Only the ASCII letters a-z are raised to upper case, by subtracting 32, so "  admin "
    // becomes "ADMIN"; other letters keep their case.
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

bool passwordMatches(const QVariant &stored, const QString &passwordBox)
{
    // A row without a password accepts only an empty box. The box is not trimmed here, so a box
    // holding only spaces is refused.
    if (stored.isNull())
        return passwordBox.isEmpty();
    return passwords::verify(stored.toString().trimmed(), passwordBox.trimmed());
}

QVariant storedPassword(const QString &typed)
{
    const QString t = typed.trimmed();
    // A password that is empty after trimming is stored as Null, which passwordMatches() then
    // pairs with an empty box.
    if (t.isEmpty())
        return QVariant();
    return passwords::hash(t);
}

LoginResult check(const DataSet &users, const QString &nameBox, const QString &passwordBox,
                  int pickedRow)
{
    LoginResult r;
    if (nameBox.isEmpty()) {
        r.outcome = LoginOutcome::EmptyName;
        return r;
    }
    const QString folded = foldName(nameBox);
    // The picked row first; a name typed over it, or typed without picking, is looked up.
    QList<int> candidates;
    // A picked row outside the list is ignored, and every row is then searched by name.
    if (pickedRow >= 0 && pickedRow < users.rowCount())
        candidates << pickedRow;
    for (int i = 0; i < users.rowCount(); ++i)
        if (i != pickedRow)
            candidates << i;
    // Rows sharing a folded name are tried in turn, so the first of them whose password matches
    // logs in. Finding no match, whether from an unknown name or a wrong password, gives
    // WrongPassword.
    for (int row : candidates) {
        if (foldName(users.valueAt(row, QStringLiteral("用户")).toString()) != folded)
            continue;
        const QVariant stored = users.valueAt(row, QStringLiteral("密码"));
        if (!passwordMatches(stored, passwordBox))
            continue;
        r.outcome = LoginOutcome::Ok;
        r.row = row;
        r.user.UserName = users.valueAt(row, QStringLiteral("用户")).toString();
        // LoginName keeps the box text exactly as typed, while UserName is the name as stored in
        // the row.
        r.user.LoginName = nameBox;
        r.user.Permission = users.valueAt(row, QStringLiteral("权限")).toString();
        // A stored value that is not an argon2 hash was matched as plain text, so the caller can
        // replace it with a hash.
        r.needsRehash = !stored.isNull() && !passwords::isHash(stored.toString().trimmed());
        return r;
    }
    r.outcome = LoginOutcome::WrongPassword;
    return r;
}

} // namespace zentavo::login
