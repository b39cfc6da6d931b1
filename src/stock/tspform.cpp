/*
 * Maintains the product catalogue in a grid over a DataSet shared with the caller, and also works
 * as a product picker. prepare hands a mode and target to ProductPicker; a double-click on a row
 * passes that row to the picker, and a Picked result sets m_picked and accepts the dialog. Quick
 * entry by code, smart search, spreadsheet import and export, and a memo and picture bound to the
 * current row all act on the same DataSet. The grid is read-only except after add or edit;
 * showing, saving, importing and closing make it read-only again.
 */
#include "stock/tspform.h"
#include "stock/ttmform.h"

#include "core/errorboundary.h"
#include "bindings/spreadsheetexchange.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "data/columnlengths.h"
#include "widgets/columninput.h"
#include "widgets/datagrid.h"

#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace zentavo {

namespace {

// Field names of the memo and picture columns, read and written on the current product row.
const QString kMemo = QStringLiteral("备注");
const QString kPicture = QStringLiteral("商品图标");

// QLabel breaks lines on '\n' and not on '\r', so "商品\r说明：" is shown on two lines.
QString lines(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The buddy gets the caption as its accessible name with the '\r' removed, so "商品\r说明：" becomes
// "商品说明：".
QLabel *label(const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(lines(text));
    l->setBuddy(buddy);
    buddy->setAccessibleName(QString(text).remove(QLatin1Char('\r')));
    return l;
}

} // namespace

TSpForm::TSpForm(DataStore &store, DataSet *products, DataSet *customer, QWidget *parent)
    : QDialog(parent), m_store(store), m_products(products), m_catalogue(store),
      m_picker(store, customer)
{
    setObjectName(QStringLiteral("SpForm"));
    setWindowTitle(
        QStringLiteral("制作产品资料----导入Excel资料格式请参考标准导入格式或者请看帮助"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    Catalogue::fillPinyinOnSave(*m_products);
    Catalogue::logPriceChanges(*m_products);

    // Tool panel.
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *ph = new QHBoxLayout(panel);
    m_entry = new QLineEdit;
    m_entry->setObjectName(QStringLiteral("bhedit"));
    QFont ef = m_entry->font();
    ef.setBold(true);
    ef.setPixelSize(21);
    m_entry->setFont(ef);
    columninput::fit(m_entry, QStringLiteral("sp"), QStringLiteral("商品编号")); // a new code
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("findedit"));
    QFont sf = m_search->font();
    sf.setPixelSize(24);
    m_search->setFont(sf);
    auto *entryBox = new QVBoxLayout;
    entryBox->addWidget(label(QStringLiteral("编号/条码 输入："), m_entry));
    entryBox->addWidget(m_entry);
    auto *searchBox = new QVBoxLayout;
    searchBox->addWidget(label(QStringLiteral("智能查找产品："), m_search));
    searchBox->addWidget(m_search);
    ph->addLayout(entryBox, 2);
    ph->addLayout(searchBox, 2);
    auto *hint = new QLabel(lines(QStringLiteral(
        "（查找:类别、编号/条码、名称、\r       规格型号等）\r选择送货商品时，可先查找规格、\r"
        "尺寸等，再双击选择商品。")));
    hint->setObjectName(QStringLiteral("hintlabel"));
    hint->setStyleSheet(QStringLiteral("color: red;"));
    ph->addWidget(hint);
    const QList<QPair<QString, QString>> buttons = {
        {QStringLiteral("&A增加"), QStringLiteral("addbtn")},
        {QStringLiteral("&E修改"), QStringLiteral("editbtn")},
        {QStringLiteral("&S保存"), QStringLiteral("savebtn")},
        {QStringLiteral("&D删除"), QStringLiteral("delbtn")},
        {QStringLiteral("&B打印条码"), QStringLiteral("barcodebtn")},
        {QStringLiteral("&I导入产品"), QStringLiteral("importbtn")},
        {QStringLiteral("&I导出Excel"), QStringLiteral("exportbtn")},
        {QStringLiteral("&X关闭"), QStringLiteral("closebtn")},
    };
    for (const auto &[caption, name] : buttons) {
        auto *b = new QPushButton(caption);
        b->setObjectName(name);
        // Only the ampersand is removed: "&X关闭" becomes "X关闭".
        b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
        b->setAutoDefault(false);
        ph->addWidget(b);
        m_buttons << b;
    }

    // Grid.
    m_grid = new DataGrid;
    m_grid->setObjectName(QStringLiteral("spgrid"));
    m_grid->setToolTip(QStringLiteral("从送货清单表格打开，才可以用鼠标双击选择商品！"));
    buildGrid();

    // Memo, picture and its buttons.
    auto *bottomPanel = new QWidget;
    bottomPanel->setMaximumHeight(180);
    auto *bottom = new QHBoxLayout(bottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    m_memo = new QPlainTextEdit;
    m_memo->setObjectName(QStringLiteral("memo"));
    // The memo is capped at the schema length of the sp table's 备注 column, so text that is too
    // long cannot be typed at all.
    columninput::setMaxLength(m_memo, schema::maxLength(QStringLiteral("sp"), QStringLiteral("备注")));
    bottom->addWidget(label(QStringLiteral("商品\r说明："), m_memo));
    bottom->addWidget(m_memo, 3);
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setAccessibleName(QStringLiteral("商品图片"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setMinimumSize(160, 120);
    // An ignored size policy stops the scaled pixmap from pushing the layout wider; resizeEvent
    // rescales the picture to the label instead.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    bottom->addWidget(m_picture, 2);
    auto *picButtons = new QVBoxLayout;
    for (const auto &[caption, name] :
         {QPair<QString, QString>{QStringLiteral("商品图片"), QStringLiteral("picbtn")},
          {QStringLiteral("删除图片"), QStringLiteral("delpicbtn")}}) {
        auto *b = new QPushButton(caption);
        b->setObjectName(name);
        b->setAccessibleName(caption);
        b->setAutoDefault(false);
        picButtons->addWidget(b);
        m_buttons << b;
    }
    picButtons->addStretch();
    bottom->addLayout(picButtons);

    // Status bar.
    m_status = new QStatusBar;
    m_status->setSizeGripEnabled(false);
    m_status->addWidget(new QLabel(QStringLiteral("提示：")));
    m_status->addWidget(new QLabel(QStringLiteral("从选择送货商品打开，才可以双击鼠标选择商品！")),
                        1);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setAccessibleName(QStringLiteral("导入进度"));
    m_progress->setValue(0);
    // The bar stays hidden until an import reports its row count.
    m_progress->hide();
    m_status->addPermanentWidget(m_progress);

    auto *v = new QVBoxLayout(this);
    v->addWidget(panel);
    v->addWidget(m_grid, 1);
    v->addWidget(bottomPanel);
    v->addWidget(m_status);

    connect(button(QStringLiteral("&A增加")), &QPushButton::clicked, this, &TSpForm::addProduct);
    connect(button(QStringLiteral("&E修改")), &QPushButton::clicked, this, &TSpForm::editProduct);
    connect(button(QStringLiteral("&S保存")), &QPushButton::clicked, this, &TSpForm::saveProducts);
    connect(button(QStringLiteral("&D删除")), &QPushButton::clicked, this, &TSpForm::deleteProduct);
    connect(button(QStringLiteral("&B打印条码")), &QPushButton::clicked, this, [this] {
        if (m_barcodeOpener)
            m_barcodeOpener();
    });
    // The button is disabled until an opener exists; the next two lines install one at once, which
    // enables it again.
    button(QStringLiteral("&B打印条码"))->setEnabled(false);
    // The label window is parented to this dialog and works on the same product set, and each
    // click runs it modally.
    auto *labels = new TtmForm(store.folder(), products, this);
    setBarcodeOpener([labels] { labels->exec(); });
    connect(button(QStringLiteral("&I导入产品")), &QPushButton::clicked, this,
            &TSpForm::importProducts);
    connect(button(QStringLiteral("&I导出Excel")), &QPushButton::clicked, this,
            &TSpForm::exportProducts);
    connect(button(QStringLiteral("&X关闭")), &QPushButton::clicked, this, &TSpForm::reject);
    connect(button(QStringLiteral("商品图片")), &QPushButton::clicked, this, &TSpForm::loadPicture);
    connect(button(QStringLiteral("删除图片")), &QPushButton::clicked, this,
            &TSpForm::clearPicture);

    // Enter ends the entry like leaving the box does.
    connect(m_entry, &QLineEdit::editingFinished, this, &TSpForm::runQuickEntry);
    // textEdited fires only on user edits, so programmatic changes to the search box trigger no
    // search.
    connect(m_search, &QLineEdit::textEdited, this, &TSpForm::search);
    connect(m_grid, &DataGrid::rowDoubleClicked, this, &TSpForm::pickRow);
    // The last title sort is remembered so refreshList can apply it again after reopening.
    connect(m_grid, &DataGrid::sorted, this, [this](const QString &field, Qt::SortOrder order) {
        m_sortField = field;
        m_sortOrder = order;
    });
    connect(m_memo, &QPlainTextEdit::textChanged, this, &TSpForm::onMemoEdited);
    connect(m_products, &DataSet::currentRowChanged, this, &TSpForm::showCurrent);
    // Moving the row, changing a row and resetting the rows all refresh the memo and picture.
    connect(m_products, &DataSet::rowChanged, this, &TSpForm::showCurrent);
    connect(m_products, &DataSet::rowsReset, this, &TSpForm::showCurrent);
    setEditable(false);
}

TSpForm::~TSpForm() = default;

void TSpForm::buildGrid()
{
    // Builds a column with its field, title and width; columns are not sortable by default and are
    // visible by default.
    auto col = [](const char *field, const char *title, int width, bool sortable = false,
                  bool visible = true) {
        return GridColumn::make(field, title, width).sorted(sortable).shown(visible);
    };
    QList<GridColumn> cols = {
        col("商品编号", "编号/条码", 100, true),
        col("名称", "客户", 100, true),
        col("规格型号", "产品规格", 100, true),
        col("出片尺寸", "", 120),
        col("出片单价", "", 70),
        col("加P单价", "", 70),
        col("出片费", "", 80),
        col("制作费", "", 80),
        col("设计费", "", 80),
        col("备注", "", 100, true),
        col("拼音码", "", 60, true),
        col("五笔码", "", 60, true),
    };
    // These columns exist in the grid but are not shown.
    for (const char *hidden : {"类别", "进价", "售价", "含税单价", "单位", "单位数量"})
        cols << col(hidden, "", 80, false, false);
    cols << col("折扣", "折扣(%)", 80, false, false);
    for (const char *hidden : {"库存", "库存下限", "库存上限"})
        cols << col(hidden, "", 80, false, false);
    m_grid->setColumns(cols);
    m_grid->setDataSet(m_products);
    // Products are typed in across a row: Enter in a cell goes on to the next column.
    m_grid->setEditorEnterLeavesGrid(false);
}

QPushButton *TSpForm::button(const QString &caption) const
{
    for (QPushButton *b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TSpForm::setBarcodeOpener(std::function<void()> opener)
{
    m_barcodeOpener = std::move(opener);
    // The button is enabled exactly when the opener is callable; passing an empty function
    // disables it.
    button(QStringLiteral("&B打印条码"))->setEnabled(bool(m_barcodeOpener));
}

void TSpForm::setMode(const QString &mode)
{
    m_picker.setMode(mode);
}

QString TSpForm::mode() const
{
    return m_picker.mode();
}

void TSpForm::prepare(const QString &mode, DataSet *target)
{
    // Clearing both the picker and m_picked stops a pick from an earlier run from counting for
    // this one.
    m_picker.reset();
    m_picker.setMode(mode);
    m_picker.setTarget(target);
    m_picked = false;
}

void TSpForm::openAs(const QString &mode, DataSet *target)
{
    prepare(mode, target);
    show();
}

// Returns true only if a double-clicked row was reported as Picked before the modal dialog closed;
// closing it any other way returns false.
bool TSpForm::execAs(const QString &mode, DataSet *target)
{
    prepare(mode, target);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
    return m_picked;
}

void TSpForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The list is reloaded on every show, and the form returns to read-only with the cursor in the
    // code box.
    refreshList();
    setEditable(false);
    m_entry->setFocus();
}

void TSpForm::refreshList()
{
    guarded([this] {
        // Fresh data under the filter the list already has; a title sort made in this window
        // is made again, so the list looks as it was left.
        if (m_products->isOpen())
            m_products->reopen();
        else
            m_products->open();
        if (!m_sortField.isEmpty()) {
            // The order is copied first, because clicking a title can emit sorted and overwrite
            // m_sortOrder. The replay clicks once for descending and twice for ascending.
            const Qt::SortOrder order = m_sortOrder;
            m_grid->clickTitle(m_sortField);
            if (order == Qt::AscendingOrder)
                m_grid->clickTitle(m_sortField);
        }
    });
    // Runs outside the guard, so the memo and picture follow whatever row is current even when
    // reopening failed.
    showCurrent();
}

void TSpForm::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // A new label size makes the picture cache in showPicture stale, so the pixmap is scaled
    // again.
    showPicture();
}

void TSpForm::reject()
{
    // With a pending edit the user chooses: yes posts it and keeps the window open if posting
    // fails; no cancels it.
    if (m_products->isEditing()) {
        const bool save = Dialogs::instance().ask(QStringLiteral("您修改了这笔记录,要保存吗?"));
        if (save) {
            if (!guarded([this] { m_products->post(); }))
                return;
        } else {
            m_products->cancel();
        }
    }
    setEditable(false);
    QDialog::reject();
}

void TSpForm::setEditable(bool editable)
{
    m_grid->setReadOnly(!editable);
}

void TSpForm::addProduct()
{
    // The grid becomes editable only when opening and appending succeeded; focus moves to the grid
    // either way.
    if (guarded([this] {
            m_products->open();
            m_products->append();
        }))
        setEditable(true);
    m_grid->setFocus();
}

void TSpForm::editProduct()
{
    setEditable(true);
    // The grid is made editable before edit() runs, so it stays editable even if edit() throws.
    guarded([this] { m_products->edit(); });
    m_grid->setFocus();
}

void TSpForm::saveProducts()
{
    // The grid goes read-only before the post, and the saved message appears only if posting
    // succeeded.
    setEditable(false);
    if (guarded([this] { m_products->post(); }))
        Dialogs::instance().warn(QStringLiteral("资料已保存!"));
}

void TSpForm::deleteProduct()
{
    // Without a current row there is nothing to delete, and no question is asked.
    if (m_products->currentRow() < 0)
        return;
    if (!Dialogs::instance().ask(QStringLiteral("您是否真的要删除这笔商品记录吗?"),
                                 QStringLiteral("信息")))
        return;
    guarded([this] { m_products->remove(); });
}

void TSpForm::search(const QString &text)
{
    // Dropping the remembered sort means a later refresh does not click a title over the search
    // result.
    m_sortField.clear();
    guarded([&] { Catalogue::smartSearch(*m_products, text); });
}

void TSpForm::runQuickEntry()
{
    // m_entering stops re-entry: the warning dialog and setFocus can end editing again and emit
    // editingFinished while this call is still running.
    if (m_entering)
        return;
    const QString text = m_entry->text();
    if (text.isEmpty())
        return;
    m_entering = true;
    // Stays Ignored if quickEntry throws, so no "already exists" warning appears for a failed
    // entry.
    Catalogue::Entry result = Catalogue::Entry::Ignored;
    guarded([&] { result = m_catalogue.quickEntry(*m_products, text); });
    // The box is cleared before any warning is shown, so a second editingFinished finds it empty
    // and returns.
    m_entry->clear();
    if (result == Catalogue::Entry::Exists)
        Dialogs::instance().warn(QStringLiteral("已存在此商品!"));
    m_entry->setFocus();
    m_entering = false;
}

void TSpForm::pickRow(int row)
{
    // Rows outside 0 to rowCount minus 1 are ignored.
    if (row < 0 || row >= m_products->rowCount())
        return;
    ProductPicker::Result result = ProductPicker::Result::Ignored;
    guarded([&] {
        m_products->setCurrentRow(row);
        result = m_picker.pick(*m_products);
    });
    if (result == ProductPicker::Result::Picked) {
        m_picked = true;
        accept();
    }
}

void TSpForm::importProducts()
{
    // The list is reopened afterwards; an edit in progress is written first, not dropped.
    if (!guarded([this] { m_products->post(); }))
        return;
    setEditable(false);
    const QString path = Dialogs::instance().openFile(
        QStringLiteral("打开"), QString(),
        QStringLiteral("Excel文件 (*.xls *.xlsx);;文本文件 (*.csv);;所有文件 (*)"));
    if (!path.isEmpty()) {
        Catalogue::ImportResult result;
        // Preset to BadFile so a DbError thrown by importFile falls into the error message below.
        result.status = Catalogue::ImportStatus::BadFile;
        try {
            result = m_catalogue.importFile(
                path,
                [this](int rows) {
                    // A maximum of at least 1 keeps a zero-row sheet from turning the bar into a
                    // busy indicator, which QProgressBar shows when minimum and maximum are both
                    // 0.
                    m_progress->setMaximum(std::max(rows, 1));
                    m_progress->setValue(0);
                    m_progress->show();
                },
                [this](int done) { m_progress->setValue(done); });
        } catch (const DbError &) {
            // A value the table refused: reported like any other unusable sheet.
        }
        m_progress->hide();
        m_progress->setValue(0);
        if (result.status == Catalogue::ImportStatus::Done)
            Dialogs::instance().inform(QStringLiteral("导入操作成功！"),
                                       QStringLiteral("操作提示"));
        else
            Dialogs::instance().error(
                QStringLiteral("无效的数据文件,\r请检查EXCEL数据格式是否正确\r是否跟要求一致") +
                    (result.cellText().isEmpty() ? QString() : QStringLiteral("\r") + result.cellText()),
                QStringLiteral("错误提示"));
    }
    // The set is closed and opened again even when the file dialog was cancelled or the import
    // failed.
    guarded([this] {
        m_products->close();
        m_products->open();
    });
}

void TSpForm::exportProducts()
{
    // The export runs even if posting fails, after guarded has reported the error.
    guarded([this] { m_products->post(); });
    SpreadsheetExchange::ExportGrid(m_grid->view(), QStringLiteral("货品资料"));
}

void TSpForm::loadPicture()
{
    if (m_products->currentRow() < 0)
        return;
    // The row is put into edit before the file dialog; cancelling the dialog leaves it in that
    // state.
    guarded([this] { m_products->edit(); });
    const QString path = Dialogs::instance().openFile(
        QStringLiteral("打开"), QString(),
        QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    QFile f(path);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    QImage probe;
    // A file that cannot be opened, is empty or is not an image Qt can decode is rejected, and the
    // stored picture is left as it was.
    if (bytes.isEmpty() || !probe.loadFromData(bytes)) {
        Dialogs::instance().warn(QStringLiteral("不能读取这个图片文件!"));
        return;
    }
    // The file's raw bytes are stored, not a re-encoded image.
    guarded([&] { m_products->setValue(kPicture, bytes); });
}

void TSpForm::clearPicture()
{
    if (m_products->currentRow() < 0)
        return;
    guarded([this] {
        m_products->edit();
        // A null value empties the picture field, and showPicture then clears the label.
        m_products->setValue(kPicture, QVariant());
    });
}

void TSpForm::onMemoEdited()
{
    // m_showing stops showCurrent's setPlainText from being written back into the row, and with no
    // current row there is nothing to write.
    if (m_showing || m_products->currentRow() < 0)
        return;
    const QString text = m_memo->toPlainText();
    // Skipping text equal to the stored memo keeps a simple row change from putting the row into
    // edit.
    if (text == m_products->text(kMemo))
        return;
    // An empty memo is stored as null rather than as an empty string.
    guarded([&] { m_products->setValue(kMemo, text.isEmpty() ? QVariant() : QVariant(text)); });
}

void TSpForm::showCurrent()
{
    if (m_showing)
        return;
    m_showing = true;
    // With no current row the memo box is emptied and disabled below.
    const QString memo = m_products->currentRow() < 0 ? QString() : m_products->text(kMemo);
    if (m_memo->toPlainText() != memo)
        m_memo->setPlainText(memo);
    // The box is enabled only while a row is current.
    m_memo->setEnabled(m_products->currentRow() >= 0);
    m_showing = false;
    // Called after m_showing is reset, so the picture is refreshed on every row or data change.
    showPicture();
}

void TSpForm::showPicture()
{
    QByteArray bytes;
    if (m_products->currentRow() >= 0)
        bytes = m_products->value(kPicture).toByteArray();
    // Typing in the memo changes the row each keystroke: decode only what is new.
    if (bytes == m_pictureBytes && m_picture->size() == m_pictureSize && !m_pictureBytes.isEmpty())
        return;
    // Empty bytes never count as a cache hit, so a cleared picture always clears the label.
    m_pictureBytes = bytes;
    m_pictureSize = m_picture->size();
    QPixmap pm;
    if (!bytes.isEmpty())
        pm.loadFromData(bytes);
    // Bytes that do not decode as an image leave the pixmap null, and the label shows nothing.
    if (pm.isNull()) {
        m_picture->clear();
        return;
    }
    // Scaled to the label's current size, keeping the aspect ratio, so a 400×300 picture in a
    // 160×160 label is drawn at 160×120.
    m_picture->setPixmap(
        pm.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace zentavo
