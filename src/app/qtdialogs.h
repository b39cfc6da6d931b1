/*
 * Declares the Qt-backed Dialogs: the message, input and file-choosing calls of the Dialogs
 * interface, each overridden to show a Qt dialog.
 */
#pragma once
#include "core/dialogs.h"

class QWidget;

namespace zentavo {

// The program's Dialogs: Qt message boxes, input boxes and file dialogs.
class QtDialogs : public Dialogs {
public:
    // Maps icon and buttons onto a QMessageBox and returns which button closed it.
    DlgResult message(const QString &caption, const QString &text, DlgIcon icon,
                      DlgButtons buttons) override;
    std::optional<QString> input(const QString &caption, const QString &prompt,
                                 const QString &defaultText) override;
    QString openFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &dir) override;
};

} // namespace zentavo
