/*
 * Runs the modal chooser for delivery-note print formats. It has a list filled from the
 * FormatRegister, a box that holds the format name to use, a printer combo and buttons to add,
 * delete, preview and design. showModal reloads the register and may preset the name box from the
 * company's default format, then runs the dialog through ModalRunner. Moving to another list row
 * copies that entry's name into the box and refills the combo with the entry's stored printer, and
 * choosing a printer writes it back to the register at once. Print and design both go through run,
 * which loads the template named by the box and binds the caller's datasets before opening the
 * preview or the designer.
 */
#include "delivery/tsprnform.h"

#include "core/errorboundary.h"
#include "bindings/report/modalrunner.h"
#include "bindings/report/reportengine.h"
#include "core/dialogs.h"
#include "data/datastore.h"
#include "widgets/windowfont.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPrinterInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentavo {

namespace {
// The item data roles that hold each list entry's register id and stored printer. They are kept
// apart from the display text, so the row shows only the format's name.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kPrinterRole = Qt::UserRole + 2;
}

TSprnForm::TSprnForm(DataStore &store, QWidget *parent)
    : QDialog(parent), m_store(store), m_register(store)
{
    setObjectName(QStringLiteral("TSprnForm"));
    setWindowTitle(QStringLiteral("选择送货单打印格式"));
    setModal(true);
    windowfont::apply(this);

    m_format = new QLineEdit;
    m_format->setObjectName(QStringLiteral("bbmcedit"));
    m_format->setAccessibleName(QStringLiteral("打印格式"));
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("bbmclist"));
    m_list->setAccessibleName(QStringLiteral("报表格式列表"));
    auto *nameLabel = new QLabel(QStringLiteral("报表名称："));
    m_newName = new QLineEdit;
    m_newName->setObjectName(QStringLiteral("newname"));
    m_newName->setAccessibleName(QStringLiteral("报表名称："));
    nameLabel->setBuddy(m_newName);
    auto *printerLabel = new QLabel(QStringLiteral("打印机："));
    m_printer = new QComboBox;
    m_printer->setObjectName(QStringLiteral("dyjbox"));
    m_printer->setAccessibleName(QStringLiteral("打印机："));
    m_printer->setToolTip(QStringLiteral("直接打印这个格式时使用的打印机"));
    printerLabel->setBuddy(m_printer);

    // Buttons are not auto-default, so Enter in one of the line edits presses none of them. The
    // accessible name is the caption without its mnemonic ampersand, so "删除 &D" becomes "删除 D".
    auto button = [](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(QString(caption).remove(QLatin1Char('&')).trimmed());
        b->setAutoDefault(false);
        return b;
    };
    m_add = button(QStringLiteral("加入 &T"), "addbtn");
    m_delete = button(QStringLiteral("删除 &D"), "delbtn");
    m_print = button(QStringLiteral("打印 &P"), "prnbtn");
    m_design = button(QStringLiteral("报表设置&S"), "setbtn");
    m_close = button(QStringLiteral("关闭 &X"), "closebtn");

    auto *offer = new QLabel(QStringLiteral(
        "需要其它样式的送货单？可在“报表设置”中修改，或联系我们为您定制专用格式。"));
    offer->setObjectName(QStringLiteral("offer"));
    offer->setWordWrap(true);
    offer->setStyleSheet(QStringLiteral("color: red;"));

    auto *v = new QVBoxLayout(this);
    v->addWidget(m_format);
    v->addWidget(m_list, 1);
    auto *printerRow = new QHBoxLayout;
    printerRow->addWidget(printerLabel);
    printerRow->addWidget(m_printer, 1);
    v->addLayout(printerRow);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_newName, 1);
    v->addLayout(nameRow);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_add, m_delete, m_print, m_design, m_close})
        buttons->addWidget(b);
    v->addLayout(buttons);
    v->addWidget(offer);
    resize(460, 380);

    // A null item, as when the list is cleared, leaves the name box as it is. It still refills the
    // printers with none chosen, which disables the combo.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item)
            m_format->setText(item->text());
        fillPrinters(item ? item->data(kPrinterRole).toString() : QString());
    });
    // activated fires only on a user's choice and not on setCurrentIndex, so refilling the combo
    // never writes to the register.
    connect(m_printer, &QComboBox::activated, this, &TSprnForm::choosePrinter);
    // Clicking the row that is already current raises no currentItemChanged, so this puts back a
    // name the user had typed over.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { m_format->setText(item->text()); });
    connect(m_add, &QPushButton::clicked, this, &TSprnForm::addFormat);
    connect(m_delete, &QPushButton::clicked, this, &TSprnForm::deleteFormat);
    connect(m_print, &QPushButton::clicked, this, &TSprnForm::printFormat);
    connect(m_design, &QPushButton::clicked, this, &TSprnForm::designFormat);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TSprnForm::setNote(Mode mode, const NoteTexts &texts)
{
    m_mode = mode;
    m_note = texts;
}

void TSprnForm::bindDataset(const QString &userName, ReportCursor *cursor)
{
    if (cursor)
        m_datasets.insert(userName, cursor);
    else
        m_datasets.remove(userName);
}

int TSprnForm::showModal()
{
    // The dialog is shown whatever guarded returns for the reload and the preset.
    guarded([&] {
        // reload blocks the list's signals, so the box keeps the name used last time unless a
        // non-empty default replaces it.
        reload();
        // Without a default the box keeps the name used last time.
        const QString preset = CompanyTexts::read(m_store).defaultFormat;
        if (!preset.isEmpty())
            m_format->setText(preset);
    });
    return ModalRunner::run(*this);
}

qint64 TSprnForm::currentId() const
{
    const QListWidgetItem *item = m_list->currentItem();
    // Without a current row the result is 0, as after reloading an empty register.
    return item ? item->data(kIdRole).toLongLong() : 0;
}

void TSprnForm::reload()
{
    // Filling the list must not overwrite the chosen name.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const FormatRegister::Entry &e : m_register.entries()) {
        auto *item = new QListWidgetItem(e.name, m_list);
        item->setData(kIdRole, e.id);
        item->setData(kPrinterRole, e.printer);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    fillPrinters(m_list->currentItem() ? m_list->currentItem()->data(kPrinterRole).toString()
                                       : QString());
}

void TSprnForm::fillPrinters(const QString &chosen)
{
    const QSignalBlocker block(m_printer);
    m_printer->clear();
    // The first entry carries an empty string as data, so an entry whose stored printer is empty
    // selects it through findData.
    m_printer->addItem(QStringLiteral("默认打印机"), QString());
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        m_printer->addItem(name, name);
    // A stored printer that is no longer installed is still listed and selected, for example
    // "Office" shown as "Office（不存在）" with "Office" as its data.
    if (!chosen.isEmpty() && m_printer->findData(chosen) < 0) // gone since it was chosen
        m_printer->addItem(chosen + QStringLiteral("（不存在）"), chosen);
    // findData gives -1 when nothing matches; the max clamps that to the default entry.
    m_printer->setCurrentIndex(std::max(0, m_printer->findData(chosen)));
    // With no current entry there is no register row to store a printer on.
    m_printer->setEnabled(m_list->currentItem() != nullptr);
}

void TSprnForm::choosePrinter(int index)
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    const QString printer = m_printer->itemData(index).toString();
    // The item's role changes only after the register write succeeds, so after a DbError the list
    // keeps the printer it had before.
    try {
        m_register.setPrinter(currentId(), printer);
        item->setData(kPrinterRole, printer);
    } catch (const DbError &err) {
        Dialogs::instance().error(err.text());
    }
}

void TSprnForm::addFormat()
{
    // The name box is cleared only when both the add and the reload succeed, so a rejected name
    // stays there to be corrected.
    if (!guarded([&] {
        m_register.add(m_newName->text());
        reload();
    }))
        return;
    m_newName->clear();
}

void TSprnForm::deleteFormat()
{
    if (m_list->currentItem() == nullptr)
        return;
    // The question comes before any write; a refusal leaves the register untouched.
    if (!Dialogs::instance().ask(QStringLiteral("您确定要删除这个报表格式吗?")))
        return;
    guarded([&] {
        m_register.remove(currentId());
        reload();
    });
}

void TSprnForm::printFormat()
{
    run(false);
}

void TSprnForm::designFormat()
{
    run(true);
}

void TSprnForm::run(bool design)
{
    CompanyTexts company;
    // A failure reading the company texts ends the run before any check or engine work.
    if (!guarded([&] {
        company = CompanyTexts::read(m_store);
    }))
        return;
    if (m_format->text().isEmpty()) {
        Dialogs::instance().warn(QStringLiteral("请先选择打印报表格式"));
        return;
    }
    // The template comes from the name in the box and not from the list selection, so a typed name
    // can be printed without choosing a row.
    ReportEngine engine(m_store.folder());
    const QString format = m_format->text().trimmed();
    engine.Load(FormatRegister::templateFile(format));
    // A DbError while reading the format's printer is reported, and the job goes on without a
    // printer being set.
    try {
        engine.setPrinterName(m_register.printerFor(format));
    } catch (const DbError &err) {
        Dialogs::instance().error(err.text());
    }
    engine.setJobTitle(noteprint::jobTitle(m_note));
    noteprint::fillTemplate(engine, company, m_note, design);
    // Each dataset bound through bindDataset is passed under its user name. The form does not own
    // them, so they must stay alive through the preview or designer.
    for (auto it = m_datasets.cbegin(); it != m_datasets.cend(); ++it)
        engine.BindDataset(it.key(), it.value());
    if (design)
        engine.Design(this);
    else
        engine.Preview(this);
}

} // namespace zentavo
