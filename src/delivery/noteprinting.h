#pragma once
// What a delivery-note template receives: the company's identity, the note's number, date and
// amount in capitals; and the prepaid deduction that printing a note may make.

#include <QByteArray>
#include <QString>

namespace zentavo {

class DataStore;
class ReportEngine;

// The company row's part of every delivery note.
struct CompanyTexts {
    QString name;    // 中文名称
    QString address; // 公司地址
    QString phone;   // 公司电话
    QString fax;     // 公司传真
    QByteArray logo; // 公司图标
    QString defaultFormat; // 默认格式, as stored
    static CompanyTexts read(DataStore &store);
};

// The note's own texts: from the issue page's boxes, or from a stored note.
struct NoteTexts {
    QString date;           // shrq
    QString number;         // shdno
    QString amountCapitals; // dxje
};

namespace noteprint {

inline QString deductQuestion() { return QStringLiteral("是否扣除预存金额?"); }
// How a note's print job is named in the print queue.
inline QString jobTitle(const NoteTexts &note)
{
    return QStringLiteral("送货单 ") + note.number.trimmed();
}
inline QString headerDataset() { return QStringLiteral("xhbdbst"); }
inline QString linesDataset() { return QStringLiteral("sdbst"); }
inline QString notesDataset() { return QStringLiteral("dxjebDdst"); }
// The list lines a new note prints, with :kmc the customer's name.
QString newNoteLinesSql();

// "dhcz" on a printed note: empty when the company has no phone.
QString phoneText(const CompanyTexts &company);
// "dhcz" in the designer: phone and fax, empty unless both are there.
QString designerPhoneText(const CompanyTexts &company);

// SetText/SetPicture of the objects every delivery-note template carries.
void fillTemplate(ReportEngine &engine, const CompanyTexts &company, const NoteTexts &note,
                  bool forDesigner = false);

// The new balance of a customer is the given balance less the note's total; it may go below
// zero. The stored-note form reads the balance from the customer row itself.
void deductForNewNote(DataStore &store, const QString &customer, double balance, double total);
void deductForStoredNote(DataStore &store, const QString &customer, double total);

} // namespace noteprint
} // namespace zentavo
