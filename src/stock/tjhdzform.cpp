/*
 * A dialog for the purchase reconciliation statement: a filter bar, a read-only grid over m_rows,
 * and buttons that run, export, print or close. The export and print actions first rerun the
 * statement with the current boxes through PurchaseStatement::run, so what they produce matches
 * the filter at the moment of the click. On showing, the date pickers are reset, the supplier and
 * product drop-downs are refilled, and the first opening lists every line. Any DbError from a
 * database step is caught by guarded and shown as an error.
 */
#include "stock/tjhdzform.h"

#include "bindings/report/datasetcursor.h"
#include "bindings/report/reportengine.h"
#include "bindings/spreadsheetexchange.h"
#include "core/datetext.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "widgets/datagrid.h"
#include "widgets/datepicker.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentavo {

namespace {

// Sets the buddy's accessible name as well: the full-width colon is removed and the text trimmed,
// so "日期 从：" becomes "日期 从". The loop below builds on these names, so label must run before it.
QLabel *label(const QString &text, QWidget *buddy) {
    auto *l = new QLabel(text);
    l->setBuddy(buddy);
    buddy->setAccessibleName(QString(text).remove(QChar(0xFF1A)).trimmed());
    return l;
}

} // namespace

TjhdzForm::TjhdzForm(DataStore &store, QWidget *parent)
    : QDialog(parent), m_store(store), m_rows(new DataSet(store, this)) {
    setObjectName(QStringLiteral("jhdzForm"));
    setWindowTitle(QStringLiteral("进货对账报表"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    m_rows->setObjectName(QStringLiteral("jhbdst"));

    auto *panel = new QHBoxLayout;
    m_from = new QLineEdit;
    m_from->setObjectName(QStringLiteral("fdedit"));
    m_fromPicker = new QDateEdit;
    m_fromPicker->setObjectName(QStringLiteral("fddt"));
    m_to = new QLineEdit;
    m_to->setObjectName(QStringLiteral("tdedit"));
    m_toPicker = new QDateEdit;
    m_toPicker->setObjectName(QStringLiteral("tddt"));
    m_supplier = new QLineEdit;
    m_supplier->setObjectName(QStringLiteral("gysedit"));
    m_supplierList = new QComboBox;
    m_supplierList->setObjectName(QStringLiteral("gyscb"));
    m_product = new QLineEdit;
    m_product->setObjectName(QStringLiteral("hpedit"));
    m_productList = new QComboBox;
    m_productList->setObjectName(QStringLiteral("hpcb"));

    panel->addWidget(label(QStringLiteral("日期 从："), m_from));
    panel->addWidget(m_from, 1);
    panel->addWidget(m_fromPicker);
    panel->addWidget(label(QStringLiteral("到："), m_to));
    panel->addWidget(m_to, 1);
    panel->addWidget(m_toPicker);
    // Each picker is tied to its text box in the stored date format.
    for (auto [picker, box] : {std::pair{m_fromPicker, m_from}, std::pair{m_toPicker, m_to}})
        datepicker::attachNarrow(picker, box, datetext::storedFormat());
    panel->addWidget(label(QStringLiteral("供应商："), m_supplier));
    panel->addWidget(m_supplier, 2);
    panel->addWidget(m_supplierList);
    panel->addWidget(label(QStringLiteral("产品名称："), m_product));
    panel->addWidget(m_product, 2);
    panel->addWidget(m_productList);
    for (auto [list, box] :
         {std::pair{m_supplierList, m_supplier}, std::pair{m_productList, m_product}}) {
        // Each drop-down is a 20-pixel button whose popup list is 180 wide. Choosing an item
        // copies its text into the box beside it, and the accessible name is the box's name plus
        // "列表", for example "供应商列表".
        list->setFixedWidth(20);
        list->view()->setMinimumWidth(180);
        list->setAccessibleName(box->accessibleName() + QStringLiteral("列表"));
        connect(list, &QComboBox::activated, box,
                [box, list](int i) { box->setText(list->itemText(i)); });
    }
    const QList<QPair<QString, const char *>> buttons = {
        {QStringLiteral("确定 &T"), "okbtn"},
        {QStringLiteral("导出Excel"), "exportbtn"},
        {QStringLiteral("打印对账单&P"), "printbtn"},
        {QStringLiteral("关闭 &X"), "closebtn"},
    };
    for (const auto &[caption, name] : buttons) {
        auto *b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        // "确定 &T" gives the accessible name "确定 T".
        b->setAccessibleName(QString(caption).remove(QLatin1Char('&')).trimmed());
        // With auto-default off, pressing Enter in a filter box does not click whichever button
        // was focused last.
        b->setAutoDefault(false);
        panel->addWidget(b);
        m_buttons << b;
    }

    m_grid = new DataGrid;
    m_grid->setObjectName(QStringLiteral("jhdzgrid"));
    m_grid->setReadOnly(true);
    auto col = [](const char *field, int width) {
        GridColumn c;
        c.field = QString::fromUtf8(field);
        c.width = width;
        return c;
    };
    QList<GridColumn> cols = {
        col("日期", 90), col("单据编号", 100), col("供应商", 95), col("仓库名称", 80),
        col("工号", 40), col("商品编号", 80),  col("名称", 100),  col("规格型号", 100),
        col("单位", 40), col("数量", 60),      col("进价", 60),   col("折扣", 50),
        col("金额", 80), col("类别", 80),      col("产地", 80),   col("备注", 80)};
    // The footer indexes follow the list above: 单位 at 8 holds the "合计：" label, and 数量 at 9 and 金额
    // at 12 are summed. These are the two values the paged key query carries, so reordering the
    // list means changing these indexes.
    cols[8].footer = GridColumn::Footer::Text;
    cols[8].footerText = QStringLiteral("合计：");
    cols[9].footer = GridColumn::Footer::Sum;
    cols[12].footer = GridColumn::Footer::Sum;
    m_grid->setColumns(cols);
    m_grid->setDataSet(m_rows);

    auto *v = new QVBoxLayout(this);
    v->addLayout(panel);
    v->addWidget(m_grid, 1);

    // Buttons are found by their exact caption, "&" included; a caption that differs from the list
    // above gives a null button and the connection is not made.
    connect(button(QStringLiteral("确定 &T")), &QPushButton::clicked, this,
            &TjhdzForm::runStatement);
    connect(button(QStringLiteral("导出Excel")), &QPushButton::clicked, this,
            &TjhdzForm::exportStatement);
    connect(button(QStringLiteral("打印对账单&P")), &QPushButton::clicked, this,
            &TjhdzForm::printStatement);
    connect(button(QStringLiteral("关闭 &X")), &QPushButton::clicked, this, &TjhdzForm::reject);
}

TjhdzForm::~TjhdzForm() = default;

// A linear search over the created buttons; returns nullptr when no caption matches.
QPushButton *TjhdzForm::button(const QString &caption) const {
    for (QPushButton *b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Catches only DbError; any other exception passes through.
bool TjhdzForm::guarded(const std::function<void()> &f) {
    try {
        f();
        return true;
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
        return false;
    }
}

int TjhdzForm::exec() {
    setWindowState(windowState() | Qt::WindowMaximized);
    return QDialog::exec();
}

void TjhdzForm::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // From 30 days back to today. Signals are blocked while setting them, so nothing connected to
    // a picker's date change reacts to this reset.
    for (auto [picker, days] : {std::pair{m_fromPicker, -30}, std::pair{m_toPicker, 0}}) {
        QSignalBlocker block(picker);
        picker->setDate(QDate::currentDate().addDays(days));
    }
    reloadLists();
    // Every line of every note until the first statement; read on the first opening only.
    if (!m_rows->isOpen())
        guarded([this] { PurchaseStatement::openAllLines(*m_rows); });
}

void TjhdzForm::reloadLists() {
    guarded([this] {
        const QList<QPair<QComboBox *, QString>> lists = {
            {m_supplierList, QStringLiteral("select distinct 供应商 from purm order by 供应商 ")},
            {m_productList, QStringLiteral("select distinct 名称 from purd order by 名称 ")},
        };
        for (const auto &[box, sql] : lists) {
            QStringList items;
            m_store.forEachRow(sql, {}, [&](const RowView &row) {
                items << row.value(0).toString();
            });
            QSignalBlocker block(box);
            box->clear();
            box->addItems(items);
            // Signals are blocked and the index is set to -1, so after the refill no item is shown
            // as chosen and nothing is copied into the text boxes.
            box->setCurrentIndex(-1);
        }
    });
}

PurchaseFilter TjhdzForm::filter() const {
    return {m_from->text(), m_to->text(), m_supplier->text(), m_product->text()};
}

// Returns false either when a DbError was shown or when the filter was refused; in both cases a
// warning or error has already been shown.
bool TjhdzForm::runStatement() {
    QString problem;
    if (!guarded([&] { problem = PurchaseStatement::run(*m_rows, filter()); }))
        return false;
    if (!problem.isEmpty()) {
        Dialogs::instance().warn(problem);
        return false;
    }
    return true;
}

void TjhdzForm::exportStatement() {
    // The statement is rerun first, so the export holds exactly the rows for the current boxes.
    if (!runStatement())
        return;
    SpreadsheetExchange::ExportGrid(m_grid->view(), QStringLiteral("进货对账表"));
}

void TjhdzForm::printStatement() {
    if (!runStatement())
        return;
    ReportEngine engine(m_store.folder());
    // The cursor lives only for this call, so the preview, or the hook, runs while it still wraps
    // m_rows.
    DataSetCursor cursor(*m_rows);
    // filter() is read again, giving the same boxes that runStatement just used, so the header
    // matches the rows.
    PurchaseStatement::prepareReport(engine, &cursor, m_store, filter());
    if (m_printHook)
        m_printHook(engine);
    else
        engine.Preview(this);
}

} // namespace zentavo
