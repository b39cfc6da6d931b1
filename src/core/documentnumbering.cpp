/*
 * Hands out the next delivery or purchase number from a counter row in djno, whose period and
 * counter columns depend on the kind. propose works inside a transaction: it reads or creates the
 * row, restarts the counter at 1 when the period changes, and otherwise raises it past the
 * greatest number already stored today. ShowNextNumber only proposes, AdvanceNumber first adds one
 * to the counter, and freeNumber steps past numbers the caller reports as taken and saves the
 * raised counter. Moves of the counter are written to the operation log.
 */
#include "core/documentnumbering.h"

#include "core/amounttext.h"
#include "core/dialogs.h"
#include "core/operationlog.h"
#include "data/datastore.h"
#include "data/sqldialect.h"

namespace zentavo {

namespace {

struct CounterColumns {
    QString period;
    QString counter;
};

// Purchases use the 进仓单 pair of columns; every other kind uses the 送货单 pair.
CounterColumns counterColumns(DocumentNumbering::Kind kind) {
    if (kind == DocumentNumbering::Kind::Purchase)
        return {QStringLiteral("进仓单日期"), QStringLiteral("进仓单号")};
    return {QStringLiteral("送货单日期"), QStringLiteral("送货单号")};
}

// Only ASCII digits count, and an empty text is rejected.
bool allDigits(const QString &s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Caps the digits accepted after the prefix: with counter 12345, at most five.
int digitCount(qint64 n) {
    return int(QString::number(n).size());
}

// The sequence of a stored number: its last four characters, or more digits after the
// prefix once the counter itself has grown past four digits (10000 and on). Numbers of
// another prefix (typed by hand, or from a mode used earlier today) count by their last four.
std::optional<qint64> sequenceOf(const QString &number, const QString &prefix, qint64 counter) {
    // With prefix 201003 and counter 10000, 20100310001 leaves rest 10001 (five digits, no leading
    // zero) and gives 10001; 2010030042 leaves a four-digit rest and falls through to its last
    // four, 0042, which gives 42.
    if (number.startsWith(prefix)) {
        const QString rest = number.mid(prefix.size());
        if (rest.size() > 4 && allDigits(rest) && rest[0] != QLatin1Char('0') &&
            rest.size() <= digitCount(counter))
            return rest.toLongLong();
    }
    // A number shorter than four characters yields its whole text, which must still be all digits.
    const QString tail = number.right(4);
    if (!allDigits(tail))
        return std::nullopt;
    return tail.toLongLong();
}

} // namespace

QString DocumentNumbering::storedMode(DataStore &store) {
    // coalesce turns an unset column into an empty text rather than null, so the monthly fallback
    // applies only when the query yields a null value.
    const QVariant mode = store.scalar(
        QStringLiteral("select coalesce(月天格式,'') from 销货单位 where 本公司=1"));
    // Until the first-run setup is saved, numbers are made as a new company row makes them.
    return mode.isNull() ? monthlyMode() : mode.toString();
}

DocumentNumbering::DocumentNumbering(DataStore &store, Kind kind) : m_store(store), m_kind(kind) {}

// Pads to four digits and no further: 7 gives 0007, 12345 stays 12345.
QString DocumentNumbering::sequenceText(qint64 n) {
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString DocumentNumbering::prefix() const {
    // m_clock, m_mode and m_customPrefix, when set, replace the current date, the stored mode and
    // the typed prefix.
    const QDate today = m_clock ? m_clock() : QDate::currentDate();
    const QString month = today.toString(QStringLiteral("yyyyMM"));
    // Purchases always use JH plus yyyyMM, whatever the mode: March 2010 gives JH201003.
    if (m_kind == Kind::Purchase)
        return QStringLiteral("JH") + month;
    const QString mode = m_mode ? m_mode() : storedMode(m_store);
    if (mode == monthlyMode())
        return month;
    if (mode == dailyMode())
        return today.toString(QStringLiteral("yyyyMMdd"));
    // Blanks around a typed prefix would end up inside the number.
    return m_customPrefix ? m_customPrefix().trimmed() : QString();
}

std::optional<QString> DocumentNumbering::ShowNextNumber() {
    return propose(false);
}

std::optional<QString> DocumentNumbering::AdvanceNumber() {
    return propose(true);
}

std::optional<QString> DocumentNumbering::freeNumber(
    const std::function<bool(const QString &)> &taken) {
    Transaction tx(m_store, true);
    // With show false, neither m_lastProposal nor the display changes until a free number is
    // settled.
    const std::optional<QString> proposal = propose(false, false);
    if (!proposal)
        return std::nullopt;
    const QString pfx = prefix();
    const QString column = counterColumns(m_kind).counter;
    const QString read =
        QStringLiteral("select \"%1\" from djno order by rowid limit 1%2")
            .arg(column, m_store.dialect().forUpdate());
    qint64 counter = m_store.scalar(read).toLongLong();
    QString number = *proposal;
    // A free first proposal leaves the counter as propose stored it.
    if (!taken(number)) {
        tx.commit();
        m_lastProposal = number;
        return number;
    }
    const qint64 before = counter;
    // With counter 5 and both 0005 and 0006 taken, the loop stops at 0007 and saves counter 7.
    do {
        ++counter;
        number = pfx + sequenceText(counter);
    } while (taken(number));
    // The subquery picks the same first row by rowid that the locking read used.
    m_store.exec(QStringLiteral("update djno set \"%1\"=:n where rowid=(select rowid from djno "
                                "order by rowid limit 1)")
                     .arg(column),
                 {{QStringLiteral("n"), counter}});
    // The log entry records the counter column moving from its old value to the saved one.
    OperationLog::write(m_store, oplog::kCounter, QStringLiteral("djno"), number,
                        OperationLog::change(column, before, counter));
    tx.commit();
    m_lastProposal = number;
    return number;
}

// advance adds one before any check; show decides whether the result becomes the last proposal and
// goes to the display.
std::optional<QString> DocumentNumbering::propose(bool advance, bool show) {
    const QDate today = m_clock ? m_clock() : QDate::currentDate();
    const QString pfx = prefix();
    // The counter belongs to the period; for purchases that is the month without "JH".
    const QString period = m_kind == Kind::Purchase ? pfx.mid(2) : pfx;
    const CounterColumns col = counterColumns(m_kind);

    Transaction tx(m_store, true);
    const SqlRows rows = m_store.select(
        QStringLiteral("select %3 as rid, \"%1\" as period, \"%2\" as counter from djno "
                       "order by %3 limit 1%4")
            .arg(col.period, col.counter, SqlDialect::current().rowKey(),
                 m_store.dialect().forUpdate()));
    qint64 rid = 0;
    qint64 counter = 0;
    QString storedPeriod;
    // An empty djno gets a first row with both counters at 0; the period check below then starts
    // it at 1.
    if (rows.rows.empty()) {
        m_store.exec(QStringLiteral("insert into djno(送货单号,进仓单号) values(0,0)"));
        rid = m_store.lastInsertId();
    } else {
        rid = rows.value(0, QStringLiteral("rid")).toLongLong();
        counter = rows.value(0, QStringLiteral("counter")).toLongLong();
        storedPeriod = rows.value(0, QStringLiteral("period")).toString();
    }
    // Every move of the counter but the count of a stored document goes into the log.
    const auto logCounter = [&](const QVariant &newPeriod, qint64 before, qint64 value) {
        QString text = OperationLog::change(col.counter, before, value);
        if (newPeriod.isValid())
            text += QStringLiteral("; ") + OperationLog::change(col.period, storedPeriod, newPeriod);
        OperationLog::write(m_store, oplog::kCounter, QStringLiteral("djno"), period, text);
    };
    const auto saveCounter = [&](const QVariant &newPeriod, qint64 value) {
        SqlParams p{{QStringLiteral("n"), value}, {QStringLiteral("rid"), rid}};
        QString sql = QStringLiteral("update djno set \"%1\"=:n").arg(col.counter);
        if (newPeriod.isValid()) {
            sql += QStringLiteral(", \"%1\"=:period").arg(col.period);
            p.insert(QStringLiteral("period"), newPeriod);
        }
        const QString row = SqlDialect::current().rowKey();
        m_store.exec(sql + QStringLiteral(" where %1=:rid").arg(row), p);
    };

    // The bump is saved at once, so a period change below logs its reset from the advanced value.
    if (advance) {
        ++counter;
        saveCounter(QVariant(), counter);
    }

    // Periods are compared without blanks. On a change, or on a new row, the counter restarts at 1
    // and the number ends in 0001 without looking at documents stored today.
    if (storedPeriod.trimmed() != period.trimmed() || rows.rows.empty()) {
        saveCounter(period, 1);
        logCounter(period, counter, 1);
        tx.commit();
        const QString number = pfx + sequenceText(1);
        if (show) {
            m_lastProposal = number;
            if (m_display)
                m_display(number);
        }
        return number;
    }

    // Raise the counter past the greatest number stored today, so that a number typed by hand
    // is not proposed again. Longer numbers count as greater, so 10000 comes after 9999.
    const QString greatest =
        m_kind == Kind::Purchase
            ? m_store
                  .scalar(QStringLiteral("select trim(单据编号) from purm where 日期=:today and "
                                         "trim(单据编号)<>'' order by length(trim(单据编号)) "
                                         "desc, trim(单据编号) desc limit 1"),
                          {{QStringLiteral("today"), today.toString(Qt::ISODate)}})
                  .toString()
            : m_store
                  .scalar(QStringLiteral("select trim(送货单号) from shd where 日期=:today and "
                                         "trim(送货单号)<>'' order by length(trim(送货单号)) "
                                         "desc, trim(送货单号) desc limit 1"),
                          {{QStringLiteral("today"), DateText(today)}})
                  .toString();
    // Purchases compare 日期 with the ISO date, deliveries with the DateText form.
    if (!greatest.isEmpty()) {
        // Counter 3 and greatest 2010030041 give sequence 41, so the counter becomes 42 and the
        // proposal ends in 0042.
        const std::optional<qint64> seq = sequenceOf(greatest, pfx, counter);
        // A non-digit tail ends the proposal after committing any advance, and the caller gets
        // nothing.
        if (!seq) {
            // What was counted so far stays; the proposal in the box is left alone.
            tx.commit();
            Dialogs::instance().warn(
                QStringLiteral("今天已保存的最大单号“%1”的末尾四位不是数字,无法推算下一个单号。"
                               "\r请先修改这个单号。")
                    .arg(greatest));
            return std::nullopt;
        }
        // The counter only rises: a greatest number below it leaves it unchanged, so numbers
        // skipped earlier stay skipped.
        if (*seq + 1 > counter) {
            logCounter(QVariant(), counter, *seq + 1);
            counter = *seq + 1;
            saveCounter(QVariant(), counter);
        }
    }
    tx.commit();
    // Prefix 20100307 and counter 42 give 201003070042.
    const QString number = pfx + sequenceText(counter);
    if (show) {
        m_lastProposal = number;
        if (m_display)
            m_display(number);
    }
    return number;
}

} // namespace zentavo
