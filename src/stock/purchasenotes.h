#pragma once
// Purchase notes without their window: a head in purm and its lines in purd. Lines are entered
// by code, a note is posted once (adding its quantities to the products' stock) and can be
// copied into a new open note or deleted while open. Every change of several rows runs in one
// transaction, so a failure leaves the note and the stock as they were.

#include "data/datastore.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

namespace zentavo {

class DataSet;
class DocumentNumbering;

class PurchaseNotes {
public:
    explicit PurchaseNotes(DataStore &store) : m_store(store) {}

    static QString postedStatus() { return QStringLiteral("已过账"); }

    // The line amount: 数量 x 进价 x 折扣 / 100 when 折扣 has a value, else 数量 x 进价; an
    // empty quantity or price counts as 0.
    static double lineAmount(const QVariant &quantity, const QVariant &price,
                             const QVariant &discount);
    // Keeps 金额 of the lines' current row in step whenever 数量, 进价 or 折扣 change, and
    // gives a line written without its note number the number of noteNumber().
    static void attachLineRules(DataSet &lines, std::function<QString()> noteNumber);

    // Whether the stored head of this number is posted.
    bool isPosted(const QString &number);
    bool exists(const QString &number);

    enum class Entry {
        Ignored,         // empty text
        Posted,          // "进货单已经过账，不能再增加商品!"
        AddedProduct,    // one product found: a new line of it, 数量 1
        CountedProduct,  // one product found, already on the note: 数量 + 1
        AddedFreeCode,   // no product: a new line holding the code, 数量 1
        CountedFreeCode, // no product, the code already on the note: 数量 + 1
        SeveralProducts  // more than one product: the caller lets the user pick
    };
    // Entry by code into the stored note `number`: the text is searched (as typed, "%" and
    // quotes included) in the products' code, name, pinyin and wubi codes.
    Entry enterCode(const QString &number, const QString &text);

    enum class Posting {
        Posted,        // "进货单货品已经过账!"
        AlreadyPosted, // "此进货单已经过账,不能再过账!"
        NotStored      // no head of this number in the database
    };
    // Marks the note posted and adds every line's 数量 (empty counts as 0) to the stock of the
    // product with its code, in one transaction. The note counts as posted only when this
    // connection changed its stored state, so two workstations posting it add the stock once.
    // A database error rolls everything back and reaches the caller.
    Posting post(const QString &number);

    // Writes a new open head (today's date, user, the old note's warehouse and supplier) under
    // a number drawn from numbering, and copies the old note's lines under it: all in one
    // transaction. Returns the new number; empty when no number could be drawn.
    QString copyNote(const QString &oldNumber, DocumentNumbering &numbering, const QString &user,
                     const QDate &today);

    enum class Deletion { Deleted, Posted };
    // Deletes the lines and the head of an open note in one transaction.
    Deletion deleteNote(const QString &number);

    // The browse search over the heads, each parameter the text as a literal pattern.
    static QString searchSql();
    static SqlParams searchParams(const QString &text);
    static void search(DataSet &heads, const QString &text);

private:
    DataStore &m_store;
};

} // namespace zentavo
