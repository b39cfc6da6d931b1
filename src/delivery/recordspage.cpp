/*
 * Builds the stored-notes page: two rows of filter boxes over a vertical splitter holding the
 * notes grid above the lines grid. Every change to a filter box runs NoteSearch again over the
 * notes dataset. The date pickers and the narrow drop-downs only write text into their boxes, so
 * they search the same way typing does. The note menu and the line menu hand their commands to
 * NoteStatus inside guarded, and NoteStatus's linesEditable signal together with the grids' focus
 * changes decides when the lines grid can be edited. setDateRange writes both date boxes under
 * m_quiet so that only one search follows, and a server notice on the issued channel searches
 * again while the list is open.
 */
#include "delivery/recordspage.h"

#include "core/errorboundary.h"
#include "core/amounttext.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "data/servernotices.h"
#include "delivery/notestore.h"
#include "delivery/linegrid.h"
#include "widgets/datagrid.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace zentavo {

namespace {

// Keys in m_boxes for the three boxes that feed no single column; every other box is keyed by its
// column name, and filter() reads them back by these same strings.
const QString kSmart = QStringLiteral("智能查询");
const QString kFrom = QStringLiteral("日期从");
const QString kTo = QStringLiteral("日期到");

// Column box: its column, label, objectName and value list.
struct ColumnBox {
    const char *column;
    const char *label;
    const char *name;
    const char *list;
};
// The first entry goes on the first filter row after the dates and the rest go on the second. list
// is the name that loadDropDowns passes to its callback to get that drop-down's values.
const ColumnBox kColumnBoxes[] = {
    {"客户名称", "客户名称：", "skh", "skhqry"}, {"送货车牌", "车牌：", "scp", "scpqry"},
    {"业务员", "业务员：", "syw", "sywqry"},     {"状态", "状态：", "szt", "sztqry"},
    {"签回人员", "签回人：", "sqh", "sqhqry"},   {"开单人员", "开单人：", "skd", "skdqry"},
    {"收款方式", "收款方式：", "ssk", "sskqry"},
};

// The notes grid passes an empty title for every column; sortable is false only for the amount,
// payment, dispatch, customer-number and purchase-number columns listed below.
GridColumn noteColumn(const char *field, int width, bool sortable)
{
    return GridColumn::make(field, "", width).sorted(sortable);
}

} // namespace

// NoteStatus works on the same two datasets and is parented to the page, so Qt deletes it with the
// page.
RecordsPage::RecordsPage(DataSet &notes, DataSet &lines, QWidget *parent)
    : QWidget(parent), m_notes(notes), m_lines(lines), m_status(new NoteStatus(notes, lines, this))
{
    setObjectName(QStringLiteral("TabSheet2"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);

    auto *row1 = new QWidget;
    auto *row2 = new QWidget;
    auto *h1 = new QHBoxLayout(row1);
    auto *h2 = new QHBoxLayout(row2);
    for (auto *h : {h1, h2}) {
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(3);
    }
    // addBox casts the row's layout to QHBoxLayout, so h1 and h2 must already be set on row1 and
    // row2 before any box is added.
    addBox(kSmart, QStringLiteral("智能查询："), "znss", row1);
    m_fromPicker = new QDateEdit;
    m_fromPicker->setObjectName(QStringLiteral("srqdt"));
    m_toPicker = new QDateEdit;
    m_toPicker->setObjectName(QStringLiteral("trqdt"));
    QLineEdit *from = addBox(kFrom, QStringLiteral("日期从："), "srq", row1, m_fromPicker);
    QLineEdit *to = addBox(kTo, QStringLiteral("日期到："), "trq", row1, m_toPicker);
    for (auto [picker, box] : {std::pair{m_fromPicker, from}, std::pair{m_toPicker, to}}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(NoteSearch::dateFormat());
        // The date is set before the dateChanged connection below, so the date boxes start empty
        // (no date filter) while the pickers show today.
        picker->setDate(QDate::currentDate());
        // The whole date shows: a picker squeezed below its size hint clips it to a glyph.
        picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        picker->setAccessibleName(box->accessibleName() + QStringLiteral("日历"));
        // A picked date becomes text in NoteSearch::dateFormat in its box, and the box's
        // textChanged then runs the search. Picking and typing therefore take one path.
        connect(picker, &QDateEdit::dateChanged, box,
                [box](const QDate &d) { box->setText(d.toString(NoteSearch::dateFormat())); });
    }
    // The pickers open on a date without writing it: picking that very date writes it too.
    for (auto [picker, box] : {std::pair{m_fromPicker, from}, std::pair{m_toPicker, to}})
        connect(picker->calendarWidget(), &QCalendarWidget::clicked, box,
                [box](const QDate &d) { box->setText(d.toString(NoteSearch::dateFormat())); });
    // Enter in the from-box moves on to the to-box instead of doing anything else.
    connect(from, &QLineEdit::returnPressed, to, [to] { to->setFocus(); });
    // Counts the column boxes so that only the first one (客户名称) lands on row1.
    int n = 0;
    for (const ColumnBox &b : kColumnBoxes) {
        auto *combo = new QComboBox;
        combo->setObjectName(QString::fromLatin1(b.name) + QStringLiteral("cb"));
        // Only the arrow shows beside its box, while the popup list is kept at least 160 pixels
        // wide so its values can be read.
        combo->setFixedWidth(20);
        combo->view()->setMinimumWidth(160);
        QLineEdit *box = addBox(QString::fromUtf8(b.column), QString::fromUtf8(b.label), b.name,
                                n++ == 0 ? row1 : row2, combo);
        combo->setAccessibleName(box->accessibleName() + QStringLiteral("列表"));
        m_drops.insert(QString::fromUtf8(b.column), combo);
        // activated fires only on a user pick, so the combo being filled in loadDropDowns never
        // writes the box or starts a search.
        connect(combo, &QComboBox::activated, box,
                [box, combo](int i) { box->setText(combo->itemText(i)); });
    }
    m_operate = new QPushButton(QStringLiteral("送货单操作&E"));
    m_operate->setObjectName(QStringLiteral("czbtn"));
    m_operate->setAccessibleName(QStringLiteral("送货单操作E"));
    m_printButton = new QPushButton(QStringLiteral("送货单打印&P"));
    m_printButton->setObjectName(QStringLiteral("dybtn"));
    m_printButton->setAccessibleName(QStringLiteral("送货单打印P"));
    h2->addStretch(1);
    h2->addWidget(m_operate);
    h2->addWidget(m_printButton);
    h1->addStretch(1);
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("cxts"));
    m_message->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_message->setWordWrap(true);
    // Hidden until a search gives a reason; search() shows it again only when that text is
    // non-empty.
    m_message->hide();
    v->addWidget(row1);
    v->addWidget(row2);
    v->addWidget(m_message);

    buildGrids();
    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(m_notesGrid);
    split->addWidget(m_linesGrid);
    // Extra height is shared 3:2, so of 500 spare pixels the notes grid gets 300 and the lines
    // grid 200.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    v->addWidget(split, 1);

    // On a database server a note issued at another workstation shows in the list at once.
    try {
        notes.store().listen(NoteStore::issuedChannel());
    } catch (const DbError &e) {
        qWarning("%s", e.what()); // the list then shows it when it is next searched
    }
    // Without a notices object, the list changes only when the boxes are changed.
    if (ServerNotices *notices = notes.store().notices())
        connect(notices, &ServerNotices::notice, this, [this](const QString &channel) {
            // Only while the list is open, so a notice arriving before the first search does not
            // open it.
            if (channel == NoteStore::issuedChannel() && m_notes.isOpen())
                search();
        });

    m_noteMenu = new QMenu(this);
    m_noteMenu->setObjectName(QStringLiteral("czmenu"));
    // One action per NoteStatus entry, each capturing its entry by value for runEntry.
    for (NoteStatus::Entry e : NoteStatus::entries())
        m_noteMenu->addAction(NoteStatus::caption(e), this, [this, e] { runEntry(e); });
    m_lineMenu = new QMenu(this);
    m_lineMenu->setObjectName(QStringLiteral("mxmenu"));
    // These captions are also the strings runLineCommand compares against, so a caption changed
    // here must change there too.
    for (const char *c : {"增加", "修改", "删除"}) {
        const QString caption = QString::fromUtf8(c);
        m_lineMenu->addAction(caption, this, [this, caption] { runLineCommand(caption); });
    }
    m_linesGrid->setContextMenu(m_lineMenu);

    // The note menu pops up at the mouse pointer, not under the button.
    connect(m_operate, &QPushButton::clicked, this, [this] { m_noteMenu->popup(QCursor::pos()); });
    connect(m_printButton, &QPushButton::clicked, this, [this] {
        // With no hook set, the button does nothing; errors from the hook are caught by guarded.
        if (m_print)
            guarded(m_print);
    });
    // The lines grid becomes editable only when NoteStatus says so. Focus moving into the notes
    // grid makes it read-only again, and focus leaving it lets NoteStatus finish any line edit.
    connect(m_status, &NoteStatus::linesEditable, this,
            [this](bool editable) { m_linesGrid->setReadOnly(!editable); });
    connect(m_notesGrid, &DataGrid::focusIn, this, [this] { m_linesGrid->setReadOnly(true); });
    connect(m_linesGrid, &DataGrid::focusOut, this,
            [this] { guarded([this] { m_status->linesLeft(); }); });
    // Sorting moves the current row, and with it the lines are read again.
}

// Adds a label, a box and an optional drop-down to the row and registers the box under key. The
// accessible name is the label without its full-width colon, for example "日期从：" becomes "日期从", and
// the picker and combo accessible names extend that.
QLineEdit *RecordsPage::addBox(const QString &key, const QString &label, const char *name,
                               QWidget *row, QWidget *dropDown)
{
    auto *h = static_cast<QHBoxLayout *>(row->layout());
    auto *l = new QLabel(label);
    auto *box = new QLineEdit;
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(QString(label).remove(QStringLiteral("：")));
    // The smart-search box is at least 140 pixels wide and stretches twice as much as the others,
    // which are at least 80.
    box->setMinimumWidth(key == kSmart ? 140 : 80);
    l->setBuddy(box);
    h->addWidget(l);
    h->addWidget(box, key == kSmart ? 2 : 1);
    if (dropDown)
        h->addWidget(dropDown);
    m_boxes.insert(key, box);
    // Every edit searches at once unless m_quiet is set, which setDateRange uses to write both
    // bounds and search only once.
    connect(box, &QLineEdit::textChanged, this, [this] {
        if (!m_quiet)
            search();
    });
    return box;
}

void RecordsPage::buildGrids()
{
    m_notesGrid = new DataGrid;
    m_notesGrid->setObjectName(QStringLiteral("shdgrid"));
    m_notesGrid->setAccessibleName(QStringLiteral("送货单"));
    m_notesGrid->setToolTip(QStringLiteral("按 每栏标题 可以排序"));
    QList<GridColumn> cols = {
        noteColumn("日期", 115, true),     noteColumn("送货单号", 96, true),
        noteColumn("客户名称", 150, true), noteColumn("状态", 60, true),
        noteColumn("总金额", 76, false),   noteColumn("签回人员", 73, true),
        noteColumn("签回时间", 114, true), noteColumn("送货车牌", 87, true),
        noteColumn("送货地址", 100, true), noteColumn("收款方式", 80, false),
        noteColumn("发货方式", 70, false), noteColumn("联系电话", 100, true),
        noteColumn("开单人员", 77, true),  noteColumn("业务员", 70, true),
        noteColumn("录入人员", 76, true),  noteColumn("录入时间", 100, true),
        noteColumn("客户编号", 80, false), noteColumn("采购单号", 80, false),
        noteColumn("备注", 100, true),
    };
    // Indexes 3 and 4 are 状态 and 总金额 in the list above: "合计：" shows under the status column next
    // to the sum of the totals. Reordering the list moves these footers.
    cols[3].footer = GridColumn::Footer::Text;
    cols[3].footerText = QStringLiteral("合计：");
    cols[4].footer = GridColumn::Footer::Sum;
    m_notesGrid->setColumns(cols);
    m_notesGrid->view()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_notesGrid->setDataSet(&m_notes);
    m_notesGrid->setReadOnly(true);
    // Each row is coloured by its own 状态 value through NoteStatus::rowColor.
    m_notesGrid->setRowColor([this](int row) {
        return NoteStatus::rowColor(m_notes.valueAt(row, QStringLiteral("状态")).toString());
    });

    m_linesGrid = new DataGrid;
    m_linesGrid->setObjectName(QStringLiteral("shdspgrid"));
    m_linesGrid->setAccessibleName(QStringLiteral("送货单明细"));
    m_linesGrid->setColumns(
        linegrid::columns({80, 75, 68, 49, 37, 45, 43, 44, 49, 49, 44, 54, 47, 43, 45, 52, 67, 91}));
    // Titles on two lines: one wider than its column breaks before a bracket or at its
    // middle, measured in the font of the main window.
    QFont titleFont(QStringLiteral("新宋体"));
    titleFont.setPixelSize(15);
    const QFontMetrics fm(titleFont);
    const QList<GridColumn> lineColumns = m_linesGrid->columns();
    for (const GridColumn &c : lineColumns) {
        QString title = c.title.isEmpty() ? c.field : c.title;
        // A title fits when it is at most its width less 6 pixels; only wider titles get a break
        // mark.
        if (fm.horizontalAdvance(title) <= c.width - 6)
            continue;
        const qsizetype bracket = title.indexOf(QLatin1Char('('));
        // The '|' marks the break. It goes before a '(' that is not the first character, otherwise
        // at (size+1)/2: a five-character title breaks after its third character, a four-character
        // title after its second.
        title.insert(bracket > 0 ? bracket : (title.size() + 1) / 2, QLatin1Char('|'));
        m_linesGrid->setColumnTitle(c.field, title);
    }
    QHeaderView *titles = m_linesGrid->view()->horizontalHeader();
    // Leaves room for two lines of header text plus 6 pixels.
    titles->setMinimumHeight(2 * titles->fontMetrics().height() + 6);
    // Amounts, areas and codes are read whole.
    m_linesGrid->setFitToValues(true);
    m_linesGrid->setDataSet(&m_lines);
    m_linesGrid->setReadOnly(true);
}

// Each drop-down is refilled from the list named in kColumnBoxes and left with no item selected.
// Its box keeps its text, so no search runs.
void RecordsPage::loadDropDowns(const std::function<QStringList(const QString &)> &values)
{
    for (const ColumnBox &b : kColumnBoxes) {
        QComboBox *combo = m_drops.value(QString::fromUtf8(b.column));
        combo->clear();
        combo->addItems(values(QString::fromLatin1(b.list)));
        combo->setCurrentIndex(-1);
    }
}

NoteFilter RecordsPage::filter() const
{
    // The keys must match those given to addBox: the column names and the strings of kSmart, kFrom
    // and kTo.
    auto t = [this](const char *key) { return m_boxes.value(QString::fromUtf8(key))->text(); };
    NoteFilter f;
    f.smart = t("智能查询");
    f.dateFrom = t("日期从");
    f.dateTo = t("日期到");
    f.customer = t("客户名称");
    f.plate = t("送货车牌");
    f.status = t("状态");
    f.signer = t("签回人员");
    f.issuer = t("开单人员");
    f.salesman = t("业务员");
    f.payment = t("收款方式");
    return f;
}

void RecordsPage::search()
{
    QString why;
    try {
        // The lines follow the selected note as the list is opened again.
        why = NoteSearch::run(m_notes, filter());
    } catch (const DbError &e) {
        // Typing goes on; the list stays as it was and the reason shows beside the boxes.
        why = e.message();
    }
    m_message->setText(why);
    m_message->setVisible(!why.isEmpty());
}

void RecordsPage::setDateRange(const QDate &from, const QDate &to)
{
    {
        // The blockers stop the pickers writing their boxes, which would start two searches of
        // their own.
        const QSignalBlocker b1(m_fromPicker);
        const QSignalBlocker b2(m_toPicker);
        m_fromPicker->setDate(from);
        m_toPicker->setDate(to);
    }
    // m_quiet stops each box's textChanged from searching, so the search below is the only one.
    m_quiet = true;
    m_boxes.value(kFrom)->setText(from.toString(NoteSearch::dateFormat()));
    m_boxes.value(kTo)->setText(to.toString(NoteSearch::dateFormat()));
    m_quiet = false;
    search();
}

// Both pickers are blocked, so neither box is written and no search runs.
void RecordsPage::setPickerDates(const QDate &from, const QDate &to)
{
    const QSignalBlocker b1(m_fromPicker);
    const QSignalBlocker b2(m_toPicker);
    m_fromPicker->setDate(from);
    m_toPicker->setDate(to);
}

void RecordsPage::runEntry(NoteStatus::Entry entry)
{
    guarded([&] { m_status->apply(entry); });
}

void RecordsPage::runLineCommand(const QString &caption)
{
    guarded([&] {
        // After a line is added, focus goes to the lines grid on 商品编号, so typing starts in that
        // column.
        if (caption == QStringLiteral("增加")) {
            if (m_status->addLine()) {
                m_linesGrid->setFocus();
                m_linesGrid->setCurrentField(QStringLiteral("商品编号"));
            }
        } else if (caption == QStringLiteral("修改")) {
            // Focus moves only when NoteStatus has begun the correction.
            if (m_status->beginLineCorrection())
                m_linesGrid->setFocus();
        } else if (caption == QStringLiteral("删除")) {
            m_status->removeLine();
        }
    });
}

} // namespace zentavo
