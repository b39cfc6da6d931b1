/*
 * Builds the profit dialog: a row of six filter boxes, a note, three buttons and a report grid
 * over m_rows. The two date boxes each have a date picker, and the other four each have a
 * drop-down list. runQuery turns the box texts into a ProfitQuery for the store's SQL dialect,
 * opens m_rows with it and refreshes the grid footer. exportGrid writes out the grid as it stands.
 * Each time the dialog is shown, the drop-down lists are refilled and the pickers are reset to the
 * last 30 days.
 */
#include "reports/tlrform.h"

#include "bindings/spreadsheetexchange.h"
#include "core/dialogs.h"
#include "core/maindata.h"
#include "core/datetext.h"
#include "data/dataset.h"
#include "reports/reportgrid.h"
#include "widgets/datagrid.h"
#include "widgets/datepicker.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zentavo {

namespace {

const ReportColumn kColumns[] = {
    {"日期2", "日期", 85},  {"送货单号", "", 95}, {"客户名称", "", 115}, {"送货车牌", "", 75},
    {"业务员", "", 55},     {"状态", "", 55},     {"商品编号", "", 80},  {"名称", "", 95},
    {"数量", "", 60},       {"售价", "", 60},     {"折扣", "折扣%", 50}, {"进价", "", 60},
    {"利润", "", 78},
};

} // namespace

// m_rows is a DataSet on the main data's store, parented to the dialog; the grid and runQuery
// share it.
Tlrform::Tlrform(MainData &data, QWidget *parent)
    : QDialog(parent), m_data(data), m_rows(new DataSet(data.store(), this))
{
    setObjectName(QStringLiteral("lrform"));
    setWindowTitle(QStringLiteral("利润统计"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(1060, 640);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    auto *boxes = new QWidget;
    auto *h = new QHBoxLayout(boxes);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    m_fromPicker = new QDateEdit;
    m_fromPicker->setObjectName(QStringLiteral("frqdt"));
    m_toPicker = new QDateEdit;
    m_toPicker->setObjectName(QStringLiteral("trqdt"));
    // addBox puts the label, the box and the side widget into the row's layout and records the box
    // under its name, so later lookups by "frq", "trq" and the rest find it.
    QLineEdit *from = addBox(QStringLiteral("frq"), QStringLiteral("日期从："), boxes, m_fromPicker);
    QLineEdit *to = addBox(QStringLiteral("trq"), QStringLiteral("到："), boxes, m_toPicker);
    for (auto [picker, box] : {std::pair{m_fromPicker, from}, std::pair{m_toPicker, to}})
        datepicker::attachNarrow(picker, box, datetext::storedFormat());
    const struct {
        const char *name, *label;
    } lists[] = {{"skh", "客户："}, {"scp", "车牌："}, {"szt", "状态："}, {"syw", "业务员："}};
    for (const auto &l : lists) {
        const QString name = QString::fromLatin1(l.name);
        auto *combo = new QComboBox;
        combo->setObjectName(name + QStringLiteral("cb"));
        // The list is 20 wide, so it shows little more than its arrow, while its popup is at least
        // 160 wide so that entries stay readable.
        combo->setFixedWidth(20);
        combo->view()->setMinimumWidth(160);
        QLineEdit *box = addBox(name, QString::fromUtf8(l.label), boxes, combo);
        combo->setAccessibleName(box->accessibleName() + QStringLiteral("列表"));
        m_drops.insert(name, combo);
        // A chosen entry only copies its text into the box, and the filter reads the boxes, so
        // typed and chosen values are treated alike; the box is the context object, so the
        // connection ends with it.
        connect(combo, &QComboBox::activated, box,
                [box, combo](int i) { box->setText(combo->itemText(i)); });
    }
    v->addWidget(boxes);

    auto *bottom = new QHBoxLayout;
    auto *note = new QLabel(QStringLiteral("不选择条件则查询所有出货利润，查询条件可以按要求增减，"
                                           "不要的查询条件清空即可。"));
    note->setObjectName(QStringLiteral("tslabel"));
    note->setStyleSheet(QStringLiteral("color: #0000c0;"));
    note->setWordWrap(true);
    bottom->addWidget(note, 1);
    const struct {
        const char *caption, *name;
    } captions[] = {{"确定 &T", "qdbtn"}, {"导出 &Excel", "dcbtn"}, {"关闭 &X", "gbbtn"}};
    for (const auto &c : captions) {
        auto *b = new QPushButton(QString::fromUtf8(c.caption));
        b->setObjectName(QString::fromLatin1(c.name));
        // The '&' of the shortcut is dropped: "确定 &T" becomes "确定 T".
        b->setAccessibleName(QString::fromUtf8(c.caption).remove(QLatin1Char('&')).trimmed());
        // With autoDefault off, a button does not become the dialog's default on focus, so Enter
        // in a box does not click it.
        b->setAutoDefault(false);
        m_buttons.insert(QString::fromLatin1(c.name), b);
        bottom->addWidget(b);
    }
    v->addLayout(bottom);

    m_grid = makeReportGrid(QStringLiteral("lrgrid"), QStringLiteral("利润统计"), kColumns,
                            {QStringLiteral("名称"), QStringLiteral("合计:"),
                             {QStringLiteral("数量"), QStringLiteral("利润")}, QStringLiteral("利润")},
                            *m_rows);
    v->addWidget(m_grid, 1);

    connect(button(QStringLiteral("qdbtn")), &QPushButton::clicked, this, [this] { runQuery(); });
    connect(button(QStringLiteral("dcbtn")), &QPushButton::clicked, this, &Tlrform::exportGrid);
    connect(button(QStringLiteral("gbbtn")), &QPushButton::clicked, this, &QDialog::reject);
}

Tlrform::~Tlrform() = default;

// The row must already have a QHBoxLayout; the cast is not checked. The full-width colon is
// removed for the accessible name: "日期从：" gives "日期从". The box takes the row's stretch, the label
// and side widget keep their size.
QLineEdit *Tlrform::addBox(const QString &name, const QString &label, QWidget *row, QWidget *side)
{
    auto *h = static_cast<QHBoxLayout *>(row->layout());
    auto *l = new QLabel(label);
    auto *box = new QLineEdit;
    box->setObjectName(name);
    box->setAccessibleName(QString(label).remove(QStringLiteral("：")));
    box->setMinimumWidth(70);
    l->setBuddy(box);
    h->addWidget(l);
    h->addWidget(box, 1);
    h->addWidget(side);
    m_boxes.insert(name, box);
    return box;
}

ProfitFilter Tlrform::filter() const
{
    // Every name read here was registered by addBox in the constructor; an unknown name would give
    // a null box.
    auto t = [this](const char *name) { return m_boxes.value(QString::fromLatin1(name))->text(); };
    // The texts go in the order of ProfitFilter's members: from date, to date, then the four list
    // boxes.
    return {t("frq"), t("trq"), t("skh"), t("scp"), t("szt"), t("syw")};
}

// An invalid query shows q.error as a warning and a DbError from opening shows as an error; both
// return false and leave the footer as it was.
bool Tlrform::runQuery()
{
    const ProfitQuery q = ProfitStatistics::build(filter(), m_rows->store().dialect());
    if (!q.ok()) {
        Dialogs::instance().warn(q.error);
        return false;
    }
    try {
        ProfitStatistics::open(*m_rows, q);
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
        return false;
    }
    // The footer is refreshed after the open so the totals describe the new rows.
    m_grid->refreshFooter();
    return true;
}

// A DbError from the export is shown as a message and not passed on.
void Tlrform::exportGrid()
{
    try {
        SpreadsheetExchange::ExportGrid(m_grid->view(), QStringLiteral("利润统计"));
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
    }
}

void Tlrform::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The lists are the records page's, opened with the main window's data sets.
    const struct {
        const char *box, *list;
    } lists[] = {{"skh", "skhqry"}, {"scp", "scpqry"}, {"szt", "sztqry"}, {"syw", "sywqry"}};
    for (const auto &l : lists) {
        QComboBox *combo = m_drops.value(QString::fromLatin1(l.box));
        // The value list is opened, when MainData has one, before values() reads its entries.
        if (DataSet *list = m_data.valueList(QString::fromLatin1(l.list)))
            list->open();
        combo->clear();
        combo->addItems(m_data.values(QString::fromLatin1(l.list)));
        // Index -1 leaves no entry selected; activated fires only on a user's choice, so refilling
        // does not touch the box text.
        combo->setCurrentIndex(-1);
    }
    // The blockers keep the two date changes from emitting the pickers' signals.
    const QSignalBlocker b1(m_fromPicker);
    const QSignalBlocker b2(m_toPicker);
    m_fromPicker->setDate(QDate::currentDate().addDays(-30));
    m_toPicker->setDate(QDate::currentDate());
}

} // namespace zentavo
