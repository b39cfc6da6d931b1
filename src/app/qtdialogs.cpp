/*
 * Qt implementation of the Dialogs calls: each opens a modal Qt dialog parented to the active
 * window, or to none when no window is active, and turns its result into the Dialogs types. Texts
 * written with \r line breaks get \n instead before a message or prompt shows them.
 */
#include "app/qtdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace zentavo {

namespace {
// activeWindow() is null when no window of the application is active; the dialog then has no
// parent.
QWidget *parentWidget() { return QApplication::activeWindow(); }
// Pairs are replaced first so each becomes one \n, not two: "a\r\nb" gives "a\nb".
QString lines(const QString &t)
{
    QString s = t;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}
} // namespace

DlgResult QtDialogs::message(const QString &caption, const QString &text, DlgIcon icon,
                             DlgButtons buttons)
{
    QMessageBox box(parentWidget());
    box.setWindowTitle(caption);
    box.setText(lines(text));
    switch (icon) {
    case DlgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case DlgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case DlgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case DlgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case DlgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    }
    switch (buttons) {
    case DlgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case DlgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case DlgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case DlgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    }
    box.setAccessibleName(caption);
    // Any result other than Yes, No or Ok, Cancel included, reads as Cancel.
    switch (box.exec()) {
    case QMessageBox::Yes: return DlgResult::Yes;
    case QMessageBox::No: return DlgResult::No;
    case QMessageBox::Ok: return DlgResult::Ok;
    default: return DlgResult::Cancel;
    }
}

std::optional<QString> QtDialogs::input(const QString &caption, const QString &prompt,
                                        const QString &defaultText)
{
    bool ok = false;
    QString s = QInputDialog::getText(parentWidget(), caption, lines(prompt), QLineEdit::Normal,
                                      defaultText, &ok);
    // A cancelled box gives nullopt, so an accepted empty text stays distinct from cancelling.
    if (!ok)
        return std::nullopt;
    return s;
}

// The file dialogs return an empty string when the user cancels.
QString QtDialogs::openFile(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parentWidget(), caption, dir, filter);
}

QString QtDialogs::saveFile(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(parentWidget(), caption, dir, filter);
}

QString QtDialogs::chooseFolder(const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parentWidget(), caption, dir);
}

} // namespace zentavo
