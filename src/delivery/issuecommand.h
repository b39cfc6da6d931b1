#pragma once
// The command "以后打印&L": stores the note of the issue page without printing it.
//
// IssueNote: capitalised only because that is how the studio's procedures name them; the names
// are kept so that a procedure and its code read alike. Other names follow the usual style.

#include "delivery/notestore.h"

namespace zentavo {

class DataStore;
class DocumentNumbering;
class MainData;
class NoteHeaderPanel;

// The company's after-issue options as stored in its row.
AfterIssueOptions companyAfterIssueOptions(DataStore &store);

// Posts the list line being edited, refuses a list without quantities, stores the note as
// "未打印" with the counter and the after-issue options in one transaction, then shows the
// customer row, the list and the stored notes again and says so. status lets the print
// commands store their note as "已打印" the same way, without the final message.
// Returns whether the note was stored; every refusal and failure has been shown.
bool IssueNote(MainData &data, NoteHeaderPanel &header, DocumentNumbering &numbering,
               const AfterIssueOptions &options,
               const QString &status = NoteStore::unprintedStatus());

} // namespace zentavo
