#include "widgets/columninput.h"

#include "data/columnlengths.h"
#include "data/schema.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextCursor>
#include <memory>

namespace zentavo::columninput {

namespace {

// Text columns that hold codes or sizes (Latin letters and digits), by "table.column".
bool holdsCode(const QString &table, const QString &column) {
    static const QSet<QString> codes = [] {
        QSet<QString> s;
        for (const char *c :
             {"cust_sp.商品编号", "cust_sp.类别", "cust_sp.条码", "shdsp.商品编号", "shdsp.类别",
              "shdsp.条码", "shdsp.送货单号", "shd.送货单号", "sp.商品编号", "sp.出片尺寸",
              "sp.拼音码", "sp.五笔码", "purm.单据编号", "purd.单据编号", "purd.商品编号",
              "销货单位.自定格式"})
            s.insert(QString::fromUtf8(c));
        return s;
    }();
    const TableDef *t = schema::table(table);
    const ColumnDef *c = t ? t->column(column) : nullptr;
    return c && codes.contains(t->name + QLatin1Char('.') + c->name);
}

// Keeps the input method off: a line edit turns it back on whenever it is made editable.
class InputMethodOff : public QObject {
public:
    static QString name() { return QStringLiteral("inputMethodOff"); }
    explicit InputMethodOff(QWidget *editor) : QObject(editor) {
        setObjectName(name());
        apply(editor);
    }
    static void apply(QWidget *w) {
        w->setAttribute(Qt::WA_InputMethodEnabled, false);
        w->setInputMethodHints(w->inputMethodHints() | Qt::ImhPreferLatin);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::ReadOnlyChange)
            apply(static_cast<QWidget *>(watched));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

bool wantsInputMethod(const QString &table, const QString &column) {
    const TableDef *t = schema::table(table);
    const ColumnDef *c = t ? t->column(column) : nullptr;
    if (!c)
        return true;
    switch (c->kind) {
    case ColumnKind::Text:
        return !holdsCode(table, column);
    case ColumnKind::Picture:
    case ColumnKind::YesNo:
        return true;
    default:
        return false; // numbers and dates
    }
}

void setInputMethod(QWidget *editor, bool on) {
    QList<QWidget *> targets{editor};
    if (auto *combo = qobject_cast<QComboBox *>(editor); combo && combo->lineEdit())
        targets << combo->lineEdit();
    for (QWidget *w : targets) {
        // Found by name: without a meta-object of its own, a search by type would match the
        // editor's other helper objects too.
        for (QObject *old :
             w->findChildren<QObject *>(InputMethodOff::name(), Qt::FindDirectChildrenOnly)) {
            w->removeEventFilter(old);
            delete old;
        }
        if (on) {
            w->setAttribute(Qt::WA_InputMethodEnabled, true);
            w->setInputMethodHints(w->inputMethodHints() & ~Qt::ImhPreferLatin);
        } else {
            w->installEventFilter(new InputMethodOff(w));
        }
    }
}

void setMaxLength(QWidget *editor, int maxLength) {
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setMaxLength(maxLength > 0 ? maxLength : 32767);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->lineEdit())
            combo->lineEdit()->setMaxLength(maxLength > 0 ? maxLength : 32767);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor); memo && maxLength > 0) {
        // An edit of the user's that makes the text longer than the column is taken back
        // whole; a value the program shows is never touched. Connected before the memo's other
        // readers, so that they see the text already put back.
        auto last = std::make_shared<std::pair<QString, int>>(memo->toPlainText(), 0);
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxLength, last] {
            const QString text = memo->toPlainText();
            // A value set whole (the row shown) leaves nothing to undo; an edit does.
            if (memo->document()->isUndoAvailable() && text.size() > maxLength &&
                text.size() > last->first.size()) {
                const QString kept = last->first;
                const int at = last->second;
                memo->setPlainText(kept);
                QTextCursor cursor = memo->textCursor();
                cursor.setPosition(std::min(at, int(kept.size())));
                memo->setTextCursor(cursor);
                return;
            }
            *last = {text, memo->textCursor().position()};
        });
    }
}

void fit(QWidget *editor, const QString &table, const QString &column) {
    if (!schema::table(table))
        return;
    setMaxLength(editor, schema::maxLength(table, column));
    setInputMethod(editor, wantsInputMethod(table, column));
}

} // namespace zentavo::columninput
