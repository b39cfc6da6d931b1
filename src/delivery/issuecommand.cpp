#include "delivery/issuecommand.h"

#include "core/errorboundary.h"
#include "core/maindata.h"
#include "core/dialogs.h"
#include "core/documentnumbering.h"
#include "delivery/noteheaderpanel.h"
#include "settings/companyprofile.h"

#include <QLineEdit>

namespace zentavo {

AfterIssueOptions companyAfterIssueOptions(DataStore &store)
{
    CompanyProfile company(store);
    AfterIssueOptions o;
    o.appendNewProducts = company.appendNewProducts();
    o.deleteList = company.deleteListAfterIssue();
    return o;
}

bool IssueNote(MainData &data, NoteHeaderPanel &header, DocumentNumbering &numbering,
               const AfterIssueOptions &options, const QString &status)
{
    Dialogs &dialogs = Dialogs::instance();
    DataSet &list = *data.seledt_qry;
    // Re-opening the customer row afterwards would drop a change still pending there.
    if (!header.saveCustomer())
        return false;
    if (!guarded([&] {
        if (list.isEditing())
            list.post();
    }))
        return false;

    const NoteHeader h = header.header();
    NoteStore notes(data.store());
    if (!notes.hasQuantities(h.customerName)) {
        dialogs.warn(NoteStore::noQuantityMessage());
        return false;
    }
    list.reopen();

    const QString typedNumber = header.numberBox()->text();
    const NoteStore::Result r = notes.Issue(h, status, list.sum(QStringLiteral("金额")), options,
                                            numbering);
    switch (r.outcome) {
    case NoteStore::Outcome::Stored: break;
    case NoteStore::Outcome::NoQuantity:
    case NoteStore::Outcome::BadPrepaid:
    case NoteStore::Outcome::NumberTaken: dialogs.warn(r.message); return false;
    case NoteStore::Outcome::Busy:
        // Nothing was stored; the same command can simply be given again.
        header.setNumber(typedNumber);
        dialogs.warn(r.message);
        return false;
    case NoteStore::Outcome::Failed:
        // Nothing was stored: the box gets back the number the note was to have.
        header.setNumber(typedNumber);
        dialogs.error(r.message);
        return false;
    }
    if (r.nextNumber)
        header.setNumber(*r.nextNumber);

    data.sele_qry->reopen();
    list.reopen();
    data.shdTqry->reopen();
    if (!r.message.isEmpty())
        dialogs.warn(r.message); // the note has another number than the box showed
    if (status == NoteStore::unprintedStatus())
        dialogs.warn(NoteStore::storedMessage());
    return true;
}

} // namespace zentavo
