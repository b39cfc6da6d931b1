#pragma once
// Invoice records: heads in `title`, their lines in `detail`. The heads list and the current
// invoice's lines are data sets the invoice page binds to; every rule behind the page's
// commands and the lines' edits lives here, so tests drive it without a window.
//
// A head and its lines reach the database together: "保存" writes the head, the pending line
// and fpdz in one transaction, and when any of it fails nothing is written and the edits stay
// pending as they were. A line is never written without its head: posting a line of a new
// head writes the head first, and the line takes the head's cid.

#include "settings/tradeunits.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zentavo {

class DataSet;
class DataStore;

class InvoiceBook : public QObject {
    Q_OBJECT
public:
    // titles: the heads (titleqry), lines: the current invoice's lines (detailqry, linked here
    // to titles by cid), fpdz: written with every save.
    InvoiceBook(DataSet &titles, DataSet &lines, DataSet &fpdz, QObject *parent = nullptr);

    static QString listSql();  // every head, newest first
    static QString linesSql(); // the lines of one head
    // The search statement and its seven parameters, each given "%" + text + "%".
    static QString searchSql();
    static QStringList searchParameters();

    // The cipher lines 密码1..密码4 of a head created while the largest key is maxKey:
    // the cipher text of the MD5 of maxKey+1 .. maxKey+4, followed by "1", "3", "/", "+".
    static QStringList cipherLines(qint64 maxKey);
    static QString cipherVersion() { return QStringLiteral("密码版本01"); }
    // 单价 from the tax-inclusive price 其它4: divided by 1.17, to 7 decimals, halves to even.
    static double unitPrice(double taxInclusive);
    // To cents, halves to even.
    static double cents(double x);

    DataSet &titles() const { return m_titles; }
    DataSet &lines() const { return m_lines; }
    DataStore &store() const;

    // Opens the heads (and with them the lines) when they are not open.
    void open();
    bool hasInvoice() const;
    bool isPaid() const;
    // The lines cannot be edited: no invoice, or the invoice is paid.
    bool linesLocked() const;
    // A head or line edit not yet written.
    bool hasPendingChanges() const;
    // The largest key of title; 0 for an empty table.
    qint64 maxKey() const;

    // Lists the heads whose searched columns contain text, newest first. Pending edits are
    // saved first, as re-reading the list would drop them.
    void search(const QString &text);
    QString searchText() const { return m_searchText; }
    // Appends a new head: remarks a single space, today's date, unpaid, the cipher lines.
    // It stays unsaved until the next save.
    void addInvoice();
    // Writes the head, the pending line and fpdz in one transaction, then re-reads the lines.
    // Throws DbError; the edits then stay pending. A new line left blank is dropped.
    void save();
    // Writes the pending line (and a new head before it); a new line left blank is dropped.
    void commitLine();
    // Removes the current invoice: its lines, then its head, in one transaction.
    void removeCurrent();
    // Copies the current invoice (saved first) with all its lines in one transaction: today's
    // date, unpaid, no invoice number, new cipher lines. Returns the copy's key (0: none) and
    // makes it current when the list shows it.
    qint64 copyCurrent();

    void setBuyer(const TradeUnit &unit);
    void setSeller(const TradeUnit &unit);

    // 小写金额 and 大写金额 of the current head from its lines.
    void updateTotals();
    // Re-reads the current head's lines.
    void reloadLines();

signals:
    // The lines became editable or locked.
    void linesLockChanged(bool locked);

private:
    struct Pending {
        int state = 0; // DataSet::State
        QVariantMap values;
    };
    Pending capture(const DataSet &ds) const;
    void restore(const Pending &head, const Pending &line);
    void onLineChanged(const QString &column);
    void onLineAboutToPost();
    void onHeadChanged();
    void dropBlankLine();
    void setHeadValue(const QString &column, const QVariant &value);

    DataSet &m_titles;
    DataSet &m_lines;
    DataSet &m_fpdz;
    QString m_searchText;
    bool m_lastLock = true;
};

} // namespace zentavo
