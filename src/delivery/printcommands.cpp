#include "delivery/printcommands.h"

#include "core/errorboundary.h"
#include "core/maindata.h"
#include "bindings/report/datasetcursor.h"
#include "bindings/report/reportengine.h"
#include "core/dialogs.h"
#include "core/documentnumbering.h"
#include "delivery/formatregister.h"
#include "delivery/issuecommand.h"
#include "delivery/noteheaderpanel.h"
#include "delivery/noteprinting.h"
#include "delivery/tsprnform.h"

#include <QFileInfo>
#include <QLineEdit>

namespace zentavo {

namespace {

bool askDeduction()
{
    return Dialogs::instance().ask(noteprint::deductQuestion(), QStringLiteral("信息"));
}

// A note must not go out on paper under a number another note has: a typed one is refused,
// a proposal taken by another workstation meanwhile gives way to the next free number.
bool claimNumber(IssuePage &page)
{
    NoteStore notes(page.data.store());
    const QString number = page.header.numberBox()->text();
    if (!notes.numberTaken(number))
        return true;
    const auto taken = [&notes](const QString &n) { return notes.numberTaken(n); };
    const std::optional<QString> free =
        number == page.numbering.lastProposal() ? page.numbering.freeNumber(taken) : std::nullopt;
    if (!free) {
        Dialogs::instance().warn(NoteStore::numberTakenMessage(number));
        return false;
    }
    page.header.setNumber(*free);
    Dialogs::instance().warn(NoteStore::renumberedMessage(*free));
    return true;
}

// The steps both new-note commands take before printing: the deduction question, the list
// line being edited, the refusal of a list without quantities, the list read again.
// deducted receives the total taken from the balance (0 when none was).
bool prepareNewNote(IssuePage &page, double *deducted)
{
    Dialogs &dialogs = Dialogs::instance();
    DataStore &store = page.data.store();
    DataSet &list = *page.data.seledt_qry;
    *deducted = 0;
    // A balance typed into the header is written first, or writing it later would undo
    // the deduction.
    if (!page.header.saveCustomer() || !claimNumber(page))
        return false;
    const QString customer = page.header.header().customerName;
    if (askDeduction()) {
        const NoteStore::Prepaid balance =
            NoteStore::parsePrepaid(page.header.prepaidBox()->text());
        if (!balance.error.isEmpty()) {
            dialogs.warn(balance.error);
            return false;
        }
        const double total = list.sum(QStringLiteral("金额"));
        noteprint::deductForNewNote(store, customer, balance.value.value_or(0), total);
        *deducted = total;
    }
    if (list.isEditing())
        list.post();
    if (!NoteStore(store).hasQuantities(customer)) {
        // The deduction stays: the balance was the user's answer, not part of the note.
        dialogs.warn(NoteStore::noQuantityMessage());
        return false;
    }
    list.reopen();
    return true;
}

// What a new note's template reads: the customer row, the note's lines as the list holds them
// now, and the stored notes.
struct NewNoteRows {
    DataSet lines;
    DataSetCursor header;
    DataSetCursor lineRows;
    DataSetCursor notes;

    explicit NewNoteRows(const IssuePage &page)
        : lines(page.data.store(), noteprint::newNoteLinesSql()), header(*page.data.sele_qry),
          lineRows(lines), notes(*page.data.shdTqry)
    {
        lines.setParam(QStringLiteral("kmc"), page.header.header().customerName);
        lines.open();
    }

    // bind(name, cursor) for each of them.
    template <typename Bind> void bindTo(Bind &&bind)
    {
        bind(noteprint::headerDataset(), &header);
        bind(noteprint::linesDataset(), &lineRows);
        bind(noteprint::notesDataset(), &notes);
    }
};

NoteTexts issuePageTexts(const IssuePage &page)
{
    return {page.header.dateBox()->text(), page.header.numberBox()->text(),
            page.amountBox.text()};
}

QString noDefaultFormatMessage()
{
    return QStringLiteral("没有设置默认送货单打印格式，送货单没有打印，也没有保存。\r"
                          "请在 系统-->公司资料 中选择“默认送货单打印格式”。");
}

QString missingTemplateMessage(const QString &format, const QString &file)
{
    return QStringLiteral("默认送货单打印格式“%1”的报表文件“%2”不存在，"
                          "送货单没有打印，也没有保存。")
        .arg(format, file);
}

} // namespace

bool previewPrintNewNote(IssuePage page, TSprnForm &chooser)
{
    MainData &data = page.data;
    bool ready = false;
    guarded([&] {
        double deducted = 0;
        if (!prepareNewNote(page, &deducted))
            return;
        NewNoteRows rows(page);
        chooser.setNote(TSprnForm::Mode::NewNote, issuePageTexts(page));
        chooser.clearDatasets();
        rows.bindTo([&](const QString &name, ReportCursor *c) { chooser.bindDataset(name, c); });
        chooser.showModal();
        chooser.clearDatasets();
        ready = true;
    });
    if (!ready)
        return false;
    return IssueNote(data, page.header, page.numbering, page.options,
                     NoteStore::printedStatus());
}

bool directPrintNewNote(IssuePage page, const DirectPrinter &printer)
{
    MainData &data = page.data;
    Dialogs &dialogs = Dialogs::instance();
    bool ready = false;
    guarded([&] {
        // Checked before anything else: a note that cannot be printed must not cost the
        // customer a deduction.
        const CompanyTexts company = CompanyTexts::read(data.store());
        if (company.defaultFormat.isEmpty()) {
            dialogs.warn(noDefaultFormatMessage());
            return;
        }
        ReportEngine engine(data.store().folder());
        const QString file = FormatRegister::templateFile(company.defaultFormat);
        if (!engine.Load(file)) {
            // An unreadable file has had its own message.
            if (!QFileInfo::exists(engine.filePath()))
                dialogs.warn(missingTemplateMessage(company.defaultFormat, file));
            return;
        }

        double deducted = 0;
        if (!prepareNewNote(page, &deducted))
            return;
        NewNoteRows rows(page);
        rows.bindTo([&](const QString &name, ReportCursor *c) { engine.BindDataset(name, c); });
        noteprint::fillTemplate(engine, company, issuePageTexts(page));
        engine.setPrinterName(FormatRegister(data.store()).printerFor(company.defaultFormat));
        engine.setJobTitle(noteprint::jobTitle(issuePageTexts(page)));
        const bool printed = printer ? printer(engine) : engine.PrintDirect();
        if (!printed) {
            // Nothing printed, nothing stored: the balance is given back so that printing
            // again does not deduct twice.
            if (deducted != 0)
                data.store().exec(
                    QStringLiteral("UPDATE cust SET 预存金额 = 预存金额 + (:sje) "
                                   "WHERE 客户名称=:kfmc"),
                    {{QStringLiteral("sje"), deducted},
                     {QStringLiteral("kfmc"), page.header.header().customerName}});
            return;
        }
        ready = true;
    });
    if (!ready)
        return false;
    return IssueNote(data, page.header, page.numbering, page.options,
                     NoteStore::printedStatus());
}

void printStoredNote(MainData &data, TSprnForm &chooser)
{
    DataSet &notes = *data.shdTqry;
    DataSet &lines = *data.shdDqry;
    if (!notes.isOpen() || notes.currentRow() < 0)
        return;
    try {
        if (notes.text(QStringLiteral("状态")) == NoteStore::unprintedStatus() && askDeduction())
            noteprint::deductForStoredNote(data.store(), notes.text(QStringLiteral("客户名称")),
                                           lines.sum(QStringLiteral("金额")));
        notes.setValue(QStringLiteral("状态"), NoteStore::printedStatus());
        notes.post();
    } catch (const DbError &e) {
        notes.cancel();
        Dialogs::instance().error(e.text());
        return;
    }
    DataSetCursor noteRow(notes);
    DataSetCursor lineRows(lines);
    DataSetCursor noteList(notes);
    chooser.setNote(TSprnForm::Mode::StoredNote,
                    {notes.text(QStringLiteral("日期")), notes.text(QStringLiteral("送货单号")),
                     notes.text(QStringLiteral("大写金额"))});
    chooser.clearDatasets();
    chooser.bindDataset(noteprint::headerDataset(), &noteRow);
    chooser.bindDataset(noteprint::linesDataset(), &lineRows);
    chooser.bindDataset(noteprint::notesDataset(), &noteList);
    chooser.showModal();
    chooser.clearDatasets();
    guarded([&] {
        lines.reopen();
        data.sele_qry->reopen();
    });
}

} // namespace zentavo
