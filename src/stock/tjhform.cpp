/*
 * Purchase note entry and browsing window. It keeps two DataSets: m_heads over purM, holding every
 * note or a search result, and m_lines over purD, filtered by the 单据编号 parameter. The lines are
 * reloaded whenever the current head changes or is written, so they always belong to the current
 * note. The entry tab binds the head fields through FieldLink, shows a lines grid with a pop-up
 * menu, and has a code box that adds products through PurchaseNotes::enterCode; the browse tab
 * shows heads and lines read-only under a search box. A posted note is locked by showLock, a head
 * is written before any of its lines, and DbError from a database step is caught by guarded and
 * shown.
 */
#include "stock/tjhform.h"

#include "core/currentuser.h"
#include "core/datetext.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "stock/productpicker.h"
#include "widgets/boundeditors.h"
#include "widgets/datagrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace zentavo {

namespace {

const QString kNumber = QStringLiteral("单据编号");
const QString kState = QStringLiteral("状态");
const QString kCode = QStringLiteral("商品编号");
const QString kHint = QStringLiteral("鼠标右键选择弹出菜单功能进行增加进货货品");

// A "\r" in the caption becomes a line break on screen and is dropped from the accessible name,
// along with the full-width colon. For example, "编号/条码/名称/\r拼音码/五笔码  输入：" shows on two lines and
// is named "编号/条码/名称/拼音码/五笔码  输入".
QLabel *label(const QString &text, QWidget *buddy) {
    auto *l = new QLabel(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    l->setBuddy(buddy);
    buddy->setAccessibleName(QString(text).remove(QLatin1Char('\r')).remove(QChar(0xFF1A)));
    return l;
}

QPushButton *commandButton(const QString &caption, const char *name) {
    auto *b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')).trimmed());
    b->setAutoDefault(false);
    return b;
}

} // namespace

// m_lines reads only the lines whose 单据编号 equals its parameter, which reloadLines sets from the
// current head.
TJhForm::TJhForm(DataStore &store, QWidget *parent)
    : QDialog(parent), m_store(store), m_notes(store),
      m_numbering(store, DocumentNumbering::Kind::Purchase),
      m_heads(new DataSet(store, QStringLiteral("select * from purM"), this)),
      m_lines(new DataSet(store, QStringLiteral("select * from purD where 单据编号=:单据编号 "),
                          this)) {
    setObjectName(QStringLiteral("JhForm"));
    setWindowTitle(QStringLiteral("进货入库--过账后不能再修改，自动更新库存，有错误请开新单进行冲帐"
                                  "调整库存，数量可以为负数。"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // A line without its number belongs to the note the lines were read for.
    PurchaseNotes::attachLineRules(*m_lines,
                                   [this] { return m_lines->params().value(kNumber).toString(); });

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_tabs->addTab(buildEntryTab(), QStringLiteral("录入进货"));
    m_tabs->addTab(buildBrowseTab(), QStringLiteral("进货浏览"));

    auto *bar = new QHBoxLayout;
    const QList<QPair<QString, const char *>> buttons = {
        {QStringLiteral("增加 &A"), "addbtn"},   {QStringLiteral("复制 &C"), "copybtn"},
        {QStringLiteral("修改 &E"), "editbtn"},  {QStringLiteral("删除 &D"), "delbtn"},
        {QStringLiteral("关闭 &X"), "closebtn"}, {QStringLiteral("保存 &S"), "savebtn"},
        {QStringLiteral("过账 &U"), "postbtn"},
    };
    // The stretch pushes the command buttons to the right-hand end.
    bar->addStretch(1);
    for (const auto &[caption, name] : buttons) {
        QPushButton *b = commandButton(caption, name);
        bar->addWidget(b);
        m_buttons << b;
    }
    // The tooltip is set by caption, so this must match the list above exactly.
    button(QStringLiteral("复制 &C"))
        ->setToolTip(QStringLiteral("复制当前记录，生成新的进货记录。"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(m_tabs, 1);
    v->addLayout(bar);

    connect(button(QStringLiteral("增加 &A")), &QPushButton::clicked, this, &TJhForm::addNote);
    connect(button(QStringLiteral("复制 &C")), &QPushButton::clicked, this, &TJhForm::copyNote);
    connect(button(QStringLiteral("修改 &E")), &QPushButton::clicked, this, &TJhForm::editNote);
    connect(button(QStringLiteral("删除 &D")), &QPushButton::clicked, this, &TJhForm::deleteNote);
    connect(button(QStringLiteral("关闭 &X")), &QPushButton::clicked, this, &TJhForm::reject);
    connect(button(QStringLiteral("保存 &S")), &QPushButton::clicked, this, &TJhForm::saveNote);
    connect(button(QStringLiteral("过账 &U")), &QPushButton::clicked, this, &TJhForm::postNote);

    // A new note may not take the number of a stored one: their lines would run together.
    connect(m_heads, &DataSet::aboutToPost, this, [this] {
        const QString no = number();
        if (m_heads->state() == DataSet::State::Insert && !no.isEmpty() && m_notes.exists(no))
            throw DbError(QStringLiteral("进货编号“%1”已经存在,请换一个编号!").arg(no), QString());
    });
    // Moving to another head, or writing one, rereads the lines under that head's number.
    connect(m_heads, &DataSet::currentRowChanged, this, &TJhForm::reloadLines);
    connect(m_heads, &DataSet::posted, this, &TJhForm::reloadLines);
    connect(m_heads, &DataSet::rowChanged, this, &TJhForm::showLock);
    connect(m_heads, &DataSet::stateChanged, this, &TJhForm::showLock);
    // The first call always applies the lock, because m_lockShown starts unset.
    showLock();
}

TJhForm::~TJhForm() {
    // Hiding moves the focus out of an edited head, which writes it; that must happen while
    // the window is whole (its checks read the note store), not in QDialog's destructor.
    hide();
}

QWidget *TJhForm::buildEntryTab() {
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet1"));
    auto *v = new QVBoxLayout(tab);

    auto *top = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("进货入库"));
    QFont cf = caption->font();
    cf.setPixelSize(24);
    cf.setBold(true);
    caption->setFont(cf);
    top->addWidget(caption);
    m_entry = new QLineEdit;
    m_entry->setObjectName(QStringLiteral("bhedit"));
    QFont ef = m_entry->font();
    ef.setBold(true);
    ef.setPixelSize(21);
    m_entry->setFont(ef);
    top->addWidget(label(QStringLiteral("编号/条码/名称/\r拼音码/五笔码  输入："), m_entry));
    top->addWidget(m_entry, 2);
    m_state = new QLineEdit;
    m_state->setObjectName(QStringLiteral("ztedit"));
    m_state->setAccessibleName(QStringLiteral("状态"));
    m_state->setReadOnly(true);
    m_state->setFixedWidth(90);
    m_state->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    top->addWidget(m_state);
    v->addLayout(top);

    m_headPanel = new QWidget;
    m_headPanel->setObjectName(QStringLiteral("Panel2"));
    auto *g = new QHBoxLayout(m_headPanel);
    g->setContentsMargins(0, 0, 0, 0);
    m_number = new QLineEdit;
    m_number->setObjectName(QStringLiteral("djbh"));
    m_warehouse = new QComboBox;
    m_warehouse->setObjectName(QStringLiteral("ckmc"));
    m_supplier = new QComboBox;
    m_supplier->setObjectName(QStringLiteral("gys"));
    // Editable drop-downs with NoInsert: typed text is kept as the value but is not added to the
    // list.
    for (QComboBox *c : {m_warehouse, m_supplier}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    m_operator = new QLineEdit;
    m_operator->setObjectName(QStringLiteral("gh"));
    m_date = new QLineEdit;
    m_date->setObjectName(QStringLiteral("rq"));
    // Wide enough for a ten-character date plus some margin.
    m_date->setMinimumWidth(m_date->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-31")) +
                            12);
    m_datePicker = new QDateEdit;
    m_datePicker->setObjectName(QStringLiteral("rqdt"));
    m_datePicker->setCalendarPopup(true);
    m_datePicker->setDisplayFormat(datetext::storedFormat());
    // Only the calendar button shows, one digit wide plus 20 pixels; the date itself is edited in
    // m_date.
    m_datePicker->setFixedWidth(20 +
                                m_datePicker->fontMetrics().horizontalAdvance(QLatin1Char('0')));
    g->addWidget(label(QStringLiteral("进货编号："), m_number));
    g->addWidget(m_number, 2);
    g->addWidget(label(QStringLiteral("仓库："), m_warehouse));
    g->addWidget(m_warehouse, 2);
    g->addWidget(label(QStringLiteral("供应商："), m_supplier));
    g->addWidget(m_supplier, 3);
    g->addWidget(label(QStringLiteral("操作员："), m_operator));
    g->addWidget(m_operator, 1);
    g->addWidget(label(QStringLiteral("日期："), m_date));
    g->addWidget(m_date, 1);
    g->addWidget(m_datePicker);
    m_datePicker->setAccessibleName(QStringLiteral("日期日历"));
    v->addWidget(m_headPanel);

    // The number is written to the head only when focus leaves its box (PostOn::Leave), which is
    // where a duplicate number is refused. The state box is read-only and only displays the bound
    // value.
    m_links << FieldLink::bind(m_number, *m_heads, kNumber, PostOn::Leave)
            << FieldLink::bind(m_warehouse, *m_heads, QStringLiteral("仓库名称"))
            << FieldLink::bind(m_supplier, *m_heads, QStringLiteral("供应商"))
            << FieldLink::bind(m_operator, *m_heads, QStringLiteral("工号"))
            << FieldLink::bind(m_date, *m_heads, QStringLiteral("日期"))
            << FieldLink::bind(m_state, *m_heads, kState);
    // When a bound box fails to write its value, the refusal's text is shown as an error.
    for (FieldLink *l : m_links)
        connect(l, &FieldLink::postFailed, this,
                [](const QString &text) { Dialogs::instance().error(text); });
    connect(m_datePicker, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        // A pick is ignored when there is no current head or the note is posted. Otherwise it is
        // written as an ISO date into 日期.
        if (m_heads->currentRow() < 0 || isPosted())
            return;
        guarded([&] { m_heads->setValue(QStringLiteral("日期"), d.toString(Qt::ISODate)); });
    });
    // Entering a head control puts the head into editing.
    for (QWidget *w : QList<QWidget *>{m_number, m_warehouse, m_supplier, m_operator, m_date})
        w->installEventFilter(this);
    m_entry->installEventFilter(this);

    m_linesGrid = new DataGrid;
    m_linesGrid->setObjectName(QStringLiteral("jhgrid"));
    m_linesGrid->setToolTip(kHint);
    m_linesGrid->setEditorEnterLeavesGrid(false);
    m_linesGrid->view()->setAlternatingRowColors(true);
    // Passing true gives 商品编号 an ellipsis editor, whose button opens the product picker through
    // the handler below.
    buildLineColumns(m_linesGrid, true);
    m_linesGrid->setDataSet(m_lines);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->addAction(QStringLiteral("增加 &A"), this, &TJhForm::addLine);
    m_menu->addAction(QStringLiteral("修改 &E"), this, &TJhForm::editLine);
    m_menu->addAction(QStringLiteral("删除 &D"), this, &TJhForm::deleteLine);
    m_linesGrid->setContextMenu(m_menu);
    connect(m_linesGrid, &DataGrid::editButtonClicked, this, [this](const QString &field) {
        if (field == kCode)
            pickProduct();
    });
    // Leaving the lines grid writes the line being edited, so no half-entered line is left behind
    // when focus moves to the head or the buttons.
    connect(m_linesGrid, &DataGrid::focusOut, this,
            [this] { guarded([this] { m_lines->post(); }); });
    v->addWidget(m_linesGrid, 1);
    auto *status = new QLabel(kHint);
    status->setObjectName(QStringLiteral("StatusBar1"));
    v->addWidget(status);

    // editingFinished fires on Enter and also when the box loses focus; runEntry ignores empty
    // text and nested runs.
    connect(m_entry, &QLineEdit::editingFinished, this, &TJhForm::runEntry);
    return tab;
}

QWidget *TJhForm::buildBrowseTab() {
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet2"));
    auto *v = new QVBoxLayout(tab);
    auto *top = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("znss"));
    top->addWidget(label(QStringLiteral("智能查询："), m_search));
    top->addWidget(m_search, 1);
    v->addLayout(top);

    m_headsGrid = new DataGrid;
    m_headsGrid->setObjectName(QStringLiteral("hgrid"));
    m_headsGrid->setReadOnly(true);
    auto col = [](const char *field, int width) {
        GridColumn c;
        c.field = QString::fromUtf8(field);
        c.width = width;
        return c;
    };
    m_headsGrid->setColumns({col("日期", 100), col("单据编号", 120), col("供应商", 200),
                             col("仓库名称", 120), col("工号", 60), col("状态", 60)});
    m_headsGrid->setDataSet(m_heads);
    m_browseLines = new DataGrid;
    m_browseLines->setObjectName(QStringLiteral("dgrid"));
    m_browseLines->setReadOnly(true);
    buildLineColumns(m_browseLines, false);
    m_browseLines->setDataSet(m_lines);
    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(m_headsGrid);
    split->addWidget(m_browseLines);
    v->addWidget(split, 1);

    connect(m_search, &QLineEdit::textEdited, this, &TJhForm::search);
    // A double-click makes that note current, which reloads its lines, and then switches to the
    // entry tab.
    connect(m_headsGrid, &DataGrid::rowDoubleClicked, this, [this](int row) {
        guarded([&] { m_heads->setCurrentRow(row); });
        m_tabs->setCurrentIndex(0);
    });
    return tab;
}

// The editor grid and the browse grid share this layout. 单位 holds the "合计：" label and 数量 and 金额
// are summed; ellipsis adds the picker button to 商品编号. showLock calls this again to drop or
// restore the button as the lock changes.
void TJhForm::buildLineColumns(DataGrid *grid, bool ellipsis) {
    auto col = [](const char *field, int width, const char *title = "") {
        GridColumn c;
        c.field = QString::fromUtf8(field);
        c.title = QString::fromUtf8(title);
        c.width = width;
        return c;
    };
    QList<GridColumn> cols = {col("商品编号", 90), col("名称", 200),     col("单位", 60),
                              col("数量", 80),     col("进价", 80),      col("折扣", 60, "折扣(%)"),
                              col("金额", 80),     col("规格型号", 100), col("类别", 100),
                              col("产地", 100),    col("备注", 120)};
    if (ellipsis)
        cols[0].editor = GridColumn::Editor::Ellipsis;
    cols[2].footer = GridColumn::Footer::Text;
    cols[2].footerText = QStringLiteral("合计：");
    cols[3].footer = GridColumn::Footer::Sum;
    cols[6].footer = GridColumn::Footer::Sum;
    grid->setColumns(cols);
}

QPushButton *TJhForm::button(const QString &caption) const {
    for (QPushButton *b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// The same clock goes to the numbering, so new notes get their number and their date from one day.
void TJhForm::setClock(std::function<QDate()> clock) {
    m_clock = clock;
    m_numbering.setClock(std::move(clock));
}

QDate TJhForm::today() const {
    return m_clock ? m_clock() : QDate::currentDate();
}

// Empty when there is no current head; callers pass this as the lines' parameter and as the note
// to act on.
QString TJhForm::number() const {
    return m_heads->currentRow() < 0 ? QString() : m_heads->text(kNumber);
}

// A note counts as posted when its 状态 text equals PurchaseNotes::postedStatus(); with no current
// head it is not posted.
bool TJhForm::isPosted() const {
    return m_heads->currentRow() >= 0 && m_heads->text(kState) == PurchaseNotes::postedStatus();
}

bool TJhForm::guarded(const std::function<void()> &f) {
    try {
        f();
        return true;
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
        return false;
    }
}

int TJhForm::exec() {
    setWindowState(windowState() | Qt::WindowMaximized);
    return QDialog::exec();
}

void TJhForm::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    reloadLists();
    {
        QSignalBlocker block(m_datePicker);
        m_datePicker->setDate(today());
    }
    openData();
}

void TJhForm::openData() {
    guarded([this] {
        // The heads open only once, so showing the window again keeps the current note and any
        // search.
        if (!m_heads->isOpen())
            m_heads->open();
        reloadLines();
    });
}

void TJhForm::reloadLists() {
    guarded([this] {
        const QList<QPair<QComboBox *, QString>> lists = {
            {m_warehouse, QStringLiteral("select distinct 仓库名称 from purm order by 仓库名称")},
            {m_supplier, QStringLiteral("select distinct 供应商 from purm order by 供应商")},
        };
        for (const auto &[box, sql] : lists) {
            QStringList items;
            m_store.forEachRow(sql, {}, [&](const RowView &row) {
                const QString v = row.value(0).toString();
                if (!v.isEmpty())
                    items << v;
            });
            QSignalBlocker block(box);
            // The text shown or typed before the refill is put back, even when it is not in the
            // new list. Empty values are left out of the list.
            const QString shown = box->currentText();
            box->clear();
            box->addItems(items);
            box->setCurrentIndex(-1);
            box->setEditText(shown);
        }
    });
}

void TJhForm::reloadLines() {
    guarded([this] {
        const QString no = number();
        // When the same note's lines are still being edited, nothing is reloaded, so an unfinished
        // line is not written or lost.
        if (m_lines->isOpen() && m_lines->params().value(kNumber).toString() == no &&
            m_lines->isEditing())
            return; // the same note: an edit in progress stays
        // A pending line is written before the parameter changes. If that throws, guarded stops
        // here and the lines stay on the old note.
        m_lines->post();
        m_lines->setParam(kNumber, no);
        if (m_lines->isOpen())
            m_lines->reopen();
        else
            m_lines->open();
    });
    // Runs even when the reload failed, so the lock always follows the current head.
    showLock();
}

void TJhForm::showLock() {
    const bool posted = isPosted();
    const bool newHead = m_heads->state() == DataSet::State::Insert;
    // A stored head keeps its number: its lines are filed under it.
    m_number->setReadOnly(!newHead);
    // Rebuilding the columns resets the grid, so it is done only on the first call and when the
    // posted state actually changes.
    if (m_lockShown && posted == m_lockPosted)
        return;
    m_lockShown = true;
    m_lockPosted = posted;
    m_headPanel->setEnabled(!posted);
    m_linesGrid->setReadOnly(posted);
    buildLineColumns(m_linesGrid, !posted);
}

void TJhForm::writeHead() {
    m_heads->post();
}

// On focus entering the code box, the head is written. On focus entering a head control, an
// existing unposted head is put into editing. The event is always passed on and never consumed.
bool TJhForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_entry) {
            // The lines are filed under the head: it is written before any line. A refusal is
            // shown when the entry runs (leaving the number box has already said it once).
            try {
                writeHead();
            } catch (const DbError &) {
            }
        } else if (m_heads->currentRow() >= 0 && !isPosted()) {
            guarded([this] { m_heads->edit(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TJhForm::addNote() {
    // Pending lines and head are written first; if either is refused, no new note is started.
    if (!guarded([this] {
            m_lines->post();
            m_heads->post();
        }))
        return;
    m_tabs->setCurrentIndex(0);
    guarded([this] {
        m_heads->open();
        m_heads->append();
        // When no number is returned, the number box stays empty for the user to fill in.
        const std::optional<QString> no = m_numbering.AdvanceNumber();
        if (no)
            m_heads->setValue(kNumber, *no);
        m_heads->setValue(QStringLiteral("工号"), CurrentUser::instance().UserName);
        m_heads->setValue(QStringLiteral("日期"), today().toString(Qt::ISODate));
        // The values were set directly on the DataSet, so the bound boxes are refreshed to show
        // them.
        for (FieldLink *l : m_links)
            l->refresh();
    });
    reloadLines();
    reloadLists();
    // Focus goes to the number, so leaving that box writes the new head and runs the duplicate
    // check.
    m_number->setFocus();
}

void TJhForm::copyNote() {
    if (m_heads->currentRow() < 0)
        return;
    if (!guarded([this] {
            m_lines->post();
            m_heads->post();
        }))
        return;
    m_tabs->setCurrentIndex(0);
    const QString old = number();
    QString copied;
    if (!guarded([&] {
            // copied holds the new note's number. If it is empty, or the copy threw, the view
            // stays on the original note.
            copied = m_notes.copyNote(old, m_numbering, CurrentUser::instance().UserName, today());
        }) ||
        copied.isEmpty())
        return;
    guarded([&] {
        m_heads->reopen();
        if (!m_heads->locate(kNumber, copied)) {
            // A search that leaves the new note out gives way to every note.
            m_heads->close();
            m_heads->setSql(QStringLiteral("select * from purM"));
            m_heads->setParams({});
            m_heads->open();
            m_heads->locate(kNumber, copied);
        }
    });
    reloadLines();
    Dialogs::instance().warn(QStringLiteral("进货单资料已复制"));
    m_number->setFocus();
}

void TJhForm::editNote() {
    if (m_heads->currentRow() < 0 || isPosted())
        return;
    guarded([this] {
        m_heads->edit();
        if (m_lines->currentRow() >= 0)
            m_lines->edit();
    });
}

// A note being inserted was never stored, so it is only cancelled. A stored note has its edits
// cancelled first, so number() then reads the stored number that deleteNote acts on. Deletion can
// still come back as Posted, in which case the heads are reread to show the new state.
void TJhForm::deleteNote() {
    if (m_heads->currentRow() < 0)
        return;
    if (isPosted()) {
        Dialogs::instance().warn(QStringLiteral("进货单已过账，不能删除！"));
        return;
    }
    if (!Dialogs::instance().ask(QStringLiteral("您确定要删除这笔进货单吗?"),
                                 QStringLiteral("提示信息")))
        return;
    if (m_heads->state() == DataSet::State::Insert) {
        m_lines->cancel();
        m_heads->cancel();
        reloadLines();
        return;
    }
    m_lines->cancel();
    m_heads->cancel();
    PurchaseNotes::Deletion result = PurchaseNotes::Deletion::Deleted;
    if (!guarded([&] { result = m_notes.deleteNote(number()); }))
        return;
    if (result == PurchaseNotes::Deletion::Posted) {
        // Posted meanwhile at another workstation.
        guarded([this] { m_heads->reopen(); });
        Dialogs::instance().warn(QStringLiteral("进货单已过账，不能删除！"));
        return;
    }
    guarded([this] { m_heads->reopen(); });
    reloadLines();
}

void TJhForm::saveNote() {
    // The head is written before its lines, and the message appears only when both succeed; the
    // lines are reloaded either way.
    if (guarded([this] {
            m_heads->post();
            m_lines->post();
        }))
        Dialogs::instance().warn(QStringLiteral("进货资料已经保存！"));
    reloadLines();
}

void TJhForm::postNote() {
    if (m_heads->currentRow() < 0)
        return;
    if (isPosted()) {
        Dialogs::instance().warn(QStringLiteral("此进货单已经过账,不能再过账!"));
        return;
    }
    // What is shown is what gets posted.
    if (!guarded([this] {
            m_heads->post();
            m_lines->post();
        }))
        return;
    // If the post call throws, result stays NotStored and the function returns without a message,
    // since guarded has already shown the error.
    PurchaseNotes::Posting result = PurchaseNotes::Posting::NotStored;
    const bool ok = guarded([&] { result = m_notes.post(number()); });
    // The heads are reread whatever the outcome, so 状态 and the lock reflect what the store now
    // holds.
    guarded([this] { m_heads->reopen(); });
    reloadLines();
    if (!ok || result == PurchaseNotes::Posting::NotStored)
        return;
    if (result == PurchaseNotes::Posting::AlreadyPosted)
        Dialogs::instance().warn(QStringLiteral("此进货单已经过账,不能再过账!"));
    else
        Dialogs::instance().warn(QStringLiteral("进货单货品已经过账!"));
}

void TJhForm::addLine() {
    if (m_heads->currentRow() < 0 || isPosted())
        return;
    // The head must be stored before a line is filed under its number.
    if (!guarded([this] { writeHead(); }))
        return;
    guarded([this] {
        m_lines->open();
        m_lines->append();
        // The line's number is set explicitly from the current head.
        m_lines->setValue(kNumber, number());
    });
    m_linesGrid->setFocus();
}

void TJhForm::editLine() {
    if (m_heads->currentRow() < 0 || isPosted())
        return;
    guarded([this] { m_lines->edit(); });
    m_linesGrid->setFocus();
}

void TJhForm::deleteLine() {
    if (m_lines->currentRow() < 0)
        return;
    if (!Dialogs::instance().ask(QStringLiteral("您确定要删除这笔进货记录吗?"),
                                 QStringLiteral("提示信息")))
        return;
    // The store is asked as well, since the note may have been posted after the heads were read.
    if (isPosted() || m_notes.isPosted(number())) {
        Dialogs::instance().warn(QStringLiteral("进货货品已经过账,不能删除!"));
        return;
    }
    guarded([this] { m_lines->remove(); });
}

void TJhForm::pickProduct() {
    // Without a picker set, nothing happens.
    if (m_heads->currentRow() < 0 || isPosted() || !m_picker)
        return;
    if (!guarded([this] { writeHead(); }))
        return;
    m_picker(*m_lines);
    m_linesGrid->setFocus();
}

// m_entering stops a nested run while this one is writing, showing a dialog or opening the picker,
// since losing focus fires editingFinished again. On every path it is cleared before returning.
void TJhForm::runEntry() {
    if (m_entering)
        return;
    const QString text = m_entry->text();
    if (text.isEmpty())
        return;
    m_entering = true;
    PurchaseNotes::Entry result = PurchaseNotes::Entry::Ignored;
    bool ok = guarded([&] {
        writeHead();
        m_lines->post();
    });
    // With no current head there is no note to enter into; the text stays in the box.
    if (ok && m_heads->currentRow() < 0) {
        Dialogs::instance().warn(QStringLiteral("请先增加进货单!"));
        ok = false;
    }
    if (!ok) {
        // What was scanned stays in the box until the note can take it.
        m_entering = false;
        return;
    }
    if (ok)
        ok = guarded([&] { result = m_notes.enterCode(number(), text); });
    // Several products match the text: the picker fills the current line, and the text stays in
    // the box.
    if (ok && result == PurchaseNotes::Entry::SeveralProducts) {
        // The catalogue as last left; the pick goes into the current line.
        if (m_picker)
            m_picker(*m_lines);
        m_entering = false;
        return;
    }
    // The text is cleared after a single match, and also after an Ignored result or an error. The
    // lines are reopened only on success, to show the new line.
    m_entry->clear();
    if (ok && result == PurchaseNotes::Entry::Posted)
        Dialogs::instance().warn(QStringLiteral("进货单已经过账，不能再增加商品!"));
    else if (ok)
        guarded([this] { m_lines->reopen(); });
    m_entry->setFocus();
    m_entering = false;
}

void TJhForm::search(const QString &text) {
    guarded([&] {
        // The current head is written before the search replaces the heads' query; then the lines
        // follow whichever note becomes current.
        m_heads->post();
        PurchaseNotes::search(*m_heads, text);
    });
    reloadLines();
}

// When the user chooses to save and a write fails, the window stays open. Choosing not to save
// cancels the lines before the head.
void TJhForm::reject() {
    if (m_heads->isEditing() || m_lines->isEditing()) {
        if (Dialogs::instance().ask(QStringLiteral("您修改了这笔记录,要保存吗?"))) {
            if (!guarded([this] {
                    m_heads->post();
                    m_lines->post();
                }))
                return;
        } else {
            m_lines->cancel();
            m_heads->cancel();
        }
    }
    QDialog::reject();
}

} // namespace zentavo
