/*
 * Shows the stock alarm lists in an editable product grid. Each list button first writes any
 * pending grid edit, then reopens the product set through StockAlarm for that list, shows that
 * list's limit column and hides the other one. The list's name is kept, so the spreadsheet export
 * is titled after the last list shown; before any list is shown it is empty. Export and closing
 * also write a pending edit first, and a DbError raised inside guarded is shown in an error dialog
 * instead of propagating.
 */
#include "stock/tkcbjform.h"

#include "bindings/spreadsheetexchange.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "widgets/datagrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace zentavo {

TkcbjForm::TkcbjForm(DataStore &store, QWidget *parent)
    : QDialog(parent), m_store(store), m_products(new DataSet(store, this)) {
    setObjectName(QStringLiteral("kcbjForm"));
    setWindowTitle(QStringLiteral("库存报警查询"));
    resize(1000, 600);

    auto *bar = new QHBoxLayout;
    const QList<QPair<QString, const char *>> buttons = {
        {QStringLiteral("低于下限&D"), "dybtn"},
        {QStringLiteral("高于上限&C"), "gybtn"},
        {QStringLiteral("关闭 &X"), "closebtn"},
        {QStringLiteral("导出&Excel "), "exportbtn"},
    };
    for (const auto &[caption, name] : buttons) {
        auto *b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        // The ampersand and surrounding spaces are dropped, so "导出&Excel " gets the accessible
        // name "导出Excel".
        b->setAccessibleName(QString(caption).remove(QLatin1Char('&')).trimmed());
        b->setAutoDefault(false);
        bar->addWidget(b);
        m_buttons << b;
    }
    bar->addStretch(1);

    m_grid = new DataGrid;
    m_grid->setObjectName(QStringLiteral("kcgrid"));
    auto col = [](const char *field, int width, const char *title = "") {
        GridColumn c;
        c.field = QString::fromUtf8(field);
        c.title = QString::fromUtf8(title);
        c.width = width;
        return c;
    };
    m_grid->setColumns({col("商品编号", 80), col("名称", 100), col("单位", 50), col("库存", 80),
                        col("库存下限", 80), col("库存上限", 80), col("售价", 80), col("进价", 80),
                        col("折扣", 70, "折扣(%)"), col("规格型号", 80), col("类别", 80),
                        col("产地", 80)});
    m_grid->setDataSet(m_products);
    // Enter in a cell editor keeps focus inside the grid, so prices and limits can be typed along
    // a row.
    m_grid->setEditorEnterLeavesGrid(false);

    auto *status = new QStatusBar;
    status->setSizeGripEnabled(false);
    auto *v = new QVBoxLayout(this);
    v->addLayout(bar);
    v->addWidget(m_grid, 1);
    v->addWidget(status);

    // Buttons are found by their exact caption, including the ampersand and the trailing space of
    // "导出&Excel ", so these strings must match the table above.
    connect(button(QStringLiteral("低于下限&D")), &QPushButton::clicked, this,
            &TkcbjForm::showBelow);
    connect(button(QStringLiteral("高于上限&C")), &QPushButton::clicked, this,
            &TkcbjForm::showAbove);
    connect(button(QStringLiteral("关闭 &X")), &QPushButton::clicked, this, &TkcbjForm::reject);
    connect(button(QStringLiteral("导出&Excel ")), &QPushButton::clicked, this,
            &TkcbjForm::exportList);
}

TkcbjForm::~TkcbjForm() = default;

QPushButton *TkcbjForm::button(const QString &caption) const {
    for (QPushButton *b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Runs f and reports whether it finished; a DbError is shown to the user and turned into false,
// while other exceptions pass through.
bool TkcbjForm::guarded(const std::function<void()> &f) {
    try {
        f();
        return true;
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
        return false;
    }
}

void TkcbjForm::showBelow() {
    showList(StockAlarm::List::Below);
}

void TkcbjForm::showAbove() {
    showList(StockAlarm::List::Above);
}

void TkcbjForm::showList(StockAlarm::List list) {
    // Posting before reopening keeps a half-typed value from being lost; if either step fails, the
    // visible columns and m_listName keep their previous state.
    if (!guarded([&] {
            m_products->post();
            StockAlarm::open(*m_products, list);
        }))
        return;
    m_grid->setColumnVisible(StockAlarm::shownLimit(list), true);
    m_grid->setColumnVisible(StockAlarm::hiddenLimit(list), false);
    m_listName = StockAlarm::name(list);
}

void TkcbjForm::exportList() {
    // The grid is exported even when posting failed; the error has already been shown by guarded.
    guarded([this] { m_products->post(); });
    SpreadsheetExchange::ExportGrid(m_grid->view(), m_listName);
}

void TkcbjForm::reject() {
    // A failed post keeps the window open, so the edit is not thrown away.
    if (!guarded([this] { m_products->post(); }))
        return;
    QDialog::reject();
}

} // namespace zentavo
