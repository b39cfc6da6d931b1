/*
 * Builds the company profile dialog over a CompanyProfile and keeps its widgets in step with the
 * company data set. Each editor writes the user's changes into the profile through setColumn as
 * they are made. Every change signal of the data set runs refresh, which copies the values back
 * into the widgets; m_refreshing stops these two paths from feeding each other. Showing the dialog
 * reopens the seller list and reloads the report names. Closing offers to save a pending edit. The
 * seller import runs TradeUnits::importFile on the same store and then rereads only the seller
 * list.
 */
#include "settings/txhdwform.h"

#include "core/currentuser.h"
#include "core/errorboundary.h"
#include "core/dialogs.h"
#include "core/documentnumbering.h"
#include "settings/companyprofile.h"
#include "widgets/columninput.h"
#include "widgets/windowfont.h"
#include "settings/tradeunits.h"
#include "bindings/spreadsheetexchange.h"
#include "data/dataset.h"
#include "widgets/datagrid.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace zentavo {

namespace {

// Logo files above 4 MiB, that is 4,194,304 bytes, are turned away before they are read.
constexpr qint64 kMaxLogoBytes = 4 * 1024 * 1024;

QLabel *caption(const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Strips one trailing full-width colon, so the label "中文名称：" gives the accessible name "中文名称"; a
// label without it is returned unchanged.
QString withoutColon(QString s) {
    if (s.endsWith(QStringLiteral("：")))
        s.chop(1);
    return s;
}

} // namespace

Txhdwform::Txhdwform(CompanyProfile &company, QWidget *parent)
    : QDialog(parent), m_company(company) {
    setObjectName(QStringLiteral("xhdwform"));
    setWindowTitle(QStringLiteral("公司资料"));
    windowfont::apply(this, windowfont::Face::SongTi);
    resize(643, 760);
    // The seller list data set is owned by the dialog but not opened here; showEvent opens it, or
    // rereads it if it is already open.
    m_sellers = new DataSet(company.store(), TradeUnits::sellerListSql(), this);
    build();

    DataSet &rows = m_company.dataSet();
    // Any change to the company rows redraws the form: a value, the current row, a reset or the
    // edit state.
    connect(&rows, &DataSet::rowChanged, this, &Txhdwform::refresh);
    connect(&rows, &DataSet::currentRowChanged, this, &Txhdwform::refresh);
    connect(&rows, &DataSet::rowsReset, this, &Txhdwform::refresh);
    connect(&rows, &DataSet::stateChanged, this, &Txhdwform::refresh);
    // The first refresh fills the widgets before the dialog is ever shown, so readers of
    // customPrefixText see the stored prefix at once.
    refresh();
}

void Txhdwform::build() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 6, 8, 0);
    outer->setSpacing(4);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(3);
    outer->addLayout(grid);

    // The identity is filled at first run and only shown here (a manager may still fill it
    // while it was never saved); the fax is kept editable.
    struct Field {
        const char *label;
        const char *column;
        const char *name;
        bool editable;
    };
    // column is the company column bound to the edit and name its object name. An entry with
    // editable false joins m_identity, and from then on refresh decides whether it is read-only.
    const Field fields[] = {
        {"中文名称：", "中文名称", "zwmc", false}, {"英文名称：", "英文名称", "ywmc", false},
        {"中文简称：", "中文简称", "zwjc", false}, {"公司地址：", "公司地址", "gsdz", false},
        {"公司电话：", "公司电话", "gsdh", false}, {"手机：", "手机", "sj", false},
        {"公司传真：", "公司传真", "gscz", true},  {"公司网址：", "公司网址", "gswz", false},
        {"公司邮箱：", "公司邮箱", "gsyx", false}, {"经营范围：", "经营范围", "jyfw", false},
    };
    int row = 0;
    for (const Field &fd : fields) {
        const QString label = QString::fromUtf8(fd.label);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromUtf8(fd.name));
        edit->setAccessibleName(withoutColon(label));
        edit->setReadOnly(!fd.editable);
        // Keyed by column, so refresh can fetch each edit's value with the same key; QMap
        // iteration then runs in column-name order, not field order.
        m_edits.insert(QString::fromUtf8(fd.column), edit);
        if (!fd.editable)
            m_identity << edit;
        bindText(edit, QString::fromUtf8(fd.column));
        // 手机 stands beside 公司电话.
        if (qstrcmp(fd.name, "sj") == 0) {
            // 手机 takes the row of the entry before it, in grid columns 2 and 3, and does not
            // advance row. This relies on 公司电话 standing just before 手机 in fields.
            grid->addWidget(caption(label, this), row - 1, 2);
            grid->addWidget(edit, row - 1, 3);
            continue;
        }
        grid->addWidget(caption(label, this), row, 0);
        // Every other edit spans grid columns 1 to 3. 公司电话 takes only column 1, leaving columns 2
        // and 3 of its row for 手机.
        grid->addWidget(edit, row, 1, 1, qstrcmp(fd.name, "gsdh") == 0 ? 1 : 3);
        ++row;
    }
    // Only the two edit columns stretch, so the right-aligned captions keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // Logo with its buttons, and beside it the numbering modes.
    auto *middle = new QHBoxLayout;
    outer->addLayout(middle);
    auto *logoBox = new QGridLayout;
    middle->addLayout(logoBox);
    logoBox->addWidget(caption(QStringLiteral("公司图标："), this), 0, 0, Qt::AlignTop);
    m_gsbz = new QLabel(this);
    m_gsbz->setObjectName(QStringLiteral("gsbz"));
    m_gsbz->setAccessibleName(QStringLiteral("公司图标"));
    m_gsbz->setFixedSize(129, 105);
    m_gsbz->setAlignment(Qt::AlignCenter);
    m_gsbz->setFrameShape(QFrame::Box);
    logoBox->addWidget(m_gsbz, 0, 1, 2, 1);
    auto *addLogoBtn = new QPushButton(QStringLiteral("加入图标"), this);
    addLogoBtn->setObjectName(QStringLiteral("addlogo"));
    addLogoBtn->setAccessibleName(QStringLiteral("加入图标"));
    auto *delLogoBtn = new QPushButton(QStringLiteral("删除图标"), this);
    delLogoBtn->setObjectName(QStringLiteral("dellogo"));
    delLogoBtn->setAccessibleName(QStringLiteral("删除图标"));
    logoBox->addWidget(addLogoBtn, 0, 2);
    logoBox->addWidget(delLogoBtn, 1, 2);
    connect(addLogoBtn, &QPushButton::clicked, this, &Txhdwform::addLogo);
    connect(delLogoBtn, &QPushButton::clicked, this, &Txhdwform::removeLogo);

    auto *modeBox = new QGroupBox(QStringLiteral("送货单号按 月 / 天 开始 "), this);
    modeBox->setObjectName(QStringLiteral("ytgs"));
    modeBox->setAccessibleName(modeBox->title().trimmed());
    auto *modeLayout = new QVBoxLayout(modeBox);
    modeLayout->setContentsMargins(6, 2, 6, 4);
    modeLayout->setSpacing(0);
    // Button ids 0 to 2 follow the modes array, but refresh finds the checked button by its text,
    // not by its id.
    m_modes = new QButtonGroup(this);
    const QString modes[] = {CompanyProfile::monthlyMode(), CompanyProfile::dailyMode(),
                             CompanyProfile::customMode()};
    for (int i = 0; i < 3; ++i) {
        auto *rb = new QRadioButton(modes[i], modeBox);
        rb->setObjectName(QStringLiteral("ytgs%1").arg(i));
        rb->setAccessibleName(modes[i]);
        m_modes->addButton(rb, i);
        modeLayout->addWidget(rb);
        // A click stores the mode's own text in 月天格式. That is the same string refresh compares the
        // button texts against, and the same value numberingMode gives the numbering.
        connect(rb, &QRadioButton::clicked, this,
                [this, mode = modes[i]] { setColumn(QStringLiteral("月天格式"), mode); });
    }
    m_zdgs = new QLineEdit(modeBox);
    m_zdgs->setObjectName(QStringLiteral("zdgs"));
    m_zdgs->setAccessibleName(CompanyProfile::customMode());
    modeLayout->addWidget(m_zdgs);
    bindText(m_zdgs, QStringLiteral("自定格式"));
    middle->addWidget(modeBox, 1);

    // Default print format with its drop-down, and the standard page count.
    auto *formats = new QGridLayout;
    outer->addLayout(formats);
    formats->addWidget(caption(QStringLiteral("默认送货单打印格式："), this), 0, 0);
    m_defaultFormat = new QLineEdit(this);
    m_defaultFormat->setObjectName(QStringLiteral("mrgs"));
    m_defaultFormat->setAccessibleName(QStringLiteral("默认送货单打印格式"));
    bindText(m_defaultFormat, QStringLiteral("默认格式"));
    formats->addWidget(m_defaultFormat, 0, 1);
    m_reports = new QComboBox(this);
    m_reports->setObjectName(QStringLiteral("bbmc"));
    m_reports->setAccessibleName(QStringLiteral("报表名称"));
    // The combo is a narrow 24-pixel arrow beside the default-format edit. Its popup list is
    // widened to at least 125 pixels so report names stay readable.
    m_reports->setFixedWidth(24);
    m_reports->view()->setMinimumWidth(125);
    m_reports->setLayoutDirection(Qt::RightToLeft);
    connect(m_reports, &QComboBox::activated, this, &Txhdwform::chooseReport);
    formats->addWidget(m_reports, 0, 2);
    formats->addWidget(caption(QStringLiteral("相册标准P数："), this), 0, 3);
    m_pages = new QLineEdit(this);
    m_pages->setObjectName(QStringLiteral("bzps"));
    m_pages->setAccessibleName(QStringLiteral("相册标准P数"));
    // The validator limits typed text to whole numbers from 0 to 9999. The handler below stores an
    // empty edit as NULL rather than 0.
    m_pages->setValidator(new QIntValidator(0, 9999, m_pages));
    connect(m_pages, &QLineEdit::textEdited, this, [this](const QString &t) {
        const QVariant pages = t.trimmed().isEmpty() ? QVariant() : QVariant(t.toInt());
        setColumn(QStringLiteral("标准P数"), pages);
    });
    formats->addWidget(m_pages, 0, 4);

    const struct {
        const char *text;
        const char *column;
        const char *name;
    } checks[] = {
        {"打印送货单后是否删除客户送货清单", "是否删除", "sfsc"},
        {"选择送货商品是否按客户显示", "是否按客户选择", "sfakh"},
        {"打印送货单后是否自动追加新商品", "是否自动追加", "sfzj"},
    };
    for (const auto &c : checks) {
        auto *box = new QCheckBox(QString::fromUtf8(c.text), this);
        box->setObjectName(QString::fromUtf8(c.name));
        box->setAccessibleName(box->text());
        const QString column = QString::fromUtf8(c.column);
        m_checks.insert(column, box);
        // clicked fires only on user action, not on the setChecked calls in refresh. The stored
        // bool is read back by refresh as nonzero text.
        connect(box, &QCheckBox::clicked, this, [this, column](bool on) { setColumn(column, on); });
        outer->addWidget(box);
    }

    // The seller units of the invoices; the company row is not one of them.
    m_sellerGrid = new DataGrid(this);
    m_sellerGrid->setObjectName(QStringLiteral("dwgrid"));
    QList<GridColumn> units;
    for (const QString &h : TradeUnits::headings())
        units << GridColumn{h, QString(), units.isEmpty() ? 200 : 165};
    m_sellerGrid->setColumns(units);
    // The grid only shows sellers; they change only through the import button.
    m_sellerGrid->setReadOnly(true);
    m_sellerGrid->setDataSet(m_sellers);
    m_sellerGrid->setMinimumHeight(140);
    outer->addWidget(m_sellerGrid, 1);

    auto *buttons = new QHBoxLayout;
    auto *import = new QPushButton(QStringLiteral("&I导入销货单位"), this);
    import->setObjectName(QStringLiteral("importbtn"));
    import->setAccessibleName(QStringLiteral("I导入销货单位"));
    import->setAutoDefault(false);
    buttons->addWidget(import);
    connect(import, &QPushButton::clicked, this, &Txhdwform::importSellers);
    buttons->addStretch();
    auto *save = new QPushButton(QStringLiteral("&S保存"), this);
    save->setObjectName(QStringLiteral("savebtn"));
    save->setAccessibleName(QStringLiteral("S保存"));
    save->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("&X关闭"), this);
    close->setObjectName(QStringLiteral("closebtn"));
    close->setAccessibleName(QStringLiteral("X关闭"));
    close->setAutoDefault(false);
    buttons->addWidget(save);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &Txhdwform::saveClicked);
    // Close goes through reject and therefore through done, where a pending edit is offered for
    // saving.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Two panes; the progress bar serves the seller-unit import.
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("status"));
    status->setSizeGripEnabled(false);
    // Two empty panes of equal stretch, with the progress bar as a permanent widget at the right.
    status->addWidget(new QLabel(status), 1);
    status->addWidget(new QLabel(status), 1);
    m_progress = new QProgressBar(status);
    m_progress->setObjectName(QStringLiteral("pb"));
    m_progress->setVisible(false);
    status->addPermanentWidget(m_progress);
    outer->addWidget(status);
}

// Fits the edit to the length of its company-table column and writes each user edit to that
// column. textEdited does not fire on setText, so the texts refresh puts into the edits are not
// written back.
void Txhdwform::bindText(QLineEdit *edit, const QString &column) {
    columninput::fit(edit, CompanyProfile::tableName(), column);
    connect(edit, &QLineEdit::textEdited, this,
            [this, column](const QString &t) { setColumn(column, t); });
}

// Ignored while refresh runs, so widget updates made from the data set never return to it as
// edits.
void Txhdwform::setColumn(const QString &column, const QVariant &value) {
    if (m_refreshing)
        return;
    m_company.setValue(column, value);
}

// A call made while refresh is already running returns at once; the flag is cleared only at the
// end.
void Txhdwform::refresh() {
    if (m_refreshing)
        return;
    m_refreshing = true;
    const auto setText = [](QLineEdit *e, const QString &t) {
        // Rewriting an unchanged text would move the cursor of the edit being typed in.
        if (e->text() != t)
            e->setText(t);
    };
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        setText(it.value(), m_company.text(it.key()));
    // The identity edits open only for a manager, and only while the identity has never been
    // saved; otherwise they stay read-only.
    const bool identityOpen = CurrentUser::instance().isManager() &&
                              !CompanyProfile::identitySaved(m_company.store());
    for (QLineEdit *e : std::as_const(m_identity))
        e->setReadOnly(!identityOpen);
    setText(m_zdgs, m_company.customPrefix());
    setText(m_defaultFormat, m_company.defaultFormat());
    setText(m_pages, m_company.text(QStringLiteral("标准P数")));

    // A mode text that matches no button unchecks the checked one. Exclusivity is switched off
    // briefly because an exclusive QButtonGroup does not let its checked button be unchecked.
    const QString mode = m_company.numberingMode();
    QAbstractButton *chosen = nullptr;
    for (QAbstractButton *b : m_modes->buttons())
        if (b->text() == mode)
            chosen = b;
    if (chosen) {
        chosen->setChecked(true);
    } else if (m_modes->checkedButton()) {
        m_modes->setExclusive(false);
        m_modes->checkedButton()->setChecked(false);
        m_modes->setExclusive(true);
    }
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        it.value()->setChecked(m_company.text(it.key()).toInt() != 0);

    // A logo that fails to decode is treated like no logo and clears the label. A good one is
    // scaled to fit 2 pixels inside the 129 by 105 frame, keeping its aspect ratio.
    QPixmap logo;
    const QByteArray bytes = m_company.logo();
    if (!bytes.isEmpty())
        logo.loadFromData(bytes);
    if (logo.isNull())
        m_gsbz->clear();
    else
        m_gsbz->setPixmap(logo.scaled(m_gsbz->size() - QSize(2, 2), Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation));
    m_refreshing = false;
}

void Txhdwform::loadReportNames() {
    // Null report names are left out. The combo is then refilled with no current item, so choosing
    // any item, even the first, reaches chooseReport with a real index.
    QStringList names;
    guarded([&] {
        const SqlRows rows = m_company.store().select(
            QStringLiteral("select distinct 报表名称 from bbmc order by 报表名称 collate zh"));
        for (const auto &r : rows.rows)
            if (!r[0].isNull())
                names << r[0].toString();
    });
    m_reports->clear();
    m_reports->addItems(names);
    m_reports->setCurrentIndex(-1);
}

void Txhdwform::showEvent(QShowEvent *event) {
    try {
        // Rereading an open list shows units imported or changed since the last show. A database
        // error is reported, and the dialog still opens.
        m_sellers->isOpen() ? m_sellers->reopen() : m_sellers->open();
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
    }
    loadReportNames();
    refresh();
    QDialog::showEvent(event);
}

QString Txhdwform::customPrefixText() const {
    return m_zdgs->text();
}

QImage Txhdwform::logoImage() const {
    return QImage::fromData(m_company.logo());
}

// The mode comes from the data set but the prefix comes from the edit, so a custom prefix typed
// but not yet saved is used at once.
void Txhdwform::attachNumbering(DocumentNumbering &numbering) {
    numbering.setModeSource([this] { return m_company.numberingMode(); });
    numbering.setCustomPrefixSource([this] { return customPrefixText(); });
}

// An index of -1 means nothing was chosen. Otherwise the report name becomes 默认格式, and focus moves
// to the edit that shows it.
void Txhdwform::chooseReport(int index) {
    if (index < 0)
        return;
    setColumn(QStringLiteral("默认格式"), m_reports->itemText(index));
    m_defaultFormat->setFocus();
}

// Takes a file only when it is at most kMaxLogoBytes, reads with content, decodes, and has a
// format QImageReader detects from the bytes as PNG, JPEG or BMP; the file suffix is not used. The
// raw file bytes, not the decoded image, are stored by setLogo.
void Txhdwform::addLogo() {
    m_company.beginEdit();
    const QString file =
        Dialogs::instance().openFile(QStringLiteral("加入图标"), QString(),
                                     QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp)"));
    if (file.isEmpty())
        return;
    QFile in(file);
    if (QFileInfo(file).size() > kMaxLogoBytes) {
        Dialogs::instance().warn(QStringLiteral("图片文件太大,请选择不超过4MB的图片。"));
        return;
    }
    QByteArray bytes;
    if (in.open(QIODevice::ReadOnly))
        bytes = in.readAll();
    // Only pictures the note printing can draw are taken: PNG, JPEG and BMP.
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    const bool known = format == "png" || format == "jpeg" || format == "bmp";
    if (bytes.isEmpty() || !known || reader.read().isNull()) {
        Dialogs::instance().warn(
            QStringLiteral("无法读取图片文件:%1\r请选择PNG、JPEG或BMP格式的图片。").arg(file));
        return;
    }
    m_company.setLogo(bytes);
}

void Txhdwform::removeLogo() {
    m_company.clearLogo();
}

bool Txhdwform::saveChanges() {
    return guarded([this] { m_company.save(); });
}

void Txhdwform::saveClicked() {
    if (saveChanges())
        Dialogs::instance().message(QStringLiteral("信息"), QStringLiteral("资料已经保存!"),
                                    DlgIcon::None, DlgButtons::Ok);
}

// If the user agrees to save and the save fails, the dialog stays open, so the pending edit is not
// lost with it.
void Txhdwform::done(int result) {
    // No keeps the edit pending on the company data set; its readers see the new values and
    // the next save writes them.
    if (m_company.isEditing() &&
        Dialogs::instance().ask(QStringLiteral("您修改了这笔记录,要保存吗?"),
                                QStringLiteral("信息")) &&
        !saveChanges())
        return;
    QDialog::done(result);
}

void Txhdwform::importSellers() {
    const QString path =
        Dialogs::instance().openFile(QStringLiteral("导入销货单位"), QString(), QString());
    // The seller list below is reread even when no file was chosen.
    if (!path.isEmpty()) {
        TradeUnits::Result result;
        try {
            result = TradeUnits::importFile(
                m_company.store(), TradeUnits::Kind::Sellers, path,
                [this](int rows) {
                    // The maximum stays at least 1, so an empty sheet still gives a real range; a
                    // maximum of 0 would turn the bar into a busy indicator.
                    m_progress->setMaximum(std::max(rows, 1));
                    m_progress->setValue(0);
                    m_progress->show();
                },
                [this](int done) { m_progress->setValue(done); });
        } catch (const DbError &) {
            // A database error is reported with the same message as an unreadable file.
            result.ok = false;
        }
        if (result.ok) {
            // On success the bar is hidden and reset for the next import.
            m_progress->hide();
            m_progress->setValue(0);
            Dialogs::instance().message(QStringLiteral("操作提示"),
                                        QStringLiteral("导入操作成功！"), DlgIcon::Information,
                                        DlgButtons::Ok);
        } else {
            Dialogs::instance().message(QStringLiteral("错误提示"),
                                        SpreadsheetExchange::kInvalidFileText, DlgIcon::Error,
                                        DlgButtons::Ok);
        }
    }
    // Only the seller list is read again: an unsaved edit of the company row stays.
    try {
        m_sellers->isOpen() ? m_sellers->reopen() : m_sellers->open();
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
    }
}

} // namespace zentavo
