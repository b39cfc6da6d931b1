/*
 * Supplies the process-wide Dialogs: the installed implementation if there is one, otherwise a
 * silent one. warn, inform, error and ask all go through message, each with a fixed icon and fixed
 * buttons. ScriptedDialogs records each request in shown and answers from its queues, so tests can
 * both steer and inspect what the program asks.
 */
#include "core/dialogs.h"

namespace zentavo {

namespace {
// Not owned; install stores the pointer, and ScopedDialogs sets it back to null on destruction.
Dialogs *g_installed = nullptr;

// Used before the program installs its Qt implementation and in tools without windows:
// nothing is shown, questions are answered No.
class SilentDialogs : public Dialogs {
public:
    DlgResult message(const QString &, const QString &, DlgIcon, DlgButtons buttons) override
    {
        // An OK box reports Ok; every box with choices, OkCancel included, gets No, so a silent
        // run never confirms anything.
        return buttons == DlgButtons::Ok ? DlgResult::Ok : DlgResult::No;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
};
} // namespace

Dialogs &Dialogs::instance()
{
    static SilentDialogs silent;
    // Falls back to the silent instance whenever nothing is installed, so instance never refers to
    // nothing.
    return g_installed ? *g_installed : silent;
}

void Dialogs::install(Dialogs *d) { g_installed = d; }

void Dialogs::warn(const QString &text, const QString &caption)
{
    message(caption, text, DlgIcon::Warning, DlgButtons::Ok);
}

void Dialogs::inform(const QString &text, const QString &caption)
{
    message(caption, text, DlgIcon::Information, DlgButtons::Ok);
}

void Dialogs::error(const QString &text, const QString &caption)
{
    message(caption, text, DlgIcon::Error, DlgButtons::Ok);
}

bool Dialogs::ask(const QString &text, const QString &caption)
{
    // Only Yes counts; any other result gives false.
    return message(caption, text, DlgIcon::Question, DlgButtons::YesNo) == DlgResult::Yes;
}

DlgResult ScriptedDialogs::message(const QString &caption, const QString &text, DlgIcon icon,
                                   DlgButtons buttons)
{
    shown.append({QStringLiteral("message"), caption, text, icon, buttons});
    // An OK box consumes no scripted answer, so answers needs entries only for real questions.
    if (buttons == DlgButtons::Ok)
        return DlgResult::Ok;
    if (!answers.isEmpty())
        return answers.takeFirst();
    // With the queue empty, OkCancel boxes get Cancel, while YesNo and YesNoCancel boxes get No.
    return buttons == DlgButtons::OkCancel ? DlgResult::Cancel : DlgResult::No;
}

std::optional<QString> ScriptedDialogs::input(const QString &caption, const QString &prompt,
                                              const QString &)
{
    // Recorded with the prompt as its text and OkCancel as its buttons; the default text is not
    // used.
    shown.append({QStringLiteral("input"), caption, prompt, DlgIcon::None, DlgButtons::OkCancel});
    if (inputs.isEmpty())
        return std::nullopt;
    return inputs.takeFirst();
}

QString ScriptedDialogs::openFile(const QString &caption, const QString &, const QString &)
{
    shown.append({QStringLiteral("open"), caption, QString(), DlgIcon::None, DlgButtons::Ok});
    // Open, save and folder dialogs share the files queue, so answers must be queued in the order
    // those dialogs come up.
    return files.isEmpty() ? QString() : files.takeFirst();
}

QString ScriptedDialogs::saveFile(const QString &caption, const QString &, const QString &)
{
    shown.append({QStringLiteral("save"), caption, QString(), DlgIcon::None, DlgButtons::Ok});
    return files.isEmpty() ? QString() : files.takeFirst();
}

QString ScriptedDialogs::chooseFolder(const QString &caption, const QString &)
{
    shown.append({QStringLiteral("folder"), caption, QString(), DlgIcon::None, DlgButtons::Ok});
    return files.isEmpty() ? QString() : files.takeFirst();
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const auto &s : shown)
        out << s.text;
    return out;
}

} // namespace zentavo
