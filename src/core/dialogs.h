#pragma once
// Every message box, question, input box and file dialog of the program goes through
// Dialogs, so that captions and texts stay exactly as given and tests can answer them.

#include <QString>
#include <QStringList>
#include <optional>

namespace zentavo {

enum class DlgIcon { None, Information, Warning, Question, Error };
enum class DlgButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum class DlgResult { Ok, Cancel, Yes, No };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // "\r" in a text is a line break.
    virtual DlgResult message(const QString &caption, const QString &text, DlgIcon icon,
                              DlgButtons buttons) = 0;
    // Returns nothing when the user cancels.
    virtual std::optional<QString> input(const QString &caption, const QString &prompt,
                                         const QString &defaultText) = 0;
    // Return an empty string when the user cancels.
    virtual QString openFile(const QString &caption, const QString &dir,
                             const QString &filter) = 0;
    virtual QString saveFile(const QString &caption, const QString &dir,
                             const QString &filter) = 0;
    // A folder; an empty string when the user cancels.
    virtual QString chooseFolder(const QString &caption, const QString &dir) = 0;

    // Notice or refusal: caption "信息", warning icon, OK.
    void warn(const QString &text, const QString &caption = QStringLiteral("信息"));
    // Notice without emphasis: information icon, OK.
    void inform(const QString &text, const QString &caption = QStringLiteral("信息"));
    // Error box with the engine's text.
    void error(const QString &text, const QString &caption = QStringLiteral("错误提示"));
    // Yes/No question with question icon; true on Yes.
    bool ask(const QString &text, const QString &caption = QStringLiteral("提示信息"));

    // The process-wide instance; the program installs the Qt one, tests a scripted one.
    static Dialogs &instance();
    // Installs d (not owned); nullptr restores the default.
    static void install(Dialogs *d);
};

// The scripted double: answers from queues, records everything it was shown.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        QString kind; // "message", "input", "open", "save", "folder"
        QString caption;
        QString text;
        DlgIcon icon = DlgIcon::None;
        DlgButtons buttons = DlgButtons::Ok;
    };

    DlgResult message(const QString &caption, const QString &text, DlgIcon icon,
                      DlgButtons buttons) override;
    std::optional<QString> input(const QString &caption, const QString &prompt,
                                 const QString &defaultText) override;
    QString openFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &dir) override;

    // Answers are taken in order; a question without a scripted answer gets No (or Cancel),
    // an input box without one is cancelled, a file or folder dialog without one is cancelled
    // (file and folder dialogs take their answers from `files`).
    QList<DlgResult> answers;
    QList<std::optional<QString>> inputs;
    QStringList files;

    QList<Shown> shown;
    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }
};

// Installs a scripted double for the lifetime of the object.
class ScopedDialogs {
public:
    explicit ScopedDialogs(Dialogs *d) { Dialogs::install(d); }
    ~ScopedDialogs() { Dialogs::install(nullptr); }
};

} // namespace zentavo
