#pragma once
// The delivery-note print commands: "送货单预览打印&V" and "送货单直接打印&P" print the note
// being issued and then store it as "已打印"; "送货单打印&P" prints a stored note again.

#include "delivery/notestore.h"

#include <functional>

class QLineEdit;

namespace zentavo {

class DocumentNumbering;
class MainData;
class NoteHeaderPanel;
class ReportEngine;
class TSprnForm;

// The issue page as the print commands read it.
struct IssuePage {
    MainData &data;
    NoteHeaderPanel &header;
    const QLineEdit &amountBox; // "金额(大写)："
    DocumentNumbering &numbering;
    AfterIssueOptions options;
};

// Prints the filled, loaded template without a dialog; true when it was printed. The
// program uses ReportEngine::PrintDirect.
using DirectPrinter = std::function<bool(ReportEngine &)>;

// "送货单预览打印&V": the deduction question, the chooser in new-note mode, then the note is
// stored as "已打印" whether or not anything was printed. Returns whether it was stored.
bool previewPrintNewNote(IssuePage page, TSprnForm &chooser);

// "送货单直接打印&P": prints with the company's default format. Without a default format or
// its template nothing happens but a message naming what is missing (no question, no
// deduction); a print that fails gives the deduction back and stores nothing.
bool directPrintNewNote(IssuePage page, const DirectPrinter &printer = {});

// "送货单打印&P" on the records page, for the note the stored-note list (shdTqry) stands on.
// A note still "未打印" may have its total deducted from the customer's balance; the note
// becomes "已打印" before the chooser shows. Afterwards the note's lines and the customer
// row are read again.
void printStoredNote(MainData &data, TSprnForm &chooser);

} // namespace zentavo
