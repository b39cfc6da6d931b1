/*
 * A modal cheque window with a button bar, the cheque picture with entry boxes laid over its named
 * fields, a read-only grid of the register, and a print menu. Boxes bound through FieldLink edit
 * the current row directly. The date picker and the amount box write through
 * ChequeRegister::setDate and setAmount so the computed columns follow them. showCurrentRow copies
 * the row into the unbound widgets, with m_showing set to stop the date handler from writing back.
 * Every register call goes through guarded, which reports DbError and AmountTextError in dialogs.
 */
#include "cheque/tzpform.h"

#include "bindings/report/reportengine.h"
#include "cheque/chequepicture.h"
#include "cheque/chequeregister.h"
#include "core/amounttext.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "widgets/boundeditors.h"
#include "widgets/currencycellbox.h"
#include "widgets/datagrid.h"

#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zentavo {

namespace {

// Semi-transparent backgrounds let the printed picture show under the boxes; read-only boxes,
// which hold computed values, get their own tint.
const QString kBoxStyle = QStringLiteral(
    "QLineEdit, QComboBox, QDateEdit { background: rgba(255,255,255,170);"
    " border: 1px solid rgba(47,107,79,110); padding: 0 2px; color: #10206a; }"
    "QLineEdit:focus, QComboBox:focus, QDateEdit:focus { background: #fffff0;"
    " border: 1px solid #c08000; }"
    "QLineEdit[readOnly=\"true\"] { background: rgba(240,246,240,150); color: #7a1010; }");

} // namespace

TzpForm::TzpForm(DataStore &store, QWidget *parent)
    : QDialog(parent), m_store(store), m_register(std::make_unique<ChequeRegister>(store)) {
    setObjectName(QStringLiteral("zpForm"));
    setWindowTitle(QStringLiteral("支票打印"));
    setModal(true);

    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // button() later finds each button by this caption, ampersand included, so the connects below
    // must use exactly these strings.
    for (const auto &[caption, name] :
         {QPair<QString, QString>{QStringLiteral("打印&P"), QStringLiteral("dybtn")},
          {QStringLiteral("增加&A"), QStringLiteral("zjbtn")},
          {QStringLiteral("修改&E"), QStringLiteral("xgbtn")},
          {QStringLiteral("保存&S"), QStringLiteral("bcbtn")},
          {QStringLiteral("删除&D"), QStringLiteral("scbtn")},
          {QStringLiteral("关闭&X"), QStringLiteral("gbbtn")}}) {
        auto *b = new QPushButton(caption);
        b->setObjectName(name);
        b->setAccessibleName(QString(caption).remove(u'&'));
        // Without auto-default, Enter presses no button and is left to eventFilter for moving
        // between boxes.
        b->setAutoDefault(false);
        bar->addWidget(b);
        m_buttons << b;
    }
    bar->addStretch();
    v->addLayout(bar);
    connect(button(QStringLiteral("打印&P")), &QPushButton::clicked, this, &TzpForm::showPrintMenu);
    connect(button(QStringLiteral("增加&A")), &QPushButton::clicked, this, &TzpForm::addCheque);
    connect(button(QStringLiteral("修改&E")), &QPushButton::clicked, this, &TzpForm::editCheque);
    connect(button(QStringLiteral("保存&S")), &QPushButton::clicked, this, &TzpForm::saveCheque);
    connect(button(QStringLiteral("删除&D")), &QPushButton::clicked, this, &TzpForm::deleteCheque);
    // Goes to the overridden reject, which asks about unsaved edits before closing.
    connect(button(QStringLiteral("关闭&X")), &QPushButton::clicked, this, &TzpForm::reject);

    m_picture = new ChequePicture;
    m_picture->setObjectName(QStringLiteral("zpPicture"));
    // Set on the picture so it also applies to the boxes, which are all children of the picture.
    m_picture->setStyleSheet(kBoxStyle);
    v->addWidget(m_picture, 0, Qt::AlignHCenter);
    buildBoxes();
    // The boxes must exist before placeBoxes can move them onto the picture's fields.
    placeBoxes();

    m_grid = new DataGrid;
    m_grid->setObjectName(QStringLiteral("zpgrid"));
    m_grid->setAccessibleName(QStringLiteral("支票记录"));
    buildGrid();
    v->addWidget(m_grid, 1);

    m_printMenu = new QMenu(this);
    m_printMenu->setObjectName(QStringLiteral("zpPrintMenu"));
    const QList<ChequeLayout> &layouts = ChequePrint::layouts();
    for (int i = 0; i < layouts.size(); ++i) {
        // Separates the four print items from the four designer items, following the order of
        // ChequePrint::layouts().
        if (i == 4)
            m_printMenu->addSeparator();
        const ChequeLayout l = layouts[i];
        // Each action captures its own copy of its layout.
        m_printMenu->addAction(l.caption, this, [this, l] { runLayout(l); });
    }

    DataSet &rows = m_register->rows();
    // Both a move to another row and a reload refresh the widgets that FieldLink does not drive.
    connect(&rows, &DataSet::currentRowChanged, this, &TzpForm::showCurrentRow);
    connect(&rows, &DataSet::rowsReset, this, &TzpForm::showCurrentRow);
    // The picture's size is fixed, so the window gets that size plus room for the button bar and
    // the grid.
    resize(m_picture->width() + 30, m_picture->height() + 330);
}

TzpForm::~TzpForm() = default;

// Compares the full caption, ampersand included, and returns nullptr when none matches.
QPushButton *TzpForm::button(const QString &caption) const {
    for (QPushButton *b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Creates a line edit on the picture and files it in m_boxes under its object name, which
// placeBoxes and texts() look up. It is bound to the column unless the column is empty. Read-only
// boxes take no focus, so they are reached only through code.
QLineEdit *TzpForm::lineBox(const QString &objectName, const QString &column, const QString &label,
                            bool readOnly) {
    auto *e = new QLineEdit(m_picture);
    e->setObjectName(objectName);
    e->setAccessibleName(label);
    e->setReadOnly(readOnly);
    if (readOnly)
        e->setFocusPolicy(Qt::NoFocus);
    if (!column.isEmpty()) {
        // Typing into an empty register starts a cheque rather than dropping the text; this
        // runs before the link writes what was typed.
        connect(e, &QLineEdit::textEdited, this, [this, e](const QString &typed) {
            if (!m_register->isEmpty())
                return;
            guarded([this] { m_register->add(); });
            // The typed text is written back after add(), so the box shows what was typed when the
            // link stores it.
            e->setText(typed);
        });
        FieldLink::bind(e, m_register->rows(), column);
    }
    m_boxes.insert(objectName, e);
    return e;
}

void TzpForm::buildBoxes() {
    // In the order Enter walks them: the cheque first, then the counterfoil.
    QLineEdit *bank =
        lineBox(QStringLiteral("yxmc"), QStringLiteral("银行名称"), QStringLiteral("银行名称"));
    // Not bound to a column: its changes reach the register only through setDate, in the handlers
    // below.
    m_date = new QDateEdit(QDate::currentDate(), m_picture);
    m_date->setObjectName(QStringLiteral("rq"));
    m_date->setAccessibleName(QStringLiteral("出票日期"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_boxes.insert(QStringLiteral("rq"), m_date);
    // The three capital date boxes are read-only; setDate fills their columns.
    lineBox(QStringLiteral("yyd"), QStringLiteral("日期年大"), QStringLiteral("出票日期年"), true);
    lineBox(QStringLiteral("mmd"), QStringLiteral("日期月大"), QStringLiteral("出票日期月"), true);
    lineBox(QStringLiteral("ddd"), QStringLiteral("日期日大"), QStringLiteral("出票日期日"), true);
    QLineEdit *payingBank =
        lineBox(QStringLiteral("fkh"), QStringLiteral("付款行名称"), QStringLiteral("付款行名称"));
    QLineEdit *payee =
        lineBox(QStringLiteral("skr"), QStringLiteral("收款人"), QStringLiteral("收款人"));
    QLineEdit *account = lineBox(QStringLiteral("cprzh"), QStringLiteral("出票人帐号"),
                                 QStringLiteral("出票人账号"));
    // Read-only; setAmount fills 金额大写, and currencyChosen also sets this box directly.
    lineBox(QStringLiteral("jedx"), QStringLiteral("金额大写"), QStringLiteral("人民币（大写）"),
            true);
    // Not bound to a column: its amount is written through setAmount when edited and again when it
    // loses focus.
    m_amount = new CurrencyCellBox(11, m_picture);
    m_amount->setObjectName(QStringLiteral("jexx"));
    m_amount->setAccessibleName(QStringLiteral("金额"));
    m_boxes.insert(QStringLiteral("jexx"), m_amount);
    m_currency = new QComboBox(m_picture);
    m_currency->setObjectName(QStringLiteral("bb"));
    m_currency->setAccessibleName(QStringLiteral("币别"));
    m_currency->addItems({QStringLiteral("人民币"), QStringLiteral("美元"), QStringLiteral("港币"),
                          QStringLiteral("欧元")});
    FieldLink::bind(m_currency, m_register->rows(), QStringLiteral("币别"));
    m_boxes.insert(QStringLiteral("bb"), m_currency);
    QLineEdit *purpose =
        lineBox(QStringLiteral("yt"), QStringLiteral("用途"), QStringLiteral("用途"));
    // No column, so the code is never stored in the register; it is only printed, and addCheque
    // clears it.
    m_code = lineBox(QStringLiteral("mm"), QString(), QStringLiteral("密码"));
    QLineEdit *stubBank =
        lineBox(QStringLiteral("cgyx"), QStringLiteral("存根银行"), QStringLiteral("存根银行"));
    QLineEdit *x1 =
        lineBox(QStringLiteral("fjxx1"), QStringLiteral("附加信息1"), QStringLiteral("附加信息1"));
    QLineEdit *x2 =
        lineBox(QStringLiteral("fjxx2"), QStringLiteral("附加信息2"), QStringLiteral("附加信息2"));
    QLineEdit *x3 =
        lineBox(QStringLiteral("fjxx3"), QStringLiteral("附加信息3"), QStringLiteral("附加信息3"));
    lineBox(QStringLiteral("yyx"), QStringLiteral("日期年小"), QStringLiteral("存根出票日期年"),
            true);
    lineBox(QStringLiteral("mmx"), QStringLiteral("日期月小"), QStringLiteral("存根出票日期月"),
            true);
    lineBox(QStringLiteral("ddx"), QStringLiteral("日期日小"), QStringLiteral("存根出票日期日"),
            true);
    // Bound to the same 收款人 column as skr, so the two boxes show one value; cyt shares 用途 with yt
    // in the same way.
    QLineEdit *stubPayee =
        lineBox(QStringLiteral("cskr"), QStringLiteral("收款人"), QStringLiteral("存根收款人"));
    // No column; the form sets it from the amount whenever the amount changes or a row is shown.
    m_stubAmount = lineBox(QStringLiteral("cje"), QString(), QStringLiteral("存根金额"), true);
    QLineEdit *stubPurpose =
        lineBox(QStringLiteral("cyt"), QStringLiteral("用途"), QStringLiteral("存根用途"));
    QLineEdit *manager =
        lineBox(QStringLiteral("zg"), QStringLiteral("单位主管"), QStringLiteral("单位主管"));
    QLineEdit *accountant =
        lineBox(QStringLiteral("hj"), QStringLiteral("会计"), QStringLiteral("会计"));
    bank->setAlignment(Qt::AlignRight);
    stubBank->setAlignment(Qt::AlignCenter);
    for (const char *centred : {"yyd", "mmd", "ddd", "yyx", "mmx", "ddx"})
        static_cast<QLineEdit *>(m_boxes.value(QString::fromLatin1(centred)))
            ->setAlignment(Qt::AlignCenter);

    // Read-only boxes are left out, so Tab and Enter both skip them; eventFilter wraps round from
    // accountant back to bank.
    m_enterOrder = {bank,       m_date,    payingBank,  payee,    account,   m_amount,
                    m_currency, purpose,   m_code,      stubBank, x1,        x2,
                    x3,         stubPayee, stubPurpose, manager,  accountant};
    for (int i = 0; i + 1 < m_enterOrder.size(); ++i)
        setTabOrder(m_enterOrder[i], m_enterOrder[i + 1]);
    for (QWidget *w : m_enterOrder)
        w->installEventFilter(this);

    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        // While showCurrentRow sets the picker from the row, m_showing blocks this; otherwise
        // setDate would put the displayed row into editing.
        if (!m_showing)
            guarded([&] { m_register->setDate(d); });
    });
    // Leaving the picker with a date the cheque does not carry yet (today's, on a new cheque)
    // fills the cheque's date as choosing it would.
    connect(m_date, &QDateEdit::editingFinished, this, [this] {
        const QDate d = m_date->date();
        DataSet &rows = m_register->rows();
        // The year is compared as text and the month and day as numbers, since they are stored
        // zero-padded ("03" against 3). A new cheque's empty 日期年小 differs from any year, so
        // leaving the picker writes the shown date.
        if (rows.currentRow() >= 0 &&
            rows.text(QStringLiteral("日期年小")) != QString::number(d.year()))
            guarded([&] { m_register->setDate(d); });
        else if (rows.currentRow() >= 0 &&
                 (rows.text(QStringLiteral("日期月小")).toInt() != d.month() ||
                  rows.text(QStringLiteral("日期日小")).toInt() != d.day()))
            guarded([&] { m_register->setDate(d); });
    });
    // textEdited fires only for typing, not for setAmount in showCurrentRow, so showing a row does
    // not write it back. The counterfoil here shows the bare figure without a symbol.
    connect(m_amount, &QLineEdit::textEdited, this, [this] {
        guarded([this] { m_register->setAmount(m_amount->amount()); });
        m_stubAmount->setText(m_amount->amount() ? QString::number(*m_amount->amount(), 'f', 2)
                                                 : QString());
    });
    // textActivated fires only when the user picks an item, not when the binding changes the
    // combo.
    connect(m_currency, &QComboBox::textActivated, this, [this] { currencyChosen(); });
}

void TzpForm::placeBoxes() {
    auto *picture = static_cast<ChequePicture *>(m_picture);
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        const QRectF r = picture->fieldRect(it.key());
        // A box whose field the picture lacks keeps its default geometry.
        if (r.isValid())
            it.value()->setGeometry(r.toAlignedRect());
    }
}

void TzpForm::buildGrid() {
    auto col = [](const char *field, int width) {
        GridColumn c;
        c.field = QString::fromUtf8(field);
        c.width = width;
        return c;
    };
    QList<GridColumn> cols = {col("银行名称", 100),  col("日期年大", 70),    col("日期月大", 40),
                              col("日期日大", 40),   col("付款行名称", 100), col("出票人帐号", 100),
                              col("金额大写", 100),  col("金额小写", 100),   col("存根银行", 100),
                              col("附加信息1", 100), col("附加信息2", 100),  col("附加信息3", 100),
                              col("日期年小", 70),   col("日期月小", 40),    col("日期日小", 40),
                              col("收款人", 120),    col("用途", 100),       col("单位主管", 100),
                              col("会计", 100),      col("币别", 100)};
    // Indexes 6 and 7 are 金额大写 and 金额小写: a 合计 label sits under the capitals and the sum of the
    // figures under the figures. Reordering the list would move these footers.
    cols[6].footer = GridColumn::Footer::Text;
    cols[6].footerText = QStringLiteral("合计：");
    cols[7].footer = GridColumn::Footer::Sum;
    cols[7].format = QStringLiteral("0.00");
    m_grid->setColumns(cols);
    // Editing happens only in the boxes; the grid just shows the rows and follows the current row.
    m_grid->setReadOnly(true);
    m_grid->setDataSet(&m_register->rows());
}

ChequeTexts TzpForm::texts() const {
    auto text = [this](const char *name) {
        // The date and currency boxes are not line edits and would give ""; the amount and
        // currency are read from their own widgets below.
        auto *e = qobject_cast<QLineEdit *>(m_boxes.value(QString::fromLatin1(name)));
        return e ? e->text() : QString();
    };
    ChequeTexts t;
    t.bank = text("yxmc");
    t.yearCapitals = text("yyd");
    t.monthCapitals = text("mmd");
    t.dayCapitals = text("ddd");
    t.payingBank = text("fkh");
    t.account = text("cprzh");
    t.payee = text("skr");
    t.amountCapitals = text("jedx");
    // Taken from the widget, so an amount that is typed but not yet saved still prints.
    t.amount = m_amount->amount();
    t.currency = m_currency->currentText();
    t.purpose = text("yt");
    t.code = text("mm");
    t.stubBank = text("cgyx");
    t.extra1 = text("fjxx1");
    t.extra2 = text("fjxx2");
    t.extra3 = text("fjxx3");
    t.year = text("yyx");
    t.month = text("mmx");
    t.day = text("ddx");
    t.manager = text("zg");
    t.accountant = text("hj");
    return t;
}

void TzpForm::showCurrentRow() {
    m_showing = true;
    DataSet &rows = m_register->rows();
    const std::optional<double> amount = m_register->amount();
    m_amount->setAmount(amount);
    // Falls back to "￥" when the row's currency has no symbol, for example on an empty register.
    m_amount->setSymbol(ChequePrint::currencySymbol(rows.text(QStringLiteral("币别"))).isEmpty()
                            ? QStringLiteral("￥")
                            : ChequePrint::currencySymbol(rows.text(QStringLiteral("币别"))));
    m_stubAmount->setText(amount ? QString::number(*amount, 'f', 2) : QString());
    // Empty or non-numeric columns turn into 0, and QDate(0,0,0) is invalid, so the picker then
    // shows today.
    const QDate d(rows.text(QStringLiteral("日期年小")).toInt(),
                  rows.text(QStringLiteral("日期月小")).toInt(),
                  rows.text(QStringLiteral("日期日小")).toInt());
    m_date->setDate(d.isValid() ? d : QDate::currentDate());
    m_showing = false;
}

// Runs when the amount box loses focus, and from saveCheque. It commits the typed amount and
// reapplies the currency so that the symbol and the capitals match.
void TzpForm::amountLeft() {
    guarded([this] {
        m_register->edit();
        m_register->setAmount(m_amount->amount());
        currencyChosen();
        // The counterfoil figure is refreshed here only when no currency is chosen.
        if (m_currency->currentIndex() < 0 || m_currency->currentText().isEmpty()) {
            const std::optional<double> a = m_amount->amount();
            m_stubAmount->setText(a ? QString::number(*a, 'f', 2) : QString());
        }
    });
}

void TzpForm::currencyChosen() {
    // Choosing a currency on an empty register starts a cheque with that currency, replacing the
    // 人民币 that add() sets. The choice is read before add() runs.
    if (m_register->isEmpty()) {
        const QString chosen = m_currency->currentText();
        guarded([&] {
            m_register->add();
            m_register->rows().setValue(QStringLiteral("币别"), chosen);
        });
    }
    const QString symbol = ChequePrint::currencySymbol(m_currency->currentText());
    // A currency without a symbol keeps the symbol already shown.
    if (!symbol.isEmpty())
        m_amount->setSymbol(symbol);
    // Rewrites the amount so its capitals are recomputed, and sets jedx directly so the box shows
    // them at once.
    if (const std::optional<double> a = m_amount->amount()) {
        auto *capitals = static_cast<QLineEdit *>(m_boxes.value(QStringLiteral("jedx")));
        guarded([&] {
            m_register->setAmount(a);
            capitals->setText(AmountToCapitals(*a));
        });
    }
}

void TzpForm::showPrintMenu() {
    m_printMenu->popup(QCursor::pos());
}

void TzpForm::runLayout(const ChequeLayout &layout) {
    m_layout = layout.layout;
    ReportEngine engine(m_store.folder());
    engine.Load(layout.templateFile);
    // The texts come from the boxes, not the stored row, so unsaved edits print too.
    ChequePrint::fill(engine, texts(), m_layout);
    if (layout.design)
        engine.Design(this);
    else
        engine.Preview(this);
}

void TzpForm::addCheque() {
    guarded([this] {
        m_register->add();
        m_code->clear();
    });
    // Focus moves to the first box even when add() failed and guarded showed an error.
    m_boxes.value(QStringLiteral("yxmc"))->setFocus();
}

void TzpForm::editCheque() {
    guarded([this] { m_register->edit(); });
}

void TzpForm::saveCheque() {
    // The amount box has not lost focus yet, so its typed amount is committed before saving.
    if (m_amount->hasFocus())
        amountLeft();
    if (guarded([this] { m_register->save(); }))
        Dialogs::instance().warn(QStringLiteral("资料已经保存"));
}

void TzpForm::deleteCheque() {
    // Nothing to delete: no row and no pending new cheque.
    if (m_register->isEmpty())
        return;
    if (!Dialogs::instance().ask(QStringLiteral("您是否确定要删除这笔支票记录吗?")))
        return;
    guarded([this] { m_register->remove(); });
}

void TzpForm::reject() {
    // Escape also ends up here. If the save fails, the window stays open with the edit still
    // pending.
    if (m_register->rows().isEditing()) {
        if (Dialogs::instance().ask(QStringLiteral("您修改了这笔记录,要保存吗?"))) {
            if (!guarded([this] { m_register->save(); }))
                return;
        } else {
            m_register->rows().cancel();
        }
    }
    QDialog::reject();
}

void TzpForm::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // The register is read again on every show, and then the unbound widgets are refreshed from
    // the current row.
    guarded([this] { m_register->open(); });
    showCurrentRow();
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

bool TzpForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            k->modifiers() == Qt::NoModifier) {
            // Only the widgets in m_enterOrder have this filter, but the index check also covers
            // any other watched object.
            const qsizetype i = m_enterOrder.indexOf(static_cast<QWidget *>(watched));
            if (i >= 0) {
                // Enter moves focus to the next box, wrapping from the last back to the first; the
                // event is consumed.
                m_enterOrder[(i + 1) % m_enterOrder.size()]->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_amount) {
        // The focus-out event is still passed on below, so the amount box handles it as usual.
        amountLeft();
    }
    return QDialog::eventFilter(watched, event);
}

// Returns true only when f finishes. DbError and AmountTextError are shown in dialogs and return
// false; any other exception propagates to the caller.
bool TzpForm::guarded(const std::function<void()> &f) {
    try {
        f();
        return true;
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
    } catch (const AmountTextError &e) {
        Dialogs::instance().warn(e.message());
    }
    return false;
}

} // namespace zentavo
