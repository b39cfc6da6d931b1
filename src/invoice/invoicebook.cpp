/*
 * Keeps the invoice heads, the current head's lines and fpdz consistent across the invoice page's
 * commands. The constructor ties the lines to the heads as their detail. It makes line edits
 * recompute the amounts derived from them, and any line change refresh the head's totals. Head
 * changes emit linesLockChanged when the lock flips, and write recorders log every written row.
 * save captures the pending head and line before one transaction and, if it fails, rebuilds those
 * edits after reopening. Copying and removing run SQL directly inside transactions and then
 * re-read the data sets.
 */
#include "invoice/invoicebook.h"

#include "core/amounttext.h"
#include "core/ciphertext.h"
#include "core/operationlog.h"
#include "data/dataset.h"
#include "data/schema.h"

#include <QCryptographicHash>
#include <QDate>
#include <QPointer>
#include <cmath>

namespace zentavo {

namespace {

const QString kCid = QStringLiteral("cid");
const QString kPaid = QStringLiteral("是否收款");
const QString kTotal = QStringLiteral("小写金额");
const QString kCapitals = QStringLiteral("大写金额");

// Columns a copy takes over unchanged: all but the key and what a new invoice gets afresh.
QStringList copiedColumns(const QString &table, const QStringList &fresh) {
    QStringList out;
    const TableDef *def = schema::table(table);
    for (const ColumnDef &c : def->columns)
        if (c.kind != ColumnKind::AutoNumber && !fresh.contains(c.name) && c.name != kCid)
            out << QLatin1Char('"') + c.name + QLatin1Char('"');
    return out;
}

// A null current value never counts as equal, so a new head whose 小写金额 is null still gets 0
// written.
bool sameNumber(const QVariant &a, double b) {
    return !a.isNull() && a.toDouble() == b;
}

} // namespace

InvoiceBook::InvoiceBook(DataSet &titles, DataSet &lines, DataSet &fpdz, QObject *parent)
    : QObject(parent), m_titles(titles), m_lines(lines), m_fpdz(fpdz) {
    // An SQL the caller has already set, such as a search, is kept; only an empty one gets the
    // full list.
    if (m_titles.sql().isEmpty())
        m_titles.setSql(listSql());
    // The list may hold every invoice: rows are read as the grid shows them.
    m_titles.setFetchOnDemand(kCid);
    if (m_lines.sql().isEmpty())
        m_lines.setSql(linesSql());
    m_lines.setMaster(&m_titles);

    connect(&m_lines, &DataSet::fieldChanged, this, &InvoiceBook::onLineChanged);
    connect(&m_lines, &DataSet::aboutToPost, this, &InvoiceBook::onLineAboutToPost);
    // Totals follow line edits, insertions, removals, moves to another row and whole re-reads.
    for (auto signal : {&DataSet::rowChanged, &DataSet::rowInserted, &DataSet::rowRemoved,
                        &DataSet::currentRowChanged})
        connect(&m_lines, signal, this, &InvoiceBook::updateTotals);
    connect(&m_lines, &DataSet::rowsReset, this, &InvoiceBook::updateTotals);
    connect(&m_titles, &DataSet::rowChanged, this, &InvoiceBook::onHeadChanged);
    connect(&m_titles, &DataSet::currentRowChanged, this, &InvoiceBook::onHeadChanged);
    connect(&m_titles, &DataSet::rowsReset, this, &InvoiceBook::onHeadChanged);

    // Every written head and line goes into the operations log with the invoice's number; the
    // cipher lines only say that they changed.
    const QStringList cipher = {QStringLiteral("密码1"), QStringLiteral("密码2"),
                                QStringLiteral("密码3"), QStringLiteral("密码4"),
                                QStringLiteral("密码5")};
    // The recorder holds a QPointer, so a write reported after the book is destroyed is skipped
    // instead of reaching a destroyed object.
    m_titles.setWriteRecorder([self = QPointer<InvoiceBook>(this), cipher](const RowWrite &w) {
        if (!self)
            return;
        const bool gone = w.kind == RowWrite::Kind::Delete;
        const QString text = OperationLog::describe(
            w, cipher,
            {QStringLiteral("发票号码"), QStringLiteral("开票日期"),
             QStringLiteral("购货单位名称"), QStringLiteral("小写金额")});
        // An update whose description comes out empty is not logged; inserts and deletes always
        // are. The invoice number is read from the current head when the write happens.
        if (!gone && w.kind == RowWrite::Kind::Update && text.isEmpty())
            return;
        OperationLog::write(self->store(), gone ? oplog::kDeleteInvoice : oplog::kSaveInvoice,
                            w.table, self->m_titles.text(QStringLiteral("发票号码")), text);
    });
    m_lines.setWriteRecorder([self = QPointer<InvoiceBook>(this)](const RowWrite &w) {
        if (!self)
            return;
        const QString text = OperationLog::describe(w);
        // The same rule for lines: an update with an empty description is skipped, and each line
        // write is logged under the current head's invoice number.
        if (w.kind == RowWrite::Kind::Update && text.isEmpty())
            return;
        OperationLog::write(self->store(), oplog::kSaveInvoice, w.table,
                            self->m_titles.text(QStringLiteral("发票号码")), text);
    });
}

QString InvoiceBook::listSql() {
    return QStringLiteral("select * from title order by cid desc");
}

QString InvoiceBook::linesSql() {
    return QStringLiteral("select * from detail where cid=:cid");
}

QString InvoiceBook::searchSql() {
    // Every character typed is literal; only the "%" around it matches any run.
    return QStringLiteral(
        "select * from title\n"
        "where 发票号码 like :idno escape '\\' or 购货单位名称 like :comp escape '\\' "
        "or 购货单位银行 like :hc escape '\\' or 购货单位地址 like :bl escape '\\' "
        "or 购货纳税人识别号 like :lp escape '\\'\n"
        " or 收款人 like :dp escape '\\' or 备注 like :mp escape '\\'\n"
        "ORDER BY cid desc");
}

QStringList InvoiceBook::searchParameters() {
    return {QStringLiteral("idno"), QStringLiteral("comp"), QStringLiteral("hc"),
            QStringLiteral("bl"),   QStringLiteral("lp"),   QStringLiteral("dp"),
            QStringLiteral("mp")};
}

// Four consecutive keys are hashed as decimal text. With maxKey 41 the texts are "42", "43", "44"
// and "45", and each gets its suffix in order.
QStringList InvoiceBook::cipherLines(qint64 maxKey) {
    static const char *const kSuffix[] = {"1", "3", "/", "+"};
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        const QByteArray text = QByteArray::number(maxKey + 1 + i);
        const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Md5);
        out << DigestToCipherText(digest) + QLatin1String(kSuffix[i]);
    }
    return out;
}

double InvoiceBook::unitPrice(double taxInclusive) {
    // nearbyint rounds halves to even in the default rounding mode.
    return std::nearbyint(taxInclusive / 1.17 * 10000000.0) / 10000000.0;
}

double InvoiceBook::cents(double x) {
    // 0.125 becomes 12.5, which rounds to even 12, so 0.12.
    return std::nearbyint(x * 100.0) / 100.0;
}

DataStore &InvoiceBook::store() const {
    return m_titles.store();
}

void InvoiceBook::open() {
    if (!m_titles.isOpen())
        m_titles.open();
    // The lines are opened only through reloadLines, so their cid parameter is set from the
    // current head first.
    if (!m_lines.isOpen())
        reloadLines();
}

bool InvoiceBook::hasInvoice() const {
    return m_titles.isOpen() && m_titles.currentRow() >= 0;
}

bool InvoiceBook::isPaid() const {
    return hasInvoice() && m_titles.number(kPaid) != 0;
}

bool InvoiceBook::linesLocked() const {
    return !hasInvoice() || isPaid();
}

bool InvoiceBook::hasPendingChanges() const {
    return m_titles.isEditing() || m_lines.isEditing();
}

qint64 InvoiceBook::maxKey() const {
    return store().scalar(QStringLiteral("SELECT Max(cid) AS mcid FROM title")).toLongLong();
}

void InvoiceBook::reloadLines() {
    // With no head the parameter is null, and cid = null matches no rows, so the lines come out
    // empty.
    m_lines.setParam(kCid, hasInvoice() ? m_titles.value(kCid) : QVariant());
    if (m_lines.isOpen())
        m_lines.reopen();
    else
        m_lines.open();
}

void InvoiceBook::search(const QString &text) {
    // save may throw DbError, and then the search does not run.
    if (hasPendingChanges())
        save();
    // A non-empty search text keeps save from reopening the list after a new head is written.
    m_searchText = text;
    const QString pattern = DataStore::likePattern(text);
    m_titles.close();
    m_titles.setSql(searchSql());
    for (const QString &p : searchParameters())
        m_titles.setParam(p, pattern);
    m_titles.open();
}

void InvoiceBook::addInvoice() {
    open();
    if (hasPendingChanges())
        save();
    // The cipher is taken from the stored largest key, so heads that are not yet saved do not
    // count.
    const QStringList cipher = cipherLines(maxKey());
    m_titles.append();
    m_titles.setValue(QStringLiteral("备注"), QStringLiteral(" "));
    m_titles.setValue(QStringLiteral("开票日期"), QDate::currentDate());
    m_titles.setValue(kPaid, false);
    for (int i = 0; i < 4; ++i)
        m_titles.setValue(QStringLiteral("密码%1").arg(i + 1), cipher[i]);
    m_titles.setValue(QStringLiteral("密码5"), cipherVersion());
    reloadLines();
}

InvoiceBook::Pending InvoiceBook::capture(const DataSet &ds) const {
    Pending p;
    // Values are captured only while editing; a row that is only being browsed has nothing to
    // restore.
    p.state = int(ds.state());
    if (ds.isEditing())
        for (const QString &c : ds.columns())
            p.values.insert(c, ds.value(c));
    return p;
}

void InvoiceBook::save() {
    if (!m_titles.isOpen())
        return;
    // A blank new line is dropped before the capture, so it is neither written nor restored.
    dropBlankLine();
    const Pending head = capture(m_titles);
    const Pending line = capture(m_lines);
    try {
        Transaction tx(store());
        // The head is posted first so that lines of a new head can take its cid when they are
        // posted.
        m_titles.post();
        if (m_lines.isOpen())
            m_lines.post();
        if (m_fpdz.isOpen())
            m_fpdz.post();
        tx.commit();
    } catch (const DbError &) {
        // The transaction is gone; the data sets may already show rows as written.
        if (int(m_titles.state()) != head.state || int(m_lines.state()) != line.state)
            restore(head, line);
        throw;
    }
    // A new head takes its place at the top of the full list; a searched list stays as found.
    if (head.state == int(DataSet::State::Insert) && m_searchText.isEmpty())
        m_titles.reopen();
    reloadLines();
}

void InvoiceBook::commitLine() {
    dropBlankLine();
    if (m_lines.isEditing())
        m_lines.post();
}

void InvoiceBook::dropBlankLine() {
    // Only a new line is checked. It is cancelled when every column other than id and cid,
    // compared without case, is null.
    if (m_lines.state() != DataSet::State::Insert)
        return;
    for (const QString &c : m_lines.columns())
        if (c.compare(QStringLiteral("id"), Qt::CaseInsensitive) != 0 &&
            c.compare(kCid, Qt::CaseInsensitive) != 0 && !m_lines.isNull(c))
            return;
    m_lines.cancel();
}

// Puts the data sets back into the pending state captured before a failed save.
void InvoiceBook::restore(const Pending &head, const Pending &line) {
    // The key column is skipped, so a restored new row gets its key afresh. Only values that
    // differ are set, which avoids needless field changes that would recompute derived amounts.
    const auto apply = [](DataSet &ds, const QVariantMap &values, const QString &key) {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (it.key().compare(key, Qt::CaseInsensitive) == 0)
                continue;
            const QVariant now = ds.value(it.key());
            if (now.isNull() != it.value().isNull() || now != it.value())
                ds.setValue(it.key(), it.value());
        }
    };
    const auto isState = [](const Pending &p, DataSet::State s) { return p.state == int(s); };
    // Reopening throws away whatever rows the failed posts left showing.
    m_titles.reopen();
    if (isState(head, DataSet::State::Insert)) {
        m_titles.append();
        apply(m_titles, head.values, kCid);
    } else if (isState(head, DataSet::State::Edit) &&
               m_titles.value(kCid) == head.values.value(kCid)) {
        // Only onto the same head: one removed meanwhile takes its edit with it.
        apply(m_titles, head.values, kCid);
    }
    // The lines are re-read after the head is restored, so they follow the restored head's cid.
    reloadLines();
    if (isState(line, DataSet::State::Insert)) {
        m_lines.append();
        apply(m_lines, line.values, QStringLiteral("id"));
    } else if (isState(line, DataSet::State::Edit) &&
               m_lines.locate(QStringLiteral("id"), line.values.value(QStringLiteral("id")))) {
        apply(m_lines, line.values, QStringLiteral("id"));
    }
}

void InvoiceBook::removeCurrent() {
    if (!hasInvoice())
        return;
    // Any pending line edit is dropped before the head is handled.
    m_lines.cancel();
    if (m_titles.state() == DataSet::State::Insert) {
        // Never written: there is nothing to delete.
        m_titles.cancel();
        reloadLines();
        return;
    }
    {
        Transaction tx(store());
        // The lines are deleted before the head, inside the same transaction.
        store().exec(QStringLiteral("delete  from detail\nwhere cid =:cID"),
                     {{QStringLiteral("cID"), m_titles.value(kCid)}});
        m_titles.remove();
        tx.commit();
    }
    reloadLines();
}

qint64 InvoiceBook::copyCurrent() {
    if (!hasInvoice())
        return 0;
    if (hasPendingChanges())
        save();
    const QVariant from = m_titles.value(kCid);
    const QStringList fresh = {
        QStringLiteral("发票号码"), QStringLiteral("开票日期"), kPaid,
        QStringLiteral("密码1"),    QStringLiteral("密码2"),    QStringLiteral("密码3"),
        QStringLiteral("密码4"),    QStringLiteral("密码5")};
    const QStringList headColumns = copiedColumns(QStringLiteral("title"), fresh);
    const QStringList lineColumns = copiedColumns(QStringLiteral("detail"), {});
    qint64 to = 0;
    {
        Transaction tx(store(), true);
        // The largest key is read inside the copy's transaction.
        const QStringList cipher = cipherLines(maxKey());
        store().exec(
            QStringLiteral("insert into title(%1,开票日期,是否收款,密码1,密码2,密码3,密码4,"
                           "密码5) select %1,:d,0,:m1,:m2,:m3,:m4,:m5 from title "
                           "where cid=:cid")
                .arg(headColumns.join(QLatin1Char(','))),
            {{QStringLiteral("d"), QDate::currentDate().toString(Qt::ISODate)},
             {QStringLiteral("m1"), cipher[0]},
             {QStringLiteral("m2"), cipher[1]},
             {QStringLiteral("m3"), cipher[2]},
             {QStringLiteral("m4"), cipher[3]},
             {QStringLiteral("m5"), cipherVersion()},
             {kCid, from}});
        // The new head's key, which the copied lines take as their cid.
        to = store().lastInsertId();
        // "order by id" inserts the copies in their original order.
        store().exec(QStringLiteral("insert into detail(cid,%1) select :to,%1 from detail "
                                    "where cid=:cid order by id")
                         .arg(lineColumns.join(QLatin1Char(','))),
                     {{QStringLiteral("to"), to}, {kCid, from}});
        OperationLog::write(store(), oplog::kSaveInvoice, QStringLiteral("title"),
                            m_titles.text(QStringLiteral("发票号码")),
                            QStringLiteral("复制为新发票 cid=%1").arg(to));
        tx.commit();
    }
    // If the re-read list does not contain the copy, the current row stays where the reopen left
    // it.
    m_titles.reopen();
    // Newest first: the copy is usually the first row.
    for (int i = 0; i < m_titles.rowCount(); ++i)
        if (m_titles.valueAt(i, kCid).toLongLong() == to) {
            m_titles.setCurrentRow(i);
            break;
        }
    return to;
}

void InvoiceBook::setBuyer(const TradeUnit &p) {
    if (!hasInvoice())
        return;
    m_titles.setValue(QStringLiteral("购货单位名称"), p.name);
    m_titles.setValue(QStringLiteral("购货纳税人识别号"), p.taxNumber);
    m_titles.setValue(QStringLiteral("购货单位地址"), p.addressPhone);
    m_titles.setValue(QStringLiteral("购货单位银行"), p.bankAccount);
}

void InvoiceBook::setSeller(const TradeUnit &p) {
    if (!hasInvoice())
        return;
    m_titles.setValue(QStringLiteral("销货单位名称"), p.name);
    m_titles.setValue(QStringLiteral("销货纳税人识别号"), p.taxNumber);
    m_titles.setValue(QStringLiteral("销货单位地址"), p.addressPhone);
    m_titles.setValue(QStringLiteral("销货单位银行"), p.bankAccount);
}

// Sets a head column only when it changes, so that showing an invoice leaves it unedited.
void InvoiceBook::setHeadValue(const QString &column, const QVariant &value) {
    const QVariant now = m_titles.value(column);
    // Doubles are compared as numbers and other values as text. A null current value is always
    // overwritten.
    if (value.typeId() == QMetaType::Double ? sameNumber(now, value.toDouble())
                                            : (!now.isNull() && now.toString() == value.toString()))
        return;
    m_titles.setValue(column, value);
}

void InvoiceBook::updateTotals() {
    if (!hasInvoice() || !m_lines.isOpen())
        return;
    // A 金额 sum of 100 and a 税额 sum of 17 give 117.00.
    const double total =
        cents(m_lines.sum(QStringLiteral("金额")) + m_lines.sum(QStringLiteral("税额")));
    QString capitals;
    try {
        // When this throws, capitals stays empty and 大写金额 is set to the empty string.
        capitals = AmountToCapitals(total);
    } catch (const AmountTextError &) {
        // Beyond what capitals can spell: the figures stand alone.
    }
    setHeadValue(kTotal, total);
    setHeadValue(kCapitals, capitals);
}

void InvoiceBook::onHeadChanged() {
    const bool locked = linesLocked();
    // m_lastLock starts true, the state with no invoice, so the signal fires only when the lock
    // really changes.
    if (locked != m_lastLock) {
        m_lastLock = locked;
        emit linesLockChanged(locked);
    }
}

void InvoiceBook::onLineChanged(const QString &column) {
    const auto is = [&column](const char *name) {
        return column.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0;
    };
    const auto present = [this](const char *name) {
        return !m_lines.isNull(QString::fromUtf8(name));
    };
    const auto num = [this](const char *name) { return m_lines.number(QString::fromUtf8(name)); };
    // Each edit recomputes only the column derived from it, and only when its inputs are not null.
    // 数量 3 and 单价 2.5 give 金额 7.50; 金额 100 and 税率 17 give 税额 17.00.
    if (is("其它4")) {
        if (present("其它4"))
            m_lines.setValue(QStringLiteral("单价"), unitPrice(num("其它4")));
    } else if (is("数量") || is("单价")) {
        if (present("数量") && present("单价"))
            m_lines.setValue(QStringLiteral("金额"), cents(num("数量") * num("单价")));
    } else if (is("金额") || is("税率")) {
        if (present("金额") && present("税率"))
            m_lines.setValue(QStringLiteral("税额"), cents(num("金额") * num("税率") / 100.0));
    }
}

void InvoiceBook::onLineAboutToPost() {
    if (!hasInvoice())
        throw DbError(QStringLiteral("请先增加发票,再录入发票明细!"), QString());
    // The head first: a line never reaches the database without it.
    if (m_titles.state() == DataSet::State::Insert)
        m_titles.post();
    // After the post above, this is the key the head was written with; the line is set only when
    // it differs.
    const QVariant cid = m_titles.value(kCid);
    if (m_lines.value(kCid) != cid)
        m_lines.setValue(kCid, cid);
}

} // namespace zentavo
