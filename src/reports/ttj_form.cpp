/*
 * Builds the delivery statistics dialog and runs its kinds against m_rows. The constructor lays
 * out the filter row, a bar holding the kind label and five buttons, the kind menu, and a splitter
 * with the grid and a hidden chart panel. m_kind is the kind the next run uses and m_shown the
 * kind whose rows the grid holds. runKind and printStatement fill m_rows through open(), then
 * showColumns and refreshChart fit the grid and chart to the kind. Showing or activating the
 * dialog resets the date pickers to the last 30 days, and showing also reloads the drop-down
 * lists.
 */
#include "reports/ttj_form.h"

#include "bindings/report/datasetcursor.h"
#include "bindings/report/reportengine.h"
#include "bindings/spreadsheetexchange.h"
#include "core/dialogs.h"
#include "core/maindata.h"
#include "core/datetext.h"
#include "data/dataset.h"
#include "reports/reportgrid.h"
#include "reports/statementprint.h"
#include "reports/statisticschart.h"
#include "widgets/barchart.h"
#include "widgets/datagrid.h"
#include "widgets/datepicker.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

namespace zentavo {

namespace {

// For a summary kind showColumns keeps only 客户名称, 月份 and 金额 of these columns; the rest are for the
// statement and the detail kinds.
const ReportColumn kColumns[] = {
    {"日期2", "日期", 90},     {"送货单号", "", 100},   {"客户名称", "", 130},
    {"月份", "", 50},          {"送货车牌", "", 80},    {"业务员", "", 60},
    {"商品编号", "", 80},      {"名称", "", 86},        {"规格型号", "产品规格", 100},
    {"类别", "出片尺寸", 80},  {"数量", "", 80},        {"散数", "出片费", 70},
    {"售价", "制作费", 70},    {"散数单价", "设计费", 70}, {"税额", "加P费", 70},
    {"金额", "", 90},          {"备注", "", 100},
};

QPushButton *makeButton(const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    // The '&' is dropped and the text trimmed: "选择报表&T" becomes "选择报表T". Without autoDefault,
    // Enter in a filter box clicks no button.
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')).trimmed());
    b->setAutoDefault(false);
    return b;
}

} // namespace

Ttj_Form::Ttj_Form(MainData &data, QWidget *parent)
    : QDialog(parent), m_data(data), m_rows(new DataSet(data.store(), this))
{
    setObjectName(QStringLiteral("tj_Form"));
    setWindowTitle(QStringLiteral("送货统计报表"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setWindowState(Qt::WindowMaximized);
    resize(1200, 760);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);

    m_fromPicker = new QDateEdit;
    m_fromPicker->setObjectName(QStringLiteral("fddt"));
    m_toPicker = new QDateEdit;
    m_toPicker->setObjectName(QStringLiteral("tddt"));
    QLineEdit *from = addBox(QStringLiteral("fd"), QStringLiteral("日期 从："), row, m_fromPicker);
    QLineEdit *to = addBox(QStringLiteral("td"), QStringLiteral("到："), row, m_toPicker);
    for (auto [picker, box] : {std::pair{m_fromPicker, from}, std::pair{m_toPicker, to}})
        datepicker::attachNarrow(picker, box, datetext::storedFormat());
    // The pickers start at 30 days before today and today, with their signals blocked.
    resetPickers();
    const struct {
        const char *name, *label;
    } lists[] = {{"skh", "客户名称："}, {"scp", "车牌："}, {"syw", "业务员："}, {"shp", "产品名称："}};
    for (const auto &l : lists) {
        const QString name = QString::fromLatin1(l.name);
        auto *combo = new QComboBox;
        combo->setObjectName(name + QStringLiteral("cb"));
        combo->setFixedWidth(20);
        combo->view()->setMinimumWidth(180);
        QLineEdit *box = addBox(name, QString::fromUtf8(l.label), row, combo);
        combo->setAccessibleName(box->accessibleName() + QStringLiteral("列表"));
        m_drops.insert(name, combo);
        // Only the box text is set; filter reads the boxes, so a typed value works the same as a
        // chosen one.
        connect(combo, &QComboBox::activated, box,
                [box, combo](int i) { box->setText(combo->itemText(i)); });
    }
    v->addWidget(row);

    auto *buttons = new QWidget;
    auto *hb = new QHBoxLayout(buttons);
    hb->setContentsMargins(0, 0, 0, 0);
    m_kindLabel = new QLabel;
    m_kindLabel->setObjectName(QStringLiteral("bbmc"));
    QFont bold = m_kindLabel->font();
    bold.setBold(true);
    m_kindLabel->setFont(bold);
    hb->addWidget(m_kindLabel);
    hb->addStretch(1);
    const struct {
        const char *caption, *name;
    } captions[] = {{"确定 &T", "qdbtn"},
                    {"选择报表&T", "xzbtn"},
                    {"打印对账单&P", "dybtn"},
                    {"导出Excel", "dcbtn"},
                    {"关闭 &X", "gbbtn"}};
    for (const auto &c : captions) {
        QPushButton *b = makeButton(QString::fromUtf8(c.caption), c.name);
        m_buttons.insert(QString::fromLatin1(c.name), b);
        hb->addWidget(b);
    }
    v->addWidget(buttons);

    m_kindMenu = new QMenu(this);
    m_kindMenu->setObjectName(QStringLiteral("xzmenu"));
    // Each entry calls chooseKind, which runs the kind at once, unlike setKind.
    for (StatKind k : DeliveryStatistics::kinds())
        m_kindMenu->addAction(DeliveryStatistics::name(k), this, [this, k] { chooseKind(k); });

    // m_grid must exist before the splitter is built, since it goes into the splitter's first
    // pane.
    buildGrid();
    m_chartPanel = new QWidget;
    m_chartPanel->setObjectName(QStringLiteral("tbpanel"));
    auto *cv = new QVBoxLayout(m_chartPanel);
    cv->setContentsMargins(0, 0, 0, 0);
    auto *chartTitle = new QLabel(QStringLiteral("图表"));
    chartTitle->setFont(bold);
    m_chart = new BarChart;
    m_chart->setObjectName(QStringLiteral("tbchart"));
    m_chart->setAccessibleName(QStringLiteral("图表"));
    QPushButton *save = makeButton(QStringLiteral("保存图片"), "savechart");
    m_buttons.insert(QStringLiteral("savechart"), save);
    auto *ch = new QHBoxLayout;
    ch->addWidget(chartTitle);
    ch->addStretch(1);
    ch->addWidget(save);
    cv->addLayout(ch);
    cv->addWidget(m_chart, 1);
    // The panel stays hidden until refreshChart runs a summary kind.
    m_chartPanel->hide();
    auto *split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("tjsplit"));
    split->addWidget(m_grid);
    split->addWidget(m_chartPanel);
    split->setStretchFactor(0, 1);
    // When the splitter has extra width, the chart pane gets twice the grid's share.
    split->setStretchFactor(1, 2);
    v->addWidget(split, 1);

    connect(button(QStringLiteral("qdbtn")), &QPushButton::clicked, this, [this] { runKind(); });
    connect(button(QStringLiteral("xzbtn")), &QPushButton::clicked, this, [this] {
        // The menu opens at the button's lower left corner, mapped to screen coordinates.
        m_kindMenu->popup(button(QStringLiteral("xzbtn"))->mapToGlobal(
            QPoint(0, button(QStringLiteral("xzbtn"))->height())));
    });
    connect(button(QStringLiteral("dybtn")), &QPushButton::clicked, this, &Ttj_Form::printStatement);
    connect(button(QStringLiteral("dcbtn")), &QPushButton::clicked, this, &Ttj_Form::exportGrid);
    connect(button(QStringLiteral("gbbtn")), &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &Ttj_Form::saveChart);
    // The dialog starts on the statement kind with its columns shown; nothing is queried until a
    // button or menu entry asks.
    setKind(StatKind::Statement);
    showColumns(StatKind::Statement);
}

Ttj_Form::~Ttj_Form() = default;

QPushButton *Ttj_Form::button(const QString &name) const { return m_buttons.value(name); }

QLineEdit *Ttj_Form::addBox(const QString &name, const QString &label, QWidget *row, QWidget *side)
{
    auto *h = static_cast<QHBoxLayout *>(row->layout());
    auto *l = new QLabel(label);
    auto *box = new QLineEdit;
    box->setObjectName(name);
    // Spaces are removed as well as the full-width colon, so "日期 从：" gives "日期从".
    box->setAccessibleName(QString(label).remove(QStringLiteral("：")).remove(QLatin1Char(' ')));
    box->setMinimumWidth(80);
    l->setBuddy(box);
    h->addWidget(l);
    h->addWidget(box, 1);
    h->addWidget(side);
    m_boxes.insert(name, box);
    return box;
}

void Ttj_Form::buildGrid()
{
    m_grid = makeReportGrid(QStringLiteral("tjgrid"), QStringLiteral("送货统计报表"), kColumns,
                            {QStringLiteral("客户名称"), QStringLiteral("合计："),
                             {QStringLiteral("数量"), QStringLiteral("金额")}, QStringLiteral("金额")},
                            *m_rows);
}

// Only m_kind and the label change; m_shown, the grid and the chart stay as they are until a run.
void Ttj_Form::setKind(StatKind kind)
{
    m_kind = kind;
    m_kindLabel->setText(QStringLiteral("当前报表：") + DeliveryStatistics::name(kind));
}

StatFilter Ttj_Form::filter() const
{
    auto t = [this](const char *name) { return m_boxes.value(QString::fromLatin1(name))->text(); };
    // The texts go in the order of StatFilter's members: from date, to date, customer, plate,
    // salesperson, product.
    return {t("fd"), t("td"), t("skh"), t("scp"), t("syw"), t("shp")};
}

// An invalid query shows its error as a warning and a DbError while opening shows as an error;
// both return false and leave m_rows as the caller must then treat it, without touching m_shown.
bool Ttj_Form::open(const StatQuery &query)
{
    if (!query.ok()) {
        Dialogs::instance().warn(query.error);
        return false;
    }
    try {
        DeliveryStatistics::open(*m_rows, query);
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
        return false;
    }
    return true;
}

bool Ttj_Form::runKind()
{
    // The print-only kind is not run: the printed rows stay until another kind is chosen.
    if (m_kind == StatKind::PrintOnly)
        return false;
    // The grid and chart are changed only after the open succeeds, so a failed run leaves the
    // previous result and m_shown in place.
    const StatKind kind = m_kind;
    if (!open(DeliveryStatistics::build(kind, filter())))
        return false;
    m_shown = kind;
    showColumns(kind);
    refreshChart(kind);
    return true;
}

void Ttj_Form::chooseKind(StatKind kind)
{
    setKind(kind);
    runKind();
}

// A detail kind shows every column except 月份. A summary shows 客户名称 unless the kind is Month, 月份
// only when hasMonth(kind), and always 金额. For example, a summary without a month shows just 客户名称
// and 金额. The 客户名称 column takes groupTitle(kind) as its title, and the footer is refreshed after
// the visibility changes.
void Ttj_Form::showColumns(StatKind kind)
{
    const bool summary = DeliveryStatistics::isSummary(kind);
    for (const ReportColumn &c : kColumns) {
        const QString field = QString::fromUtf8(c.field);
        bool visible = !summary && field != QStringLiteral("月份");
        if (summary)
            visible = (field == QStringLiteral("客户名称") && kind != StatKind::Month) ||
                      (field == QStringLiteral("月份") && DeliveryStatistics::hasMonth(kind)) ||
                      field == QStringLiteral("金额");
        m_grid->setColumnVisible(field, visible);
    }
    m_grid->setColumnTitle(QStringLiteral("客户名称"), DeliveryStatistics::groupTitle(kind));
    m_grid->refreshFooter();
}

// The title and bars are set for every kind, but the panel is visible only for a summary; the bars
// come from the rows just opened.
void Ttj_Form::refreshChart(StatKind kind)
{
    const bool summary = DeliveryStatistics::isSummary(kind);
    m_chartPanel->setVisible(summary);
    m_chart->setTitle(statchart::title(kind));
    m_chart->setBars(statchart::series(kind, *m_rows));
}

// The statement rows are opened with the current filter, then kind and m_shown both become
// PrintOnly. After that, "确定 &T" does nothing and export writes these rows until another kind is
// chosen.
void Ttj_Form::printStatement()
{
    const StatFilter f = filter();
    if (!open(DeliveryStatistics::printStatement(f)))
        return;
    setKind(StatKind::PrintOnly);
    m_shown = StatKind::PrintOnly;
    showColumns(StatKind::PrintOnly);
    refreshChart(StatKind::PrintOnly);
    // Every line prints: a statement of many thousands of lines takes a long while to lay out.
    constexpr int kManyLines = 20000;
    // The question is asked only above 20000 rows; 20001 rows asks, 20000 does not. If the user
    // declines, the rows stay in the grid but nothing prints.
    if (m_rows->rowCount() > kManyLines &&
        !Dialogs::instance().ask(QStringLiteral("对账单共有%1行，打印需要较长时间。\r"
                                                "建议先填写日期或客户缩小范围。是否继续打印？")
                                     .arg(m_rows->rowCount())))
        return;
    ReportEngine engine(m_data.store().folder());
    DataSetCursor cursor(*m_rows);
    // The cursor is placed on the first row before prepare reads the data through it.
    cursor.first();
    try {
        statementprint::prepare(engine, m_data.store(), *m_rows, cursor, f);
        engine.Preview(this);
    } catch (const DbError &e) {
        // A DbError from preparing or previewing is shown and the dialog stays open.
        Dialogs::instance().error(e.text());
    }
}

void Ttj_Form::exportGrid()
{
    // The print-only kind writes out the rows shown; any other kind is run again first.
    if (m_kind != StatKind::PrintOnly && !runKind())
        return;
    try {
        // The spreadsheet title is the name of m_kind, which for a kind just run equals m_shown.
        SpreadsheetExchange::ExportGrid(m_grid->view(), DeliveryStatistics::name(m_kind));
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
    }
}

void Ttj_Form::saveChart()
{
    // The suggested file sits in the user's pictures folder and is named after m_shown, the kind
    // the chart shows.
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
            .filePath(DeliveryStatistics::name(m_shown) + QStringLiteral(".png"));
    QString path = Dialogs::instance().saveFile(QStringLiteral("保存图表"), suggested,
                                                QStringLiteral("PNG 图片 (*.png)"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    // ".png" is added only when missing in any letter case, so "chart.PNG" is kept as it is.
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    // expandedTo takes the larger of each dimension: a chart of 600×700 is saved at 800×700.
    if (!m_chart->savePng(path, m_chart->size().expandedTo(QSize(800, 500))))
        Dialogs::instance().warn(QStringLiteral("图表没有保存：无法写入 ") + path);
}

void Ttj_Form::resetPickers()
{
    const QSignalBlocker b1(m_fromPicker);
    const QSignalBlocker b2(m_toPicker);
    m_fromPicker->setDate(QDate::currentDate().addDays(-30));
    m_toPicker->setDate(QDate::currentDate());
}

// Each drop-down is refilled from its value list in MainData; index -1 leaves no entry chosen, and
// since activated fires only on user choice, the boxes keep their text.
void Ttj_Form::loadDropDowns()
{
    const struct {
        const char *box, *list;
    } lists[] = {{"skh", "skhqry"}, {"scp", "scpqry"}, {"syw", "sywqry"}, {"shp", "shpqry"}};
    for (const auto &l : lists) {
        QComboBox *combo = m_drops.value(QString::fromLatin1(l.box));
        if (DataSet *list = m_data.valueList(QString::fromLatin1(l.list)))
            list->open();
        const QStringList values = m_data.values(QString::fromLatin1(l.list));
        combo->clear();
        combo->addItems(values);
        combo->setCurrentIndex(-1);
    }
}

void Ttj_Form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    loadDropDowns();
    // The lists are reloaded before the dates are reset.
    resetPickers();
}

void Ttj_Form::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // ActivationChange arrives both on losing and on gaining focus; the check resets the dates
    // only when the dialog becomes active, so returning to it discards dates set before leaving.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        resetPickers();
}

} // namespace zentavo
