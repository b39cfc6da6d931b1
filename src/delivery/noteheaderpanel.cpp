/*
 * Builds the header panel of the issue page: a grid of labelled line edits, most of them bound to
 * a column of the current customer row in a DataSet. Typing goes through boxEdited into the row
 * with setValue. Focus entering a box opens an edit with edit(), and leaving a box or closing its
 * drop-down writes it with post() through saveCustomer. Changes of the row come back through
 * showRow, which m_showing keeps from running while the panel itself is writing. Enter walks the
 * boxes in kChain order and ends at the entry box, and header() reads the boxes back.
 */
#include "delivery/noteheaderpanel.h"

#include "core/errorboundary.h"
#include "widgets/columninput.h"
#include "core/maindata.h"
#include "core/amounttext.h"
#include "core/dialogs.h"
#include "data/dataset.h"

#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace zentavo {

namespace {

// The one bound column that is shown as a number and only written when it parses; it is compared
// against column names throughout.
const QString kPrepaid = QStringLiteral("预存金额");

// Empty strings mean "none": an empty column gives a plain box that is not bound, and a non-empty
// list adds a drop-down button whose menu lists m_values(list), at least listWidth wide.
struct Field {
    const char *label;
    const char *objectName;
    const char *column; // empty: not bound
    const char *list;   // drop-down of past values, if any
    const char *button;
    int listWidth;
};

// In the order of the panel, three to a row.
const Field kFields[] = {
    {"送货单号：", "shdno", "", "", "", 0},
    {"客户编号：", "khno", "客户编号", "", "", 0},
    {"送货日期：", "kpdate", "", "", "", 0},
    {"发货方式：", "fhedit", "发货方式", "sfhqry", "fhbtn", 100},
    {"客户名称：", "custname", "客户名称", "", "", 0},
    {"送货车牌：", "shcp", "送货车牌", "cpqry", "cpbtn", 100},
    {"收款方式：", "skfs", "收款方式", "sskqry", "skbtn", 94},
    {"客户地址：", "shdz", "送货地址", "", "", 0},
    {"开单人员：", "kdr", "开单人员", "skdqry", "kdbtn", 94},
    {"业务员：", "ywy", "业务员", "sywqry", "ywbtn", 94},
    {"联系电话：", "lxdh", "联系电话", "", "", 0},
    {"备  注：", "bz", "备注", "", "", 0},
    {"预存金额：", "ycje", "预存金额", "", "", 0},
};

// Enter moves along the header in this order, then to the product entry box.
const char *const kChain[] = {"shdno", "khno", "custname", "shdz", "lxdh", "kpdate",
                              "shcp",  "kdr",  "fhedit",   "skfs", "ywy",  "bz"};

// Shows up to 15 significant digits, so a stored 0.1+0.2 reads "0.3" and not with trailing noise;
// a null or invalid value shows an empty box.
QString numberText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    return QString::number(v.toDouble(), 'g', 15);
}

} // namespace

// The lambda keeps a reference to data, so data must outlive the panel.
NoteHeaderPanel::NoteHeaderPanel(MainData &data, QWidget *parent)
    : NoteHeaderPanel(*data.sele_qry, [&data](const QString &n) { return data.values(n); },
                      parent)
{
}

NoteHeaderPanel::NoteHeaderPanel(DataSet &customer,
                                 std::function<QStringList(const QString &)> values,
                                 QWidget *parent)
    : QWidget(parent), m_customer(customer), m_values(std::move(values))
{
    setObjectName(QStringLiteral("titlepan"));
    setAccessibleName(QStringLiteral("送货单表头"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);

    QHash<QString, QWidget *> byName;
    int i = 0;
    // Row i/3 and column (i%3)*2 place the label in an even column and the box in the odd column
    // after it; for example i=6 (收款方式) lands in row 2, columns 0 and 1.
    for (const Field &f : kFields) {
        const QString label = QString::fromUtf8(f.label);
        const QString name = QString::fromUtf8(f.objectName);
        const QString column = QString::fromUtf8(f.column);
        auto *lab = new QLabel(label);
        QLineEdit *box = column.isEmpty() ? new QLineEdit : addBound(column, name);
        box->setObjectName(name);
        box->setAccessibleName(label);
        lab->setBuddy(box);
        auto *cell = new QHBoxLayout;
        cell->setSpacing(0);
        cell->addWidget(box, 1);
        if (*f.list)
            cell->addWidget(addDropDown(box, QString::fromUtf8(f.list),
                                        QString::fromUtf8(f.button), f.listWidth));
        // The picker writes DateText of the chosen date into the text box; m_kpdate is assigned
        // below, before any date can change.
        if (name == QStringLiteral("kpdate")) {
            m_kp = new QDateEdit(QDate::currentDate());
            m_kp->setObjectName(QStringLiteral("kp"));
            m_kp->setAccessibleName(QStringLiteral("送货日期选择"));
            m_kp->setCalendarPopup(true);
            cell->addWidget(m_kp);
            connect(m_kp, &QDateEdit::dateChanged, this,
                    [this](const QDate &d) { m_kpdate->setText(DateText(d)); });
        }
        if (name == QStringLiteral("shdno"))
            m_shdno = box;
        if (name == QStringLiteral("kpdate"))
            m_kpdate = box;
        if (column == kPrepaid) {
            QFont font(QStringLiteral("Verdana"));
            font.setPixelSize(20);
            box->setFont(font);
        }
        // Every box, bound or not, is filtered so that Enter can chain and focus changes can save.
        box->installEventFilter(this);
        byName.insert(name, box);
        const int row = i / 3, col = (i % 3) * 2;
        grid->addWidget(lab, row, col, Qt::AlignRight);
        grid->addLayout(cell, row, col + 1);
        ++i;
    }
    // The number goes into 送货单号 of the note and its lines: a code, typed without the
    // input method.
    columninput::fit(m_shdno, QStringLiteral("shd"), QStringLiteral("送货单号"));
    // kChain order differs from the layout order, and 预存金额 is not in it.
    for (const char *n : kChain)
        m_chain << byName.value(QString::fromUtf8(n));

    // A new or reset row redraws every box, while a changed field redraws with otherRow false, so
    // that a box being typed into keeps its text.
    connect(&m_customer, &DataSet::currentRowChanged, this, [this] { showRow(true); });
    connect(&m_customer, &DataSet::rowsReset, this, [this] { showRow(true); });
    connect(&m_customer, &DataSet::fieldChanged, this, [this] { showRow(false); });
    showRow(true);
}

// The textEdited signal comes only from typing, never from setText, so showRow filling a box does
// not write back into the row.
QLineEdit *NoteHeaderPanel::addBound(const QString &column, const QString &objectName)
{
    Q_UNUSED(objectName);
    auto *box = new QLineEdit;
    columninput::fit(box, QStringLiteral("cust"), column);
    m_boxes.insert(column, box);
    m_columns.insert(box, column);
    connect(box, &QLineEdit::textEdited, this,
            [this, box](const QString &t) { boxEdited(box, t); });
    return box;
}

QToolButton *NoteHeaderPanel::addDropDown(QLineEdit *box, const QString &list,
                                          const QString &objectName, int width)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setAccessibleName(box->accessibleName() + QStringLiteral("下拉"));
    button->setArrowType(Qt::DownArrow);
    button->setFixedWidth(16);
    auto *menu = new QMenu(button);
    menu->setObjectName(objectName + QStringLiteral("_list"));
    menu->setMinimumWidth(width);
    // The list is read when it opens, so that values of notes stored meanwhile are there;
    // it opens under the button, its right edge on the button's.
    connect(button, &QToolButton::clicked, this, [this, button, menu, list, box] {
        // Opens the edit before the menu shows, so that a chosen value writes into a row that is
        // being edited.
        m_customer.edit();
        menu->clear();
        for (const QString &v : m_values(list)) {
            menu->addAction(v, this, [this, box, v] {
                box->setText(v);
                boxEdited(box, v);
                // The menu may have closed before the choice arrives.
                if (!box->hasFocus())
                    saveCustomer();
            });
        }
        // x is the button width less the menu width, so the right edges line up: a 16-wide button
        // with a 100-wide menu gives x = -84, just below the button.
        const QPoint at(button->width() - menu->sizeHint().width(), button->height());
        menu->popup(button->mapToGlobal(at));
    });
    connect(menu, &QMenu::aboutToHide, this, [this, box] {
        // Leaving the drop-down saves like leaving the box, unless the box has the focus.
        if (!box->hasFocus())
            saveCustomer();
    });
    return button;
}

void NoteHeaderPanel::showRow(bool otherRow)
{
    // boxEdited sets m_showing around its setValue, so the fieldChanged echo of the panel's own
    // write is ignored here.
    if (m_showing)
        return;
    m_showing = true;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        // With no current row, every bound box is emptied.
        if (m_customer.currentRow() < 0) {
            it.value()->clear();
            continue;
        }
        const QString text = it.key() == kPrepaid ? numberText(m_customer.value(it.key()))
                                                  : m_customer.text(it.key());
        if (!otherRow) {
            // The box being typed into keeps its own text (a number may be half typed), and
            // a 预存金额 that is not a number stays visible, so issuing can refuse it.
            if (it.value()->hasFocus() && m_customer.isEditing())
                continue;
            if (it.key() == kPrepaid && !NoteStore::parsePrepaid(it.value()->text()).error
                                             .isEmpty())
                continue;
        }
        // Skipping identical text avoids setText resetting the cursor and the undo history of a
        // box that has not changed.
        if (it.value()->text() != text)
            it.value()->setText(text);
    }
    m_showing = false;
}

void NoteHeaderPanel::boxEdited(QLineEdit *box, const QString &text)
{
    const QString column = m_columns.value(box);
    if (column.isEmpty() || m_customer.currentRow() < 0)
        return;
    // Guards showRow against the fieldChanged signal that this write raises.
    m_showing = true;
    if (column == kPrepaid) {
        // Only a number reaches the row; issuing refuses a box that holds anything else.
        const NoteStore::Prepaid p = NoteStore::parsePrepaid(text);
        // A parse with no error but no value stores null.
        if (p.error.isEmpty())
            m_customer.setValue(column, p.value ? QVariant(*p.value) : QVariant());
    } else {
        m_customer.setValue(column, text);
    }
    m_showing = false;
}

bool NoteHeaderPanel::saveCustomer()
{
    if (!m_customer.isEditing())
        return true;
    // guarded returns false when post fails, so the caller can keep the focus where it is.
    return guarded([this] { m_customer.post(); });
}

void NoteHeaderPanel::focusNext(QWidget *from)
{
    const int i = m_chain.indexOf(from);
    if (i < 0)
        return;
    // From the last link (备注) the focus goes to the entry box if one is set; entryRequested is
    // emitted either way.
    if (i + 1 < m_chain.size()) {
        m_chain[i + 1]->setFocus(Qt::TabFocusReason);
        return;
    }
    if (m_entry)
        m_entry->setFocus(Qt::TabFocusReason);
    emit entryRequested();
}

bool NoteHeaderPanel::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (!box)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNext(box);
            // Enter is consumed only for boxes in the chain; in 预存金额 focusNext does nothing and
            // the key passes on.
            return m_chain.contains(box);
        }
        break;
    }
    case QEvent::FocusIn:
        // The 预存金额 box does not open an edit on focus.
        if (m_columns.contains(box) && m_columns.value(box) != kPrepaid)
            m_customer.edit();
        break;
    case QEvent::FocusOut:
        // A drop-down of the same box keeps the edit open until it closes.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason)
            break;
        // Writes the row, then reshows it without forcing, so a 预存金额 that is not a number stays in
        // its box.
        if (m_columns.contains(box)) {
            saveCustomer();
            showRow(false);
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

NoteHeader NoteHeaderPanel::header() const
{
    NoteHeader h;
    // Every column named below is bound in kFields, so value() finds a box for each.
    const auto t = [this](const char *c) { return m_boxes.value(QString::fromUtf8(c))->text(); };
    h.number = m_shdno->text();
    h.dateText = m_kpdate->text();
    h.customerName = t("客户名称");
    h.customerNo = t("客户编号");
    h.address = t("送货地址");
    h.phone = t("联系电话");
    h.plate = t("送货车牌");
    h.issuer = t("开单人员");
    h.shipping = t("发货方式");
    h.payment = t("收款方式");
    h.salesman = t("业务员");
    h.remark = t("备注");
    h.prepaid = t("预存金额");
    return h;
}

void NoteHeaderPanel::setNumber(const QString &number) { m_shdno->setText(number); }

void NoteHeaderPanel::setDate(const QDate &date)
{
    // The explicit setText covers a date equal to the picker's current one, for which dateChanged
    // is not emitted.
    m_kp->setDate(date);
    m_kpdate->setText(DateText(date));
}

} // namespace zentavo
