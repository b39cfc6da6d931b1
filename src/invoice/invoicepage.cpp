/*
 * Builds and drives the invoice page: a strip of search box and command buttons, a read-only list
 * of invoice heads, and beside it the current invoice's head editors above the lines grid. Head
 * editors are either bound to the book's title data set through FieldLink or, when read-only,
 * filled by refreshHead. refreshHead runs whenever the current title row changes, is reset, or is
 * edited. Every book call goes through guarded, so a DbError becomes an error dialog instead of
 * escaping. Each command first calls leaveLines so a line being typed is written before it runs.
 */
#include "invoice/invoicepage.h"

#include "core/dialogs.h"
#include "data/dataset.h"
#include "invoice/invoicebook.h"
#include "widgets/boundeditors.h"
#include "widgets/datagrid.h"
#include "widgets/pageaccelerators.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace zentavo {

namespace {

// Title column names, used both for the date and paid-box bindings and for reads in refreshHead.
const QString kDate = QStringLiteral("开票日期");
const QString kPaid = QStringLiteral("是否收款");

// The title is set only when one is given; otherwise GridColumn keeps its own default.
GridColumn column(const char *field, int width, const char *title = nullptr) {
    GridColumn c;
    c.field = QString::fromUtf8(field);
    c.width = width;
    if (title)
        c.title = QString::fromUtf8(title);
    return c;
}

QLabel *caption(const QString &text) {
    auto *l = new QLabel(text);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Strips any run of trailing ASCII or full-width colons, so "名称:" becomes "名称" for accessible
// names.
QString withoutColon(QString s) {
    while (s.endsWith(QLatin1Char(':')) || s.endsWith(QStringLiteral("：")))
        s.chop(1);
    return s;
}

} // namespace

// The fill callback runs before the list opens, so the items reflect the data as it is now.
void UnitPicker::showPopup() {
    if (m_fill)
        m_fill();
    QComboBox::showPopup();
}

InvoicePage::InvoicePage(InvoiceBook &book, DataSet &buyers, DataSet &sellers, DataSet &company,
                         QWidget *parent)
    : QWidget(parent), m_book(book), m_buyers(buyers), m_sellers(sellers), m_company(company) {
    setObjectName(QStringLiteral("TabSheet3"));
    m_accelerators = new PageAccelerators(this);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(3);

    auto *strip = new QHBoxLayout;
    strip->setSpacing(4);
    strip->addWidget(new QLabel(QStringLiteral("查找:")));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("czedit"));
    m_search->setAccessibleName(QStringLiteral("查找"));
    m_search->setFixedWidth(220);
    strip->addWidget(m_search);
    // Each entry gives the button text with its Alt letter, the object name used by button() and
    // refreshHead, and the page method it runs.
    const struct {
        const char *text;
        const char *name;
        void (InvoicePage::*run)();
    } commands[] = {
        {"&A 增加", "addbtn", &InvoicePage::addInvoice},
        {"&C 复制", "copybtn", &InvoicePage::copyInvoice},
        {"&S 保存", "savebtn", &InvoicePage::saveInvoice},
        {"&D 删除", "delbtn", &InvoicePage::deleteInvoice},
    };
    for (const auto &c : commands) {
        auto *b = new QPushButton(QString::fromUtf8(c.text));
        b->setObjectName(QString::fromLatin1(c.name));
        // The accessible name drops the mnemonic marker, e.g. "&A 增加" becomes "A 增加".
        b->setAccessibleName(b->text().remove(QLatin1Char('&')));
        // Not auto-default, so Enter in an editor does not press a strip button.
        b->setAutoDefault(false);
        strip->addWidget(b);
        m_buttons.insert(b->objectName(), b);
        m_accelerators->add(b);
        connect(b, &QPushButton::clicked, this, c.run);
    }
    // The stretch stays last; addCommand inserts its buttons just before it.
    strip->addStretch(1);
    m_strip = strip;
    v->addLayout(strip);

    // Creates m_heads and m_lines, which the layout and the connections below use.
    buildGrids();
    auto *right = new QWidget;
    auto *rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->addWidget(buildHead());
    rv->addWidget(m_lines, 1);
    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(m_heads);
    split->addWidget(right);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 5);
    split->setSizes({400, 1000});
    v->addWidget(split, 1);

    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &t) { guarded([&] { m_book.search(t); }); });
    DataSet &titles = m_book.titles();
    connect(&titles, &DataSet::currentRowChanged, this, &InvoicePage::refreshHead);
    connect(&titles, &DataSet::rowsReset, this, &InvoicePage::refreshHead);
    // Edits to other rows leave the head alone.
    connect(&titles, &DataSet::rowChanged, this, [this](int row) {
        if (row == m_book.titles().currentRow())
            refreshHead();
    });
    connect(&m_book, &InvoiceBook::linesLockChanged, this, [this](bool locked) {
        m_lines->setReadOnly(locked);
        m_lines->setAllowAppend(!locked);
    });
    // Applies the current lock once, since the signal above only reports later changes.
    m_lines->setReadOnly(m_book.linesLocked());
    m_lines->setAllowAppend(!m_book.linesLocked());
    // A line being typed is written when the grid is left, as moving to another line would.
    connect(m_lines, &DataGrid::focusOut, this, [this] { guarded([&] { m_book.commitLine(); }); });
    // Sets the head to the state of the current title row before any signal arrives.
    refreshHead();
}

// The editor is registered under its column either way; read-only ones are left unbound because
// refreshHead writes their text itself.
QLineEdit *InvoicePage::addEdit(const QString &column, const char *name, bool readOnly) {
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    m_edits.insert(column, e);
    if (!readOnly)
        FieldLink::bind(e, m_book.titles(), column);
    return e;
}

QWidget *InvoicePage::buildHead() {
    auto *head = new QWidget;
    auto *g = new QGridLayout(head);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(2);
    // Puts the caption in column col and the widget in col+1, and derives the widget's accessible
    // name from the caption.
    const auto labelled = [](QGridLayout *grid, int row, int col, const QString &label, QWidget *w,
                             int span = 1) {
        grid->addWidget(caption(label), row, col);
        grid->addWidget(w, row, col + 1, 1, span);
        w->setAccessibleName(withoutColon(label));
    };

    labelled(g, 0, 0, QStringLiteral("发票号码:"), addEdit(QStringLiteral("发票号码"), "fphm"));
    m_date = new QDateEdit;
    m_date->setObjectName(QStringLiteral("kprq"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    labelled(g, 0, 2, QStringLiteral("开票日期:"), m_date);
    // m_refreshing keeps refreshHead's own setDate from being written back as an edit, and with no
    // invoice there is no row to write to.
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (!m_refreshing && m_book.hasInvoice())
            m_book.titles().setValue(kDate, d);
    });
    m_paid = new QCheckBox(QStringLiteral("已收款"));
    m_paid->setObjectName(QStringLiteral("sfsk"));
    m_paid->setAccessibleName(QStringLiteral("已收款"));
    FieldLink::bind(m_paid, m_book.titles(), kPaid);
    g->addWidget(m_paid, 0, 4);

    // Buyer and seller blocks, each with its picker; the buyer's also opens the buyer window.
    const auto party = [this](const QString &title, const char *prefix, const char *names[4],
                              UnitPicker **picker) {
        auto *box = new QGroupBox(title);
        box->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("box"));
        auto *pg = new QGridLayout(box);
        pg->setContentsMargins(4, 2, 4, 2);
        pg->setVerticalSpacing(2);
        // The first two characters of the title prefix the column names, e.g. "购货单位" gives
        // "购货单位名称".
        const QString side = title.left(2); // 购货 / 销货
        const QString columns[4] = {
            side + QStringLiteral("单位名称"), side + QStringLiteral("纳税人识别号"),
            side + QStringLiteral("单位地址"), side + QStringLiteral("单位银行")};
        const QString labels[4] = {QStringLiteral("名称:"), QStringLiteral("纳税人识别号:"),
                                   QStringLiteral("地址、电话:"), QStringLiteral("开户行及账号:")};
        for (int i = 0; i < 4; ++i) {
            QLineEdit *e = addEdit(columns[i], names[i]);
            pg->addWidget(caption(labels[i]), i, 0);
            pg->addWidget(e, i, 1);
            // The accessible name joins box title and caption, e.g. "购货单位" + "名称".
            e->setAccessibleName(title + withoutColon(labels[i]));
        }
        *picker = new UnitPicker(box);
        (*picker)->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("xz"));
        (*picker)->setAccessibleName(title + QStringLiteral("选择"));
        (*picker)->setFixedWidth(24);
        (*picker)->setMaxVisibleItems(20);
        // The picker sits beside the name field; the buyer box adds its window button one row
        // below it.
        pg->addWidget(*picker, 0, 2);
        return std::pair{box, pg};
    };
    const char *buyerNames[4] = {"gfmc", "gfsh", "gfdz", "gfyh"};
    const char *sellerNames[4] = {"xfmc", "xfsh", "xfdz", "xfyh"};
    auto [buyerBox, buyerGrid] =
        party(QStringLiteral("购货单位"), "gf", buyerNames, &m_buyerPicker);
    auto *buyerWindow = new QPushButton(QStringLiteral("..."));
    buyerWindow->setObjectName(QStringLiteral("gfdwbtn"));
    buyerWindow->setAccessibleName(QStringLiteral("购货单位资料"));
    buyerWindow->setToolTip(QStringLiteral("购货单位资料"));
    buyerWindow->setFixedWidth(28);
    buyerWindow->setAutoDefault(false);
    buyerGrid->addWidget(buyerWindow, 1, 2);
    // Lines are left first so a line being typed is written before the buyer window opens.
    connect(buyerWindow, &QPushButton::clicked, this, [this] {
        leaveLines();
        if (m_openBuyers)
            m_openBuyers();
    });
    auto [sellerBox, sellerGrid] =
        party(QStringLiteral("销货单位"), "xf", sellerNames, &m_sellerPicker);
    Q_UNUSED(sellerGrid);
    m_buyerPicker->setFill([this] { fillBuyers(); });
    m_sellerPicker->setFill([this] { fillSellers(); });
    connect(m_buyerPicker, &QComboBox::activated, this, [this](int i) {
        // Picker index i is the unit at index i of the list, because both are filled in the same
        // order.
        if (i >= 0 && i < m_buyerUnits.size())
            m_book.setBuyer(m_buyerUnits[i]);
    });
    connect(m_sellerPicker, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < m_sellerUnits.size())
            m_book.setSeller(m_sellerUnits[i]);
    });

    auto *cipher = new QGroupBox(QStringLiteral("密码区"));
    cipher->setObjectName(QStringLiteral("mmbox"));
    auto *cv = new QVBoxLayout(cipher);
    cv->setContentsMargins(4, 2, 4, 2);
    cv->setSpacing(1);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    for (int i = 1; i <= 5; ++i) {
        // Object names are set just below, so the empty name is replaced. Being read-only, these
        // edits are filled by refreshHead.
        QLineEdit *e = addEdit(QStringLiteral("密码%1").arg(i), "", true);
        e->setObjectName(QStringLiteral("mm%1").arg(i));
        e->setAccessibleName(QStringLiteral("密码%1").arg(i));
        e->setFont(mono);
        // Click focus only, so Tab skips the cipher lines.
        e->setFocusPolicy(Qt::ClickFocus);
        cv->addWidget(e);
    }
    g->addWidget(buyerBox, 1, 0, 1, 4);
    g->addWidget(cipher, 1, 4, 1, 2);
    g->addWidget(sellerBox, 2, 0, 1, 4);

    auto *rest = new QGridLayout;
    labelled(rest, 0, 0, QStringLiteral("收款人:"), addEdit(QStringLiteral("收款人"), "skr"));
    labelled(rest, 1, 0, QStringLiteral("备注:"), addEdit(QStringLiteral("备注"), "bz"));
    QLineEdit *total = addEdit(QStringLiteral("小写金额"), "xxje", true);
    QLineEdit *capitals = addEdit(QStringLiteral("大写金额"), "dxje", true);
    total->setAlignment(Qt::AlignRight);
    labelled(rest, 2, 0, QStringLiteral("小写金额:"), total);
    labelled(rest, 3, 0, QStringLiteral("大写金额:"), capitals);
    g->addLayout(rest, 2, 4, 1, 2);
    // Columns 1, 3 and 5 hold the editors and share any extra width.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    return head;
}

void InvoicePage::buildGrids() {
    m_heads = new DataGrid;
    m_heads->setObjectName(QStringLiteral("fpgrid"));
    QList<GridColumn> heads = {column("发票号码", 90), column("开票日期", 86),
                               column("购货单位名称", 150), column("小写金额", 90),
                               column("是否收款", 60)};
    heads[3].format = QStringLiteral("##,###,###,###.00");
    heads[4].editor = GridColumn::Editor::CheckBox;
    m_heads->setColumns(heads);
    // The heads list only selects an invoice; editing happens in the head and the lines grid.
    m_heads->setReadOnly(true);
    m_heads->setDataSet(&m_book.titles());

    m_lines = new DataGrid;
    m_lines->setObjectName(QStringLiteral("mxgrid"));
    m_lines->setToolTip(QStringLiteral("在最后一行按↓键增加一行"));
    QList<GridColumn> lines = {column("货物应税名称", 180),
                               column("规格型号", 90),
                               column("单位", 50),
                               column("数量", 70),
                               column("其它4", 100, "含税单价"),
                               column("单价", 110),
                               column("金额", 100),
                               column("税率", 50),
                               column("税额", 90)};
    for (GridColumn &c : lines) {
        if (c.field == QStringLiteral("单价"))
            c.format = QStringLiteral("##,###,###.#########");
        if (c.field == QStringLiteral("金额") || c.field == QStringLiteral("税额"))
            c.format = QStringLiteral("##,###,###,###.##");
        // Quantity, amount and tax get a column-sum footer.
        if (c.field == QStringLiteral("数量") || c.field == QStringLiteral("金额") ||
            c.field == QStringLiteral("税额"))
            c.footer = GridColumn::Footer::Sum;
    }
    m_lines->setColumns(lines);
    m_lines->setEditorEnterLeavesGrid(false);
    m_lines->setDataSet(&m_book.lines());
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mxmenu"));
    menu->addAction(QStringLiteral("增加"), this, &InvoicePage::addLine);
    menu->addAction(QStringLiteral("删除"), this, &InvoicePage::deleteLine);
    m_lines->setContextMenu(menu);
    m_lines->setKeyFilter([this](QKeyEvent *e) {
        // Only Ctrl on its own counts; other keys and combinations return false and go to the grid
        // as usual.
        if (e->modifiers() != Qt::ControlModifier)
            return false;
        if (e->key() == Qt::Key_Insert)
            addLine();
        else if (e->key() == Qt::Key_Delete)
            deleteLine();
        else
            return false;
        return true;
    });
}

void InvoicePage::addLine() {
    if (m_book.linesLocked())
        return;
    // The grid gets focus only when the append succeeded.
    if (guarded([this] { m_book.lines().append(); }))
        m_lines->setFocus();
}

void InvoicePage::deleteLine() {
    DataSet &lines = m_book.lines();
    // With no current line there is nothing to delete.
    if (m_book.linesLocked() || lines.currentRow() < 0)
        return;
    if (Dialogs::instance().ask(QStringLiteral("您是否真的要删除这笔记录吗?")))
        guarded([&lines] { lines.remove(); });
}

QPushButton *InvoicePage::button(const QString &objectName) const {
    // Yields null for a name that was never registered.
    return m_buttons.value(objectName);
}

void InvoicePage::addCommand(QPushButton *b) {
    // count()-1 is the trailing stretch, so each new button goes after the existing ones.
    m_strip->insertWidget(m_strip->count() - 1, b);
    m_buttons.insert(b->objectName(), b);
    m_accelerators->add(b);
    // A line being typed is written before the command runs, as the strip's own do.
    connect(b, &QPushButton::pressed, this, &InvoicePage::leaveLines);
}

void InvoicePage::fillBuyers() {
    // Both lists are cleared together to keep picker indices aligned with units.
    m_buyerUnits.clear();
    m_buyerPicker->clear();
    guarded([this] {
        // Opened only once; if opening fails the error is shown and the loop below sees the rows
        // the data set reports.
        if (!m_buyers.isOpen())
            m_buyers.open();
    });
    for (int i = 0; i < m_buyers.rowCount(); ++i)
        m_buyerUnits << TradeUnits::unitAt(m_buyers, i);
    for (const TradeUnit &u : m_buyerUnits)
        m_buyerPicker->addItem(u.name);
    // No item is shown as current, so the closed picker stays blank.
    m_buyerPicker->setCurrentIndex(-1);
}

void InvoicePage::fillSellers() {
    m_sellerUnits.clear();
    m_sellerPicker->clear();
    guarded([this] {
        // Seller units are re-read every time, while the company row is opened only once.
        m_sellers.isOpen() ? m_sellers.reopen() : m_sellers.open();
        if (!m_company.isOpen())
            m_company.open();
    });
    // The company itself first, then the seller units.
    if (m_company.currentRow() >= 0)
        m_sellerUnits << TradeUnits::companyAsSeller(m_company);
    for (int i = 0; i < m_sellers.rowCount(); ++i)
        m_sellerUnits << TradeUnits::unitAt(m_sellers, i);
    for (const TradeUnit &u : m_sellerUnits)
        m_sellerPicker->addItem(u.name);
    m_sellerPicker->setCurrentIndex(-1);
}

void InvoicePage::refreshHead() {
    // Guards the date handler against the setDate below.
    m_refreshing = true;
    const bool has = m_book.hasInvoice();
    const QVariant d = has ? m_book.titles().value(kDate) : QVariant();
    // Only the first ten characters are parsed as an ISO date, so any time part after the date is
    // ignored. No invoice or an unparsable value shows today's date.
    const QDate date = QDate::fromString(d.toString().left(10), Qt::ISODate);
    m_date->setDate(date.isValid() ? date : QDate::currentDate());
    m_date->setEnabled(has);
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        QLineEdit *e = it.value();
        if (e->isReadOnly()) {
            QString text = has ? m_book.titles().text(it.key()) : QString();
            if (it.key() == QStringLiteral("小写金额") && has)
                text = QLocale(QLocale::English).toString(m_book.titles().number(it.key()), 'f', 2);
            // Unchanged text is not reset, which keeps the cursor and selection in place.
            if (e->text() != text)
                e->setText(text);
        }
        e->setEnabled(has);
    }
    m_paid->setEnabled(has);
    m_buyerPicker->setEnabled(has);
    m_sellerPicker->setEnabled(has);
    // Both buttons come from the constructor's table, so the lookups are never null.
    m_buttons.value(QStringLiteral("copybtn"))->setEnabled(has);
    m_buttons.value(QStringLiteral("delbtn"))->setEnabled(has);
    m_refreshing = false;
}

void InvoicePage::leaveLines() {
    // An open cell editor hands its text over and the line is written as the grid is left.
    QWidget *focus = QApplication::focusWidget();
    // Moving focus to the search box makes the grid emit focusOut, and the constructor's handler
    // then commits the line.
    if (focus && (focus == m_lines || m_lines->isAncestorOf(focus)))
        m_search->setFocus();
}

// Returns false and shows the error only for DbError; any other exception propagates.
bool InvoicePage::guarded(const std::function<void()> &f) {
    try {
        f();
        return true;
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
        return false;
    }
}

void InvoicePage::addInvoice() {
    leaveLines();
    // On success the cursor goes to the new invoice's number field.
    if (guarded([this] { m_book.addInvoice(); }))
        m_edits.value(QStringLiteral("发票号码"))->setFocus();
}

void InvoicePage::copyInvoice() {
    leaveLines();
    guarded([this] { m_book.copyCurrent(); });
}

void InvoicePage::saveInvoice() {
    leaveLines();
    if (guarded([this] { m_book.save(); }))
        Dialogs::instance().message(QStringLiteral("信息"), QStringLiteral("资料保存成功!"),
                                    DlgIcon::None, DlgButtons::Ok);
}

void InvoicePage::deleteInvoice() {
    leaveLines();
    // With no invoice there is nothing to delete and no question is asked.
    if (!m_book.hasInvoice())
        return;
    if (Dialogs::instance().ask(QStringLiteral("您是否真的要删除这笔记录吗?")))
        guarded([this] { m_book.removeCurrent(); });
}

} // namespace zentavo
