#pragma once
// Issuing a delivery note: the note row and its lines, the number counter and the company's
// after-issue options, stored together or not at all.
//
// StoreNote, AfterIssueRule and Issue: capitalised only because that is how the studio's
// procedures name them; the names are kept so that a procedure and its code read alike. Other
// names follow the usual style.

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace zentavo {

class DataStore;
class DocumentNumbering;

// The header boxes of the issue page as they stand when the note is stored.
struct NoteHeader {
    QString number;       // 送货单号, stored exactly as typed
    QString dateText;     // 送货日期 text, stored in 日期
    QString customerName; // 客户名称; also selects the list lines
    QString customerNo;   // 客户编号
    QString address;      // 送货地址
    QString phone;        // 联系电话
    QString plate;        // 送货车牌
    QString issuer;       // 开单人员
    QString shipping;     // 发货方式
    QString payment;      // 收款方式
    QString salesman;     // 业务员
    QString remark;       // 备注
    QString prepaid;      // 预存金额 text; empty leaves the column empty
};

// The company's after-issue options.
struct AfterIssueOptions {
    bool appendNewProducts = false; // 是否自动追加
    bool deleteList = false;        // 是否删除
};

class NoteStore {
public:
    static QString unprintedStatus() { return QStringLiteral("未打印"); }
    // The server notice an issued note sends to the other workstations; its payload is the
    // note's number.
    static QString issuedChannel() { return QStringLiteral("zentavo_notes"); }
    static QString printedStatus() { return QStringLiteral("已打印"); }
    static QString noQuantityMessage() { return QStringLiteral("送货数量不能为零!"); }
    static QString storedMessage() { return QStringLiteral("送货单已经保存!"); }
    // A number typed by hand that another note already has.
    static QString numberTakenMessage(const QString &number);
    // The proposal was stored by another workstation meanwhile; the note got `number`.
    static QString renumberedMessage(const QString &number);
    // For a manager at start-up: the numbers several notes share (empty text when none).
    static QString sharedNumbersNotice(const QStringList &numbers);

    explicit NoteStore(DataStore &store);

    // The moment the note is recorded; the system clock by default.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Whether the customer's list has a line with 数量 above 0.
    bool hasQuantities(const QString &customerName);
    // Whether a stored note has this number (letter case ignored, as the engine compares).
    bool numberTaken(const QString &number);

    // The 预存金额 text as a number: nothing for an empty (or blank) box, an error text for
    // a text that is not a number.
    struct Prepaid {
        std::optional<double> value;
        QString error;
    };
    static Prepaid parsePrepaid(const QString &text);

    // The total stored with a note: the list's sum of 金额 rounded to cents, halves to even.
    static double noteTotal(double listSum);

    // Writes the shd row and copies the list lines with 数量 above 0 into shdsp. Runs inside
    // its own transaction (a savepoint when the caller has one); throws DbError, or
    // std::invalid_argument for a 预存金额 that is not a number, leaving nothing stored.
    void StoreNote(const NoteHeader &header, const QString &status, double listSum);
    // Appends the list's missing 规格型号/size combinations to the catalogue, then
    // deletes the list, as the options say. Throws DbError, leaving nothing changed.
    void AfterIssueRule(const QString &customerName, const AfterIssueOptions &options);

    enum class Outcome { Stored, NoQuantity, BadPrepaid, NumberTaken, Busy, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString message;                   // the text to show; when stored, a renumbering
        std::optional<QString> nextNumber; // proposed by the counter when stored
        QString number;                    // the number the note was stored under
    };
    // The whole issue in one transaction: StoreNote, the after-issue options, then the
    // counter. A number another note has is refused when it was typed; the proposal, taken by
    // another workstation meanwhile, gives way to the next free number (and the message says
    // which). Shows nothing itself; on any failure nothing of it is left in the database.
    Result Issue(const NoteHeader &header, const QString &status, double listSum,
                 const AfterIssueOptions &options, DocumentNumbering &numbering);

private:
    DataStore &m_store;
    std::function<QDateTime()> m_clock;
};

} // namespace zentavo
