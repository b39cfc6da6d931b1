/*
 * Builds the delivery-list screen: an entry box for codes and bar codes, the line grid over
 * m_lines with a right-click menu, and a strip that shows the 金额 total in capitals. The list rules
 * live elsewhere: pick lists, prices and quick entry go to DeliveryList, fee arithmetic to
 * FeeRules, and column visibility to Tsetlm_Form over table setlm. The customer is the current row
 * of customerRow. customerName is empty when that set is closed or has no current row, and actions
 * that write lines check it first. Most handlers run inside guarded, and the amount text follows
 * every change to m_lines.
 */
#include "delivery/deliverylistview.h"

#include "core/errorboundary.h"
#include "widgets/columninput.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "delivery/deliverylist.h"
#include "delivery/feerules.h"
#include "delivery/tsetlmform.h"
#include "stock/productpicker.h"
#include "stock/tspform.h"
#include "core/linecolumns.h"
#include "delivery/linegrid.h"
#include "widgets/datagrid.h"
#include "widgets/windowfont.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>

namespace zentavo {

namespace {
// Backgrounds that buildGrid gives to measure and money columns.
const QColor skyBlue(166, 202, 240);
const QColor moneyGreen(192, 220, 192);

// "\r" in the captions is a line break.
QString lines(const QString &caption)
{
    // The copy is needed because replace changes its string in place.
    return QString(caption).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QLabel *label(const QString &caption, const QString &color = {})
{
    auto *l = new QLabel(lines(caption));
    // The accessible name drops the break marker without a space, e.g. "a\rb" reads "ab".
    l->setAccessibleName(QString(caption).remove(QLatin1Char('\r')));
    if (!color.isEmpty())
        l->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return l;
}
} // namespace

DeliveryListView::DeliveryListView(DataStore &store, DataSet &lineSet, DataSet &customerRow,
                                   std::function<int()> standardPages,
                                   std::function<bool()> byCustomer, QWidget *parent)
    : QWidget(parent), m_store(store), m_lines(lineSet), m_customer(customerRow)
{
    setObjectName(QStringLiteral("DeliveryListView"));
    // DeliveryList and FeeRules share lineSet and standardPages; FeeRules is a child of the view,
    // and DeliveryList is owned through m_list.
    m_list = std::make_unique<DeliveryList>(store, lineSet, standardPages, byCustomer);
    m_rules = new FeeRules(lineSet, standardPages, this);

    // Product entry strip.
    auto *entryStrip = new QHBoxLayout;
    QLabel *entryLabel = label(QStringLiteral("编号/条码\r  输入："));
    m_entry = new QLineEdit;
    m_entry->setObjectName(QStringLiteral("spbhedt"));
    m_entry->setAccessibleName(QStringLiteral("编号/条码 输入："));
    columninput::setInputMethod(m_entry, false); // codes and scanned bar codes
    QFont ef(QStringLiteral("Verdana"));
    ef.setPixelSize(21);
    ef.setBold(true);
    m_entry->setFont(ef);
    entryLabel->setBuddy(m_entry);
    entryStrip->addWidget(entryLabel);
    entryStrip->addWidget(m_entry, 1);
    entryStrip->addWidget(label(QStringLiteral(
        "1.支持 条码扫描 商品编号、商品名称、拼音码、五笔码\r  等快捷输入送货商品。\r"
        "2.在下面表格上鼠标右键增加、修改、删除送货清单商品。")));
    entryStrip->addWidget(
        label(QStringLiteral("<相册标准P数> \r在系统-->公司资料 界面进行设置"), QStringLiteral("red")));

    m_grid = new DataGrid;
    m_grid->setObjectName(QStringLiteral("hgrid"));
    m_grid->setAccessibleName(QStringLiteral("客户送货清单"));
    // buildGrid attaches m_lines to the grid; m_lines is already bound in the initialiser list.
    buildGrid();

    // Amount strip.
    auto *amountStrip = new QHBoxLayout;
    QLabel *amountLabel = label(QStringLiteral("金额(大写)："));
    m_amount = new QLineEdit;
    m_amount->setObjectName(QStringLiteral("dxedt"));
    m_amount->setAccessibleName(QStringLiteral("金额(大写)："));
    // Read-only and outside the tab chain, this box only shows what refreshAmount writes.
    m_amount->setReadOnly(true);
    m_amount->setFocusPolicy(Qt::NoFocus);
    amountLabel->setBuddy(m_amount);
    m_columnsButton = new QPushButton(QStringLiteral("设置显示栏目"));
    m_columnsButton->setObjectName(QStringLiteral("szlmbtn"));
    m_columnsButton->setAccessibleName(QStringLiteral("设置显示栏目"));
    m_columnsButton->setFocusPolicy(Qt::NoFocus);
    amountStrip->addWidget(amountLabel);
    amountStrip->addWidget(m_amount, 1);
    amountStrip->addWidget(label(QStringLiteral("(出片费+制作费+加P费+设计费=金额)"),
                                 QStringLiteral("blue")));
    amountStrip->addStretch();
    amountStrip->addWidget(m_columnsButton);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(entryStrip);
    v->addWidget(m_grid, 1);
    v->addLayout(amountStrip);

    // Popup menu.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->addAction(QStringLiteral("增加"), this, &DeliveryListView::addLine);
    m_menu->addAction(QStringLiteral("删除"), this, &DeliveryListView::deleteLine);
    m_menu->addAction(QStringLiteral("修改"), this, &DeliveryListView::editLine);
    m_menu->addSeparator()->setText(QStringLiteral("---------------"));
    m_menu->addAction(QStringLiteral("全部删除"), this, &DeliveryListView::deleteAll);
    m_grid->setContextMenu(m_menu);

    // Column switches: applied as stored, changed through the settings window.
    m_setlm = std::make_unique<DataSet>(store, QStringLiteral("select * from setlm"));
    m_settings = new Tsetlm_Form(*m_setlm, this);
    m_settings->addGrid(m_grid);
    // Stored switches are applied once here; later changes come through m_settings, which the
    // columns button opens.
    guarded([this] {
        m_setlm->open();
        Tsetlm_Form::applySwitches(*m_setlm, *m_grid);
    });
    connect(m_columnsButton, &QPushButton::clicked, m_settings, &QDialog::exec);

    // Wiring.
    connect(m_entry, &QLineEdit::returnPressed, this, &DeliveryListView::runEntry);
    // Leaving the box for another control with a code in it enters the code too.
    m_entry->installEventFilter(this);
    // A new 规格型号 rebuilds the size pick list, and a new size copies catalogue prices into the
    // current line.
    connect(m_rules, &FeeRules::specificationChanged, this, [this] {
        m_grid->setPickList(QStringLiteral("类别"),
                            m_list->sizesFor(m_lines.text(QStringLiteral("规格型号"))));
    });
    connect(m_rules, &FeeRules::sizeChanged, this,
            [this] { m_list->fillPrices(customerName()); });
    connect(m_grid, &DataGrid::editButtonClicked, this, &DeliveryListView::onEditButton);
    // A click on a cell puts the current line into edit state at once.
    connect(m_grid, &DataGrid::cellClicked, this, [this] {
        guarded([this] {
            if (m_lines.currentRow() >= 0 && !m_lines.isEditing())
                m_lines.edit();
        });
    });
    // Entering the grid first writes any pending change to the customer row.
    connect(m_grid, &DataGrid::focusIn, this, [this] {
        guarded([this] {
            if (m_customer.isEditing())
                m_customer.post();
        });
    });
    // Tab claims a new line for the customer; returning false still lets the grid handle the key.
    m_grid->setKeyFilter([this](QKeyEvent *e) {
        if (e->key() == Qt::Key_Tab)
            claimLine();
        return false;
    });
    // Presses on the grid's cells reach eventFilter, which claims the line as well.
    m_grid->view()->viewport()->installEventFilter(this);

    // Any change to rows, the current row, fields or a reset of m_lines recomputes the footer and
    // the amount; the call below fills the amount before any change happens.
    for (auto sig : {&DataSet::rowChanged, &DataSet::rowInserted, &DataSet::rowRemoved,
                     &DataSet::currentRowChanged})
        connect(&m_lines, sig, this, &DeliveryListView::refreshAmount);
    connect(&m_lines, &DataSet::rowsReset, this, &DeliveryListView::refreshAmount);
    connect(&m_lines, &DataSet::fieldChanged, this, &DeliveryListView::refreshAmount);
    refreshAmount();
}

DeliveryListView::~DeliveryListView() = default;

void DeliveryListView::buildGrid()
{
    const QFont f = windowfont::font();
    m_grid->setFont(f);
    m_grid->setRowHeight(20);
    m_grid->setAllowAppend(true);

    // The loop reads linegrid::fields()[i] at the same index as cols[i], so both must keep the
    // same column order.
    QList<GridColumn> cols =
        linegrid::columns({85, 93, 71, 44, 46, 52, 40, 40, 55, 50, 45, 55, 45, 40, 55, 54, 66, 90});
    for (int i = 0; i < cols.size(); ++i) {
        GridColumn &c = cols[i];
        if (c.field == QString::fromUtf8(linecol::ExtraPagePrice))
            c.title = QStringLiteral("加 P单价"); // this grid's own spelling
        // A title wider than its column goes on two lines, before a bracket or at its middle.
        if (QFontMetrics(f).horizontalAdvance(c.title) > c.width - 6) {
            // Example: a title that is too wide gets '|' before its '(' when there is one after
            // the first character; a five-character title without a bracket gets it at (5+1)/2 =
            // 3.
            const qsizetype bracket = c.title.indexOf(QLatin1Char('('));
            c.title.insert(bracket > 0 ? bracket : (c.title.size() + 1) / 2, QLatin1Char('|'));
        }
        const linegrid::Kind kind = linegrid::fields()[i].kind;
        if (kind == linegrid::Kind::Measure)
            c.background = skyBlue;
        if (kind == linegrid::Kind::Money) {
            c.background = moneyGreen;
            c.footerColor = Qt::blue;
        }
    }
    // Editors and the footer caption are set by position, so they follow linegrid's column order.
    cols[0].editor = GridColumn::Editor::Ellipsis;
    cols[1].editor = GridColumn::Editor::PickList;
    cols[1].footer = GridColumn::Footer::Text;
    cols[1].footerText = QStringLiteral("合计：");
    cols[1].footerColor = Qt::blue;
    cols[1].footerAlignment = Qt::AlignRight | Qt::AlignVCenter;
    cols[2].editor = GridColumn::Editor::PickList;
    m_grid->setColumns(cols);
    m_grid->setDataSet(&m_lines);
    // Leaves room for a header split over two lines.
    m_grid->view()->horizontalHeader()->setMinimumHeight(2 * QFontMetrics(f).lineSpacing() + 6);
}

QString DeliveryListView::customerName() const
{
    // An empty name means no customer; addLine, claimLine and deleteAll return on it.
    return m_customer.isOpen() && m_customer.currentRow() >= 0
               ? m_customer.text(QStringLiteral("客户名称"))
               : QString();
}

void DeliveryListView::refreshSpecifications()
{
    guarded([this] {
        // With byCustomer on, the list holds only this customer's products.
        m_grid->setPickList(QStringLiteral("规格型号"), m_list->specifications(customerName()));
    });
}

void DeliveryListView::refreshAmount()
{
    m_grid->refreshFooter();
    // The sum is read from the grid footer, so the capitals always match the footer shown.
    m_amount->setText(DeliveryList::amountText(m_grid->footerSum(QStringLiteral("金额"))));
}

void DeliveryListView::onEditButton(const QString &field)
{
    guarded([&] {
        // Pressing the 规格型号 button refreshes its pick list, and the line loses its size and the
        // fees bound to it.
        if (field == QStringLiteral("规格型号")) {
            refreshSpecifications();
            m_list->clearSize();
        } else if (field == QStringLiteral("类别")) {
            m_grid->setPickList(QStringLiteral("类别"),
                                m_list->sizesForButton(m_lines.text(QStringLiteral("规格型号")),
                                                       customerName()));
        } else if (field == QStringLiteral("商品编号") && m_pick) {
            m_pick(QString());
            claimLine(); // a line the picker started belongs to the customer too
        }
    });
}

void DeliveryListView::claimLine()
{
    // A line appended directly in the grid belongs to the header's customer.
    guarded([this] {
        // Only a current line with an empty 客户名称 is claimed, so lines that already have a customer
        // keep it, and claiming twice changes nothing.
        if (m_lines.currentRow() < 0 || !m_lines.text(QStringLiteral("客户名称")).isEmpty())
            return;
        const QString name = customerName();
        if (name.isEmpty())
            return;
        m_lines.edit();
        m_lines.setValue(QStringLiteral("客户名称"), name);
        // psid is filled only when empty, so a psid set earlier is kept.
        if (m_lines.isNull(QStringLiteral("psid")))
            m_lines.setValue(QStringLiteral("psid"), m_customer.value(QStringLiteral("psid")));
    });
}

bool DeliveryListView::eventFilter(QObject *watched, QEvent *event)
{
    // A press in the cells claims the current line before the click moves anywhere.
    if (watched == m_grid->view()->viewport() && event->type() == QEvent::MouseButtonPress)
        claimLine();
    // m_entering stops focus lost during runEntry, for example to the picker, from starting a
    // second entry.
    if (watched == m_entry && event->type() == QEvent::FocusOut && !m_entering
        && !m_entry->text().isEmpty()) {
        // Another window or a menu taking the focus does not leave the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus moving within the window runs the entry. The call is queued, so it runs after
        // focus handling has finished.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, &DeliveryListView::runEntry, Qt::QueuedConnection);
    }
    // The event is never consumed here.
    return QWidget::eventFilter(watched, event);
}

void DeliveryListView::addLine()
{
    const QString name = customerName();
    if (name.isEmpty())
        return; // no customer: nothing to add to
    guarded([&] {
        // The new line gets its customer and psid at once, and the cursor goes to 商品编号.
        m_lines.append();
        m_lines.setValue(QStringLiteral("客户名称"), name);
        m_lines.setValue(QStringLiteral("psid"), m_customer.value(QStringLiteral("psid")));
        m_grid->setCurrentField(QStringLiteral("商品编号"));
        m_grid->view()->setFocus();
    });
}

void DeliveryListView::deleteLine()
{
    if (m_lines.currentRow() < 0)
        return;
    const DlgResult r = Dialogs::instance().message(
        QStringLiteral("信息"), QStringLiteral("您是否真的要删除这笔记录吗?"), DlgIcon::Question,
        DlgButtons::YesNo);
    if (r != DlgResult::Yes)
        return;
    guarded([this] { m_lines.remove(); });
}

void DeliveryListView::editLine()
{
    guarded([this] {
        if (m_lines.currentRow() >= 0 && !m_lines.isEditing())
            m_lines.edit();
    });
}

void DeliveryListView::deleteAll()
{
    const QString name = customerName();
    // Without a customer the statement would take every line that has no customer.
    if (name.isEmpty())
        return;
    const DlgResult r = Dialogs::instance().message(
        QStringLiteral("信息"), QStringLiteral("您是否确定要删除这客户的所有送货清单记录吗?"),
        DlgIcon::Question, DlgButtons::YesNo);
    if (r != DlgResult::Yes)
        return;
    guarded([&] { m_list->deleteAll(name); });
}

void DeliveryListView::runEntry()
{
    const QString t = m_entry->text();
    // m_entering blocks the re-entry that a focus change during a dialog would cause; the rollback
    // below resets it on every exit, a throw included.
    if (t.isEmpty() || m_entering)
        return;
    const QScopedValueRollback<bool> entering(m_entering, true);
    guarded([&] {
        // A line being typed in the grid is written before the list is read again.
        if (m_lines.isEditing())
            m_lines.post();
        // psid is 0 when no customer row is current; quickEntry then relies on the name alone.
        const qint64 psid = m_customer.currentRow() >= 0
                                ? m_customer.value(QStringLiteral("psid")).toLongLong()
                                : 0;
        switch (m_list->quickEntry(t, psid, customerName())) {
        case DeliveryList::Entry::NoCustomer:
            return;
        case DeliveryList::Entry::Added:
        case DeliveryList::Entry::Raised:
            // Success clears the box for the next scan and keeps the focus there.
            m_entry->clear();
            m_entry->setFocus();
            return;
        case DeliveryList::Entry::Several:
            // Several products match: a new line for the customer takes the one picked from
            // the narrowed catalogue; the entry box keeps its text.
            addLine();
            // addLine appends nothing without a customer, leaving the set outside Insert, so
            // nothing is picked.
            if (!m_pick || m_lines.state() != DataSet::State::Insert)
                return;
            // A pick posts the new line; a cancelled pick drops it, but only while it is still
            // being inserted.
            if (m_pick(t))
                m_lines.post();
            else if (m_lines.state() == DataSet::State::Insert)
                m_lines.cancel();
            return;
        }
    });
}

bool DeliveryListView::pickFromCatalogue(TSpForm &form, DataSet &products, DataSet &target,
                                         const QString &filterText)
{
    // Empty text opens the whole catalogue unfiltered.
    if (filterText.isEmpty())
        return form.execAs(ProductPicker::deliveryMode(), &target);
    // The products set's statement and parameters are saved, so the narrowing lasts for this pick
    // only.
    const QString sql = products.sql();
    const SqlParams params = products.params();
    products.setSql(DeliveryList::productFilterSql());
    products.setParams(DeliveryList::productFilterParams(filterText));
    bool picked = false;
    // On an exception the saved statement is restored before rethrowing, so the catalogue does not
    // stay narrowed.
    try {
        picked = form.execAs(ProductPicker::deliveryMode(), &target);
    } catch (...) {
        products.setSql(sql);
        products.setParams(params);
        throw;
    }
    // The catalogue shows the whole list again at its next opening.
    products.setSql(sql);
    products.setParams(params);
    // Only an open set is reopened; a closed one picks up the restored statement at its next
    // opening.
    if (products.isOpen())
        products.reopen();
    return picked;
}

} // namespace zentavo
