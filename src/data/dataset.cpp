/*
 * Holds the rows of one statement read through a DataStore, keeps a current row with its editing
 * state, and writes edits back to the table. It reads in one of three ways, chosen by load():
 * every value at once, only row numbers and one key column, or row numbers from several key
 * statements together with their sums. In the last two ways a row's values are read a page at a
 * time the first time rowAt() touches it. edit(), setValue(), post(), cancel(), append() and
 * remove() change the current row and emit signals for views. sortBy() reorders the rows by
 * collation keys built once for each row.
 */
#include "data/dataset.h"

#include "data/collation.h"
#include "data/schema.h"
#include "data/sqldialect.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <cmath>
#include <cstring>

namespace zentavo {

namespace {
// Texts already read in one column of a load, looked up by their UTF-8 bytes without copying.
struct ViewHash {
    using is_transparent = void;
    // Marked transparent so that, together with std::equal_to<>, find() takes a string_view
    // directly and no std::string is built for a lookup.
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};
using TextCache = std::unordered_map<std::string, QVariant, ViewHash, std::equal_to<>>;

// Alias given to the table's row key in load statements; load() recognises a result column by this
// name and puts its value in Row::rowid instead of in the row's values.
const QString kRowid = QStringLiteral("__rowid__");

} // namespace

// The texts already read in each column, so that a repeated one is stored once.
struct DataSet::TextShare {
    // A negative column count gives no caches, and read() then makes a fresh string for every
    // text.
    explicit TextShare(int columns) : caches(size_t(std::max(columns, 0))) {}
    std::vector<TextCache> caches;

    // Non-text cells come back as row.value(). A text is looked up by its UTF-8 bytes: the first
    // time it is stored as a QVariant, and later equal texts get a copy of that QVariant, so they
    // share one QString. For example, 10,000 rows holding three different statuses keep three
    // strings.
    QVariant read(const RowView &row, int i)
    {
        // A full cache marks a column of mostly unique texts: stop hashing them.
        constexpr size_t kMaxShared = 4096;
        if (!row.isText(i))
            return row.value(i);
        const std::string_view bytes = row.utf8(i);
        const char *p = bytes.data();
        const int len = int(bytes.size());
        if (size_t(i) >= caches.size())
            return QString::fromUtf8(p, len);
        TextCache &cache = caches[size_t(i)];
        // Once 4096 different texts are held, every text in this column gets a new string, even
        // one already in the cache.
        if (cache.size() >= kMaxShared)
            return QString::fromUtf8(p, len);
        const std::string_view key(p, size_t(len));
        auto it = cache.find(key);
        if (it != cache.end())
            return it->second;
        QVariant v(QString::fromUtf8(p, len));
        // The cache keeps its own copy of the bytes, because the view points into the row being
        // read.
        cache.emplace(std::string(key), v);
        return v;
    }
};

namespace {

// Two Nulls are the same. Otherwise the values must be equal and of the same type, so qlonglong 1
// and double 1.0 differ and setValue() marks the cell changed.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() != b.isNull())
        return false;
    if (a.isNull())
        return true;
    return a == b && a.typeId() == b.typeId();
}

// Null sorts before anything else. Doubles and long longs are compared as doubles and come before
// every other kind. Everything else is compared as text, ignoring case, so compareValues(5LL,
// "abc") is -1 and "ABC" equals "abc".
int compareValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const bool an = a.typeId() == QMetaType::Double || a.typeId() == QMetaType::LongLong;
    const bool bn = b.typeId() == QMetaType::Double || b.typeId() == QMetaType::LongLong;
    if (an && bn) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (an != bn)
        return an ? -1 : 1;
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}
} // namespace

DataSet::DataSet(DataStore &store, QObject *parent) : QObject(parent), m_store(store) {}

DataSet::DataSet(DataStore &store, const QString &sql, QObject *parent)
    : QObject(parent), m_store(store)
{
    setSql(sql);
}

DataSet::DataSet(DataStore &store, const TableQuery &query, QObject *parent)
    : QObject(parent), m_store(store)
{
    setQuery(query);
}

DataSet::~DataSet() = default;


// The key and paged statements are cleared, so setPagedStatement() and setKeyStatement() must be
// called after this one. The key column from setFetchOnDemand() is kept.
void DataSet::setSql(const QString &sql)
{
    m_sql = sql;
    m_keySql.clear();
    m_keyParams.clear();
    m_pageSql = nullptr;
    m_pagedKeySql.clear();
    declare(TableQuery::fromSql(sql));
}

// Same reset as setSql(), from a query already taken apart.
void DataSet::setQuery(const TableQuery &query)
{
    m_sql = query.sql();
    m_keySql.clear();
    m_keyParams.clear();
    m_pageSql = nullptr;
    m_pagedKeySql.clear();
    declare(query);
}

// Once set, load() reads in the paged way: keySql gives row numbers and sums, and pageSql builds
// the statement that reads the rows for a list of numbers.
void DataSet::setPagedStatement(const QStringList &keySql, const SqlParams &params,
                                PageStatement pageSql)
{
    m_pagedKeySql = keySql;
    m_keyParams = params;
    m_pageSql = std::move(pageSql);
}

void DataSet::setFetchOnDemand(const QString &keyColumn) { m_keyColumn = keyColumn; }

// Replaces the statement loadKeys() builds itself. Its column 0 must be the row number and column
// 1 the key value; it runs with params instead of m_params.
void DataSet::setKeyStatement(const QString &sql, const SqlParams &params)
{
    m_keySql = sql;
    m_keyParams = params;
}

void DataSet::setParam(const QString &name, const QVariant &value) { m_params[name] = value; }

// Yields "select * from <quoted table>" with the where and order clauses added when they are
// present.
QString TableQuery::sql() const
{
    QString out = QStringLiteral("select * from ") + SqlDialect::current().quoted(table);
    if (!where.isEmpty())
        out += QStringLiteral(" where ") + where;
    if (!order.isEmpty())
        out += QStringLiteral(" order by ") + order;
    return out;
}

// Only "select * from T [where ...] [order by ...]" is recognised, with no join, group by, union,
// distinct or sub-select anywhere in the text, and only for a table the schema knows. For example,
// select * from "orders" where x=1 order by id gives orders, "x=1" and "id". The lazy where
// capture stops where "order by" begins.
std::optional<TableQuery> TableQuery::fromSql(const QString &sql)
{
    static const QRegularExpression shape(
        QStringLiteral(R"(^\s*select\s+\*\s+from\s+("[^"]+"|\[[^\]]+\]|[^\s,;()]+)\s*)"
                       R"((?:where\s+(.*?))?\s*(?:order\s+by\s+(.*?))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression notSimple(
        QStringLiteral(R"(\b(join|group\s+by|union|distinct)\b|\(\s*select\b)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = shape.match(sql);
    if (!m.hasMatch() || notSimple.match(sql).hasMatch())
        return std::nullopt;
    QString table = m.captured(1);
    // Takes off the enclosing "..." or [...] of a quoted table name.
    if (table.startsWith(QLatin1Char('"')) || table.startsWith(QLatin1Char('[')))
        table = table.mid(1, table.size() - 2);
    const TableDef *def = schema::table(table);
    if (!def)
        return std::nullopt;
    // The schema's own spelling of the table name is kept, whatever case the statement used.
    return TableQuery{def->name, m.captured(2).trimmed(), m.captured(3).trimmed()};
}

// A statement that is not recognised loads as written, with no row numbers, and m_table stays
// empty. A recognised one gets the row key in front, for example select "orders".<rowKey> AS
// __rowid__, * from "orders" where x=1. loadKeys() reuses m_tail.
void DataSet::declare(const std::optional<TableQuery> &query)
{
    m_table.clear();
    m_loadSql = m_sql;
    m_fromTable.clear();
    m_tail.clear();
    if (!query || !schema::table(query->table))
        return;
    const SqlDialect &d = SqlDialect::current();
    m_table = schema::table(query->table)->name;
    m_fromTable = d.quoted(m_table);
    if (!query->where.isEmpty())
        m_tail += QStringLiteral("where ") + query->where;
    if (!query->order.isEmpty())
        m_tail += QStringLiteral(" order by ") + query->order;
    m_loadSql = QStringLiteral("select %1.%2 AS %3, * from %1 %4")
                    .arg(m_fromTable, d.rowKey(), kRowid, m_tail);
}

// stateChanged is emitted only when the state really changes.
void DataSet::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged();
}

// Paged statements take precedence. The key-only read comes next and needs both a key column and a
// recognised table. Otherwise every value is read.
void DataSet::load()
{
    if (m_pageSql) {
        loadPaged();
        return;
    }
    if (!m_keyColumn.isEmpty() && !m_table.isEmpty()) {
        loadKeys();
        return;
    }
    m_onDemand = false;
    std::vector<Row> rows;
    QStringList all, columns;
    int rowidCol = -1;
    int n = -1;
    // Texts that repeat down a column (statuses, plates, names, dates) share one string, which
    // keeps large lists compact and quick to load and free.
    std::unique_ptr<TextShare> shared;
    // Runs at the first row, or after the loop when there are no rows, using the column names
    // forEachRow() put into all. Only the first __rowid__ column of a recognised table becomes the
    // row number, and it is left out of m_columns.
    auto header = [&] {
        n = int(all.size());
        for (int i = 0; i < n; ++i) {
            if (rowidCol < 0 && all[i] == kRowid && !m_table.isEmpty())
                rowidCol = i;
            else
                columns << all[i];
        }
        shared = std::make_unique<TextShare>(n);
    };
    m_store.forEachRow(
        m_loadSql, m_params,
        [&](const RowView &row) {
            if (n < 0)
                header();
            Row r;
            r.values.reserve(size_t(columns.size()));
            for (int i = 0; i < n; ++i) {
                if (i == rowidCol)
                    r.rowid = row.integer(i);
                else
                    r.values.push_back(shared->read(row, i));
            }
            rows.push_back(std::move(r));
        },
        &all);
    // Sets the columns of an empty result too, so they are still known when no rows come back.
    if (n < 0)
        header();
    m_columns = columns;
    m_rows = std::move(rows);
}

QString DataSet::pageSql(const QString &rowids) const
{
    return QStringLiteral("select %1.%2 AS %3, * from %1 where %1.%2 in (%4)")
        .arg(m_fromTable, SqlDialect::current().rowKey(), kRowid, rowids);
}

void DataSet::loadKeys()
{
    QStringList columns;
    // "in (null)" matches no row but still gives the page statement's column names; the first one,
    // __rowid__, is dropped.
    m_store.forEachRow(pageSql(QStringLiteral("null")), {}, [](const RowView &) {}, &columns);
    if (!columns.isEmpty())
        columns.removeFirst();
    const bool own = !m_keySql.isEmpty();
    const QString sql =
        own ? m_keySql
            : QStringLiteral("select %1.%2, %1.%3 from %1 %4")
                  .arg(m_fromTable, SqlDialect::current().rowKey(),
                       SqlDialect::current().quoted(m_keyColumn), m_tail);
    std::vector<Row> rows;
    // The previous row count serves as a guess at how many rows this read will return.
    rows.reserve(m_rows.size()); // a search typed on usually finds about as many again
    // Each row keeps only its number and key and has no values, so rowAt() will read its values
    // later.
    m_store.forEachRow(sql, own ? m_keyParams : m_params, [&rows](const RowView &row) {
        Row r;
        r.rowid = row.integer(0);
        r.key = row.value(1);
        rows.push_back(std::move(r));
    });
    m_columns = columns;
    m_rows = std::move(rows);
    // Texts of the previous load stop being shared; readNumberedRows() makes a new pool for this
    // one.
    m_share.reset();
    m_onDemand = true;
}

void DataSet::loadPaged()
{
    QStringList columns;
    // The page statement's columns: the number first, then the list's.
    m_store.forEachRow(m_pageSql({}), {}, [](const RowView &) {}, &columns);
    if (!columns.isEmpty())
        columns.removeFirst();
    // The key statements read at once where the engine allows (each one's rows and sums apart),
    // their rows then put one after the other.
    struct Part {
        std::vector<Row> rows;
        std::vector<double> sums; // by the statement's summed columns, in its order
    };
    const int parts = int(m_pagedKeySql.size());
    std::vector<Part> partsRead(static_cast<size_t>(parts));
    QList<QStringList> names;
    // The callback gets the statement's index, and names gets each statement's column names.
    // Column 0 is the row number and every later column is added into that statement's sums.
    m_store.forEachRowTogether(
        m_pagedKeySql, m_keyParams,
        [&partsRead, &names](int i, const RowView &row) {
            // The names are known before the first row of any statement.
            Part &part = partsRead[size_t(i)];
            if (part.rows.empty())
                part.sums.assign(size_t(std::max<qsizetype>(names[i].size() - 1, 0)), 0.0);
            Row r;
            r.rowid = row.integer(0);
            part.rows.push_back(std::move(r));
            // Null cells add nothing.
            for (size_t k = 0; k < part.sums.size(); ++k)
                if (!row.isNull(int(k) + 1))
                    part.sums[k] += row.number(int(k) + 1);
        },
        &names);
    std::vector<Row> rows;
    size_t total = 0;
    for (const Part &part : partsRead)
        total += part.rows.size();
    rows.reserve(total);
    // Each statement names its summed columns itself; they are added up by name.
    QStringList summed;
    std::vector<double> sums;
    for (int i = 0; i < parts; ++i) {
        Part &part = partsRead[size_t(i)];
        std::move(part.rows.begin(), part.rows.end(), std::back_inserter(rows));
        for (qsizetype c = 1; c < names[i].size(); ++c) {
            const QString name = names[i][c].toLower();
            qsizetype k = summed.indexOf(name);
            if (k < 0) {
                summed << name;
                sums.push_back(0.0);
                k = summed.size() - 1;
            }
            // A statement with no rows still adds its names, with a total of 0.
            if (size_t(c - 1) < part.sums.size())
                sums[size_t(k)] += part.sums[size_t(c - 1)];
        }
    }
    m_totals.clear();
    for (size_t i = 0; i < sums.size(); ++i)
        m_totals.insert(summed[qsizetype(i)], sums[i]);
    m_columns = columns;
    m_rows = std::move(rows);
    m_share.reset();
    m_onDemand = true;
}

// A row with no values yet in an on-demand load has its page read here. If that throws, the row
// gets one Null per column plus its key value in the key column, and it is not read again until
// the next load.
DataSet::Row &DataSet::rowAt(int row) const
{
    Row &r = m_rows[size_t(row)];
    if (r.values.empty() && m_onDemand && !m_columns.isEmpty()) {
        // Rows are read while the grid paints, where an error cannot be shown: a row that
        // cannot be read shows empty until the list is read again.
        try {
            fetchPage(row);
        } catch (const DbError &e) {
            qWarning("%s", e.what());
        }
        if (r.values.empty()) {
            r.values.resize(size_t(m_columns.size()));
            const int key = columnIndex(m_keyColumn);
            if (key >= 0)
                r.values[size_t(key)] = r.key;
        }
    }
    return r;
}

void DataSet::fetchPage(int row) const
{
    constexpr int kPage = 100;
    // Pages are aligned to multiples of 100: row 257 reads rows 200 to 299, or up to rowCount() if
    // that is smaller, skipping rows already read.
    const int start = row - row % kPage;
    const int end = std::min(start + kPage, rowCount());
    std::vector<size_t> wanted;
    for (int i = start; i < end; ++i)
        if (m_rows[size_t(i)].values.empty())
            wanted.push_back(size_t(i));
    fillRows(wanted, false);
}

// Does nothing unless the load was on demand. Above 2000 missing rows, one read of the whole table
// is used instead of an in-list of row numbers.
void DataSet::fetchAll() const
{
    if (!m_onDemand)
        return;
    std::vector<size_t> wanted;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].values.empty())
            wanted.push_back(i);
    // Past a few thousand rows one pass over the table beats looking each one up.
    constexpr size_t kChunk = 2000;
    fillRows(wanted, wanted.size() > kChunk);
}

// Reads the rows of sql (each led by its number) into the rows of at that have no values yet.
void DataSet::readNumberedRows(const QString &sql,
                               const std::unordered_map<qint64, size_t> &at) const
{
    // The extra column is the row number that leads each result row.
    const int n = int(m_columns.size()) + 1;
    m_store.forEachRow(sql, {}, [&](const RowView &row) {
        // One text pool serves every page read after a load, so repeats are shared across pages
        // until load() resets it.
        if (!m_share)
            m_share = std::make_unique<TextShare>(n);
        // Rows that were not asked for, or that already have values, are skipped, which lets a
        // whole-table read fill only the wanted rows.
        const auto it = at.find(row.integer(0));
        if (it == at.end())
            return;
        std::vector<QVariant> &values = m_rows[it->second].values;
        if (!values.empty())
            return;
        values.reserve(size_t(n - 1));
        for (int i = 1; i < n; ++i)
            values.push_back(m_share->read(row, i));
    });
}

// Reads the values of the wanted rows; a row no longer in the table reads as empty.
void DataSet::fillRows(const std::vector<size_t> &wanted, bool wholeTable) const
{
    if (wanted.empty())
        return;
    if (m_pageSql) {
        // A page at a time, each read by its numbers.
        constexpr size_t kChunk = 1000;
        // At most 1000 row numbers per page statement; 2500 wanted rows take statements of 1000,
        // 1000 and 500 numbers.
        for (size_t from = 0; from < wanted.size(); from += kChunk) {
            const size_t to = std::min(wanted.size(), from + kChunk);
            std::unordered_map<qint64, size_t> at;
            QList<qint64> numbers;
            for (size_t k = from; k < to; ++k) {
                at.emplace(m_rows[wanted[k]].rowid, wanted[k]);
                numbers << m_rows[wanted[k]].rowid;
            }
            readNumberedRows(m_pageSql(numbers), at);
        }
    } else {
        std::unordered_map<qint64, size_t> at;
        at.reserve(wanted.size());
        QStringList ids;
        for (size_t i : wanted) {
            at.emplace(m_rows[i].rowid, i);
            if (!wholeTable)
                ids << QString::number(m_rows[i].rowid);
        }
        // A whole-table read only fills the rows in at, so ids is left empty in that case.
        readNumberedRows(wholeTable ? QStringLiteral("select %1.%2 AS %3, * from %1")
                                          .arg(m_fromTable, SqlDialect::current().rowKey(), kRowid)
                                    : pageSql(ids.join(QLatin1Char(','))),
                         at);
    }
    // Rows the read did not return get Nulls, so they are not asked for again.
    for (size_t i : wanted)
        if (m_rows[i].values.empty())
            m_rows[i].values.resize(size_t(m_columns.size()));
}

// Does nothing when already open. The first row becomes current, or -1 when there are none.
void DataSet::open()
{
    if (isOpen())
        return;
    load();
    m_current = m_rows.empty() ? -1 : 0;
    m_eof = m_rows.empty();
    setState(State::Browse);
    emit rowsReset();
    emit currentRowChanged(m_current);
}

void DataSet::close()
{
    if (!isOpen())
        return;
    m_rows.clear();
    m_current = -1;
    m_eof = true;
    setState(State::Inactive);
    emit rowsReset();
    emit currentRowChanged(-1);
}

// The current row is found again by its row number after the read; if it is gone, the first row
// becomes current. A row being appended has no stored number yet, so it is not looked for. State
// is set straight to Browse before the load, so a pending edit is dropped, not posted.
void DataSet::reopen()
{
    qint64 keep = 0;
    if (m_current >= 0 && m_current < rowCount())
        keep = m_rows[size_t(m_current)].rowid;
    if (m_state == State::Insert && m_current >= 0)
        keep = 0;
    m_state = isOpen() ? State::Browse : m_state;
    load();
    m_current = m_rows.empty() ? -1 : 0;
    if (keep != 0)
        for (int i = 0; i < rowCount(); ++i)
            if (m_rows[size_t(i)].rowid == keep) {
                m_current = i;
                break;
            }
    m_eof = m_rows.empty();
    setState(State::Browse);
    emit rowsReset();
    emit currentRowChanged(m_current);
}

// Every connection from the old master to this data set is cut before the new one is made.
void DataSet::setMaster(DataSet *master)
{
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    if (!master)
        return;
    // Every open, re-open and move of the master ends with currentRowChanged: one re-run each.
    connect(master, &DataSet::currentRowChanged, this, &DataSet::onMasterMoved);
}

// Each :name parameter in the statement takes the value of the master's column of the same name,
// matched ignoring case, in the master's current row. A master with no current row gives an
// invalid value.
void DataSet::onMasterMoved()
{
    if (!m_master)
        return;
    static const QRegularExpression param(QStringLiteral(R"(:([\w\x{80}-\x{10FFFF}]+))"));
    auto it = param.globalMatch(m_sql);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        // A parameter the master has no column for stays Null.
        m_params[name] = m_master->hasColumn(name) ? m_master->value(name) : QVariant();
    }
    if (isOpen())
        reopen();
    else
        open();
}

// A row past the end only sets eof and the current row stays. A negative row becomes 0. Moving to
// a different row posts a pending edit first, and if the post throws the current row does not
// move.
void DataSet::setCurrentRow(int row)
{
    if (m_rows.empty()) {
        m_eof = true;
        return;
    }
    if (row >= rowCount()) {
        m_eof = true;
        return;
    }
    row = std::max(row, 0);
    m_eof = false;
    if (row == m_current)
        return;
    if (isEditing())
        post();
    m_current = row;
    emit currentRowChanged(row);
}

// At the last row only eof is set.
void DataSet::next()
{
    if (m_current + 1 >= rowCount()) {
        m_eof = true;
        return;
    }
    setCurrentRow(m_current + 1);
}

// Every row's values are read first. The first row whose value compares as 0 becomes current, so
// texts match ignoring case and 2LL matches 2.0.
bool DataSet::locate(const QString &column, const QVariant &value)
{
    const int c = columnIndex(column);
    if (c < 0)
        return false;
    fetchAll();
    for (int i = 0; i < rowCount(); ++i)
        if (compareValues(m_rows[size_t(i)].values[size_t(c)], value) == 0) {
            setCurrentRow(i);
            return true;
        }
    return false;
}

// Linear search ignoring case; the first match wins.
int DataSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Out of range gives an invalid QVariant. Going through rowAt() can start a page read.
QVariant DataSet::valueAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size())
        return {};
    return rowAt(row).values[size_t(column)];
}

// Throws only when the columns are known; before any load, an unknown name quietly gives -1.
int DataSet::requiredColumn(const QString &name) const
{
    const int c = columnIndex(name);
    if (c < 0 && !m_columns.isEmpty())
        throw DbError(QStringLiteral("no such column: %1").arg(name), m_sql);
    return c;
}

QVariant DataSet::valueAt(int row, const QString &column) const
{
    return valueAt(row, requiredColumn(column));
}

QVariant DataSet::value(const QString &column) const { return valueAt(m_current, column); }

// Doubles are written with 15 significant digits, so 0.1+0.2 shows as 0.3. The cache is keyed by
// bit pattern, so 0.0 and -0.0 get separate entries. It belongs to one thread and is emptied
// completely when it reaches 8192 entries.
QString DataSet::textOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        // Writing a number out costs ten times a lookup, and lists show the same amounts,
        // sizes and prices over and over: the texts of the last few thousand are kept.
        thread_local QHash<quint64, QString> written;
        const double d = v.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        const auto it = written.constFind(bits);
        if (it != written.constEnd())
            return it.value();
        if (written.size() >= 8192)
            written.clear();
        return written.insert(bits, QString::number(d, 'g', 15)).value();
    }
    return v.toString();
}

QString DataSet::text(const QString &column) const { return textOf(value(column)); }

// Null reads as 0.
double DataSet::number(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? 0.0 : v.toDouble();
}

bool DataSet::isNull(const QString &column) const { return value(column).isNull(); }

// Paged loads answer from the totals found at load time, by lower-case name. The key column of an
// on-demand load is summed from the keys without reading any row. Anything else reads every row
// first.
double DataSet::sum(const QString &column) const
{
    const int c = requiredColumn(column);
    if (c < 0)
        return 0;
    if (m_onDemand && m_pageSql) {
        const auto it = m_totals.constFind(column.toLower());
        if (it != m_totals.constEnd())
            return it.value();
    }
    // Rows not read yet hold the key column as the load found it.
    const bool fromKeys = m_onDemand && column.compare(m_keyColumn, Qt::CaseInsensitive) == 0;
    if (!fromKeys)
        fetchAll();
    double s = 0;
    for (const Row &r : m_rows) {
        const QVariant &v = r.values.empty() ? r.key : r.values[size_t(c)];
        if (!v.isNull())
            s += v.toDouble();
    }
    return s;
}

// Values are brought to stored form: bool becomes 0 or 1, integers become qlonglong, float becomes
// double, dates become ISO text and date-times become "yyyy-MM-dd hh:mm:ss". Currency columns are
// rounded to four decimals, for example 12.345678 becomes 12.3457. Null or invalid input gives an
// invalid QVariant.
QVariant DataSet::normalised(int column, const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return QVariant(qlonglong(v.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULongLong: return QVariant(v.toLongLong());
    case QMetaType::Float: return QVariant(v.toDouble());
    case QMetaType::QDate: return QVariant(v.toDate().toString(Qt::ISODate));
    case QMetaType::QDateTime:
        return QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    case QMetaType::Double:
        if (!m_table.isEmpty() && schema::isCurrency(m_table, m_columns[column]))
            return QVariant(std::round(v.toDouble() * 10000.0) / 10000.0);
        return v;
    default: return v;
    }
}

// The row as read is kept for cancel() and for post()'s check that nobody else changed it; there
// is one dirty flag per column.
void DataSet::edit()
{
    if (!isOpen() || isEditing() || m_current < 0)
        return;
    m_original = rowAt(m_current);
    m_dirty.assign(size_t(m_columns.size()), false);
    setState(State::Edit);
}

// A pending edit is posted first. The new row is all Nulls, with no row number until post()
// inserts it; rowInserted is emitted before currentRowChanged.
void DataSet::append()
{
    if (!isOpen())
        return;
    if (isEditing())
        post();
    Row r;
    r.values.resize(size_t(m_columns.size()));
    m_rows.push_back(std::move(r));
    m_dirty.assign(size_t(m_columns.size()), false);
    const int row = rowCount() - 1;
    emit rowInserted(row);
    m_current = row;
    m_eof = false;
    setState(State::Insert);
    emit currentRowChanged(row);
}

// Editing starts by itself. rowChanged and fieldChanged are emitted only when the stored value
// really changes, valueAssigned every time.
void DataSet::setValue(const QString &column, const QVariant &value)
{
    const int c = requiredColumn(column);
    if (c < 0 || m_current < 0)
        return;
    if (!isEditing())
        edit();
    const QVariant v = normalised(c, value);
    QVariant &cell = rowAt(m_current).values[size_t(c)];
    if (!sameValue(cell, v)) {
        cell = v;
        m_dirty[size_t(c)] = true;
        emit rowChanged(m_current);
        emit fieldChanged(m_columns[c]);
    }
    emit valueAssigned(m_columns[c]);
}

void DataSet::setValueAt(int row, int column, const QVariant &value)
{
    // Moving first may post the edit of the previous row.
    setCurrentRow(row);
    if (column >= 0 && column < m_columns.size())
        setValue(m_columns[column], value);
}

void DataSet::post()
{
    if (!isEditing() || m_current < 0)
        return;
    emit aboutToPost();
    Row &r = rowAt(m_current);
    // A data set that cannot write only leaves editing and keeps its values in memory.
    if (isUpdatable() && !m_readOnly) {
        const TableDef *def = schema::table(m_table);
        SqlParams p;
        QStringList changed;
        std::vector<int> changedAt;
        for (int i = 0; i < m_columns.size(); ++i) {
            // Only changed columns that the table defines and that are not AutoNumber are written,
            // bound as v0, v1 and so on in column order.
            const ColumnDef *col = m_dirty[size_t(i)] ? def->column(m_columns[i]) : nullptr;
            if (!col || col->kind == ColumnKind::AutoNumber)
                continue;
            p[QStringLiteral("v%1").arg(changed.size())] = r.values[size_t(i)];
            changed << m_columns[i];
            changedAt.push_back(i);
        }
        // With a recorder the write and its record go together or not at all.
        std::optional<Transaction> tx;
        // A transaction is opened only when there is a recorder and something to write.
        if (m_recorder && (m_state == State::Insert || !changed.isEmpty()))
            tx.emplace(m_store, true);
        if (m_state == State::Edit) {
            if (!changed.isEmpty()) {
                p[QStringLiteral("rid")] = r.rowid;
                // The row is changed only while the columns being edited still hold what was
                // read: another workstation's change of them meanwhile is not overwritten.
                QString sql = def->updateSql(changed);
                // Each written column except pictures adds "and" plus the dialect's test that it
                // still equals its original value, bound as o0, o1 and so on.
                for (int i = 0; i < changed.size(); ++i) {
                    const ColumnDef *col = def->column(changed[i]);
                    const int c = columnIndex(changed[i]);
                    if (col->kind == ColumnKind::Picture || c < 0 || size_t(c) >= m_original.values.size())
                        continue;
                    const QString o = QStringLiteral("o%1").arg(i);
                    sql += QStringLiteral(" and ") + m_store.dialect().sameValue(changed[i], o);
                    p[o] = m_original.values[size_t(c)];
                }
                // No row was touched. A count by row number tells a deleted row from a changed
                // one; the row goes back to its original values and returns to Browse before the
                // error is thrown, and the transaction is not committed.
                if (m_store.exec(sql, p) == 0) {
                    // Removed or changed by another user since it was read: the edit has
                    // nowhere to go, and saying nothing would report it saved.
                    const bool removed =
                        m_store
                            .scalar(QStringLiteral("select count(*) from %1 where %2=:rid")
                                        .arg(m_fromTable, SqlDialect::current().rowKey()),
                                    {{QStringLiteral("rid"), r.rowid}})
                            .toLongLong() == 0;
                    r = m_original;
                    m_dirty.clear();
                    setState(State::Browse);
                    emit rowChanged(m_current);
                    throw DbError(removed ? QStringLiteral("这条记录已被删除，修改没有保存。")
                                          : QStringLiteral("这条记录已被其他用户修改，修改没有保存。"
                                                           "请重新打开后再修改。"),
                                  sql);
                }
            }
        } else {
            // Only the columns that were set are inserted. The new row number is also shown in the
            // table's auto key column when the list has one.
            m_store.exec(def->insertSql(changed), p);
            r.rowid = m_store.lastInsertId();
            const QString key = def->autoKey();
            const int kc = key.isEmpty() ? -1 : columnIndex(key);
            if (kc >= 0) {
                r.values[size_t(kc)] = QVariant(qlonglong(r.rowid));
                emit rowChanged(m_current);
            }
        }
        // The record holds each written column's value before and after; before is Null for an
        // insert.
        if (tx) {
            RowWrite w;
            w.kind = m_state == State::Insert ? RowWrite::Kind::Insert : RowWrite::Kind::Update;
            w.table = m_table;
            w.rowid = r.rowid;
            w.columns = changed;
            for (int i : changedAt) {
                w.before.push_back(w.kind == RowWrite::Kind::Insert
                                       ? QVariant()
                                       : m_original.values.at(size_t(i)));
                w.after.push_back(r.values[size_t(i)]);
            }
            m_recorder(w);
            tx->commit();
        }
    }
    m_dirty.clear();
    setState(State::Browse);
    emit posted();
}

// An appended row is taken out; an edited row gets back its values as read.
void DataSet::cancel()
{
    if (!isEditing())
        return;
    if (m_state == State::Insert) {
        // The row is gone and nothing is pending before a view hears of it: a view moving its
        // current row on the removal must not post the row being dropped.
        const int row = m_current;
        m_rows.erase(m_rows.begin() + row);
        m_current = std::min(row, rowCount() - 1);
        m_eof = m_rows.empty();
        setState(State::Browse);
        emit rowRemoved(row);
        emit currentRowChanged(m_current);
        return;
    }
    m_rows[size_t(m_current)] = m_original;
    setState(State::Browse);
    emit rowChanged(m_current);
}

// A row still being appended is only dropped. A delete is recorded with every column's value
// before it and Nulls after. The current row keeps its index, or moves to the new last row.
void DataSet::remove()
{
    if (!isOpen() || m_current < 0)
        return;
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (isUpdatable() && !m_readOnly) {
        std::optional<Transaction> tx;
        if (m_recorder)
            tx.emplace(m_store, true);
        const Row &gone = rowAt(m_current);
        m_store.exec(schema::table(m_table)->deleteSql(), {{QStringLiteral("rid"), gone.rowid}});
        if (tx) {
            RowWrite w;
            w.kind = RowWrite::Kind::Delete;
            w.table = m_table;
            w.rowid = gone.rowid;
            w.columns = m_columns;
            w.before = gone.values;
            w.after.resize(gone.values.size());
            m_recorder(w);
            tx->commit();
        }
    }
    const int row = m_current;
    m_rows.erase(m_rows.begin() + row);
    setState(State::Browse);
    emit rowRemoved(row);
    m_current = std::min(row, rowCount() - 1);
    m_eof = m_rows.empty();
    emit currentRowChanged(m_current);
}

namespace {

// A value as a sort compares it: Null first, then numbers, then texts in the Chinese order by
// their collation keys.
struct SortKey {
    // 0 is Null, 1 is a number, 2 is a text; kinds sort in this order.
    int kind = 0; // Null, number, text
    double number = 0;
    QByteArray text;
};

// Kinds are compared first, then numbers by value, then texts by the bytes of their collation
// keys; two Nulls are equal.
int compareKeys(const SortKey &a, const SortKey &b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == 1)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    return a.kind == 2 ? a.text.compare(b.text) : 0;
}

// Collation keys made once for each different text while a column repeats its texts (names);
// a column of mostly different texts (numbers of notes) stops looking them up.
class KeyMaker {
public:
    // Sorts into the same classes as compareValues(). Values that are neither numbers nor texts,
    // such as dates, sort by their text.
    SortKey of(const QVariant &v)
    {
        if (v.isNull())
            return {};
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
            return {1, v.toDouble(), {}};
        const QByteArray utf8 = v.toString().toUtf8();
        return text(utf8.constData(), int(utf8.size()));
    }
    // Engine texts go straight from their UTF-8 bytes to a key without a QString; other cells go
    // through their value.
    SortKey of(const RowView &row, int i)
    {
        if (row.isNull(i))
            return {};
        if (row.isText(i)) {
            const std::string_view b = row.utf8(i);
            return text(b.data(), int(b.size()));
        }
        return of(row.value(i));
    }

private:
    // Once 4096 texts are held, every key is built again, even for texts already in the cache.
    SortKey text(const char *p, int len)
    {
        constexpr size_t kMaxShared = 4096;
        if (m_cache.size() >= kMaxShared)
            return {2, 0, collation::sortKeyUtf8(p, len)};
        const std::string_view key(p, size_t(len));
        auto it = m_cache.find(key);
        if (it == m_cache.end())
            it = m_cache.emplace(std::string(key), collation::sortKeyUtf8(p, len)).first;
        return {2, 0, it->second};
    }
    std::unordered_map<std::string, QByteArray, ViewHash, std::equal_to<>> m_cache;
};

} // namespace

// One column of every row as sort keys; for rows not read yet only that column is read, in
// the table's own order, and turned into keys straight from the engine's text.
template <typename Key>
std::vector<Key> DataSet::sortKeys(int c) const
{
    // Rows already read use their values, and unread rows of the on-demand key column use their
    // key. Any other unread row is read by one statement over the whole table ordered by row
    // number and merged with the sorted missing list in one pass. For example, missing {3, 7}
    // against result rows 1, 3, 5 and 7 fills rows 3 and 7.
    std::vector<Key> keys(m_rows.size());
    KeyMaker maker;
    const bool fromKeys = m_onDemand && m_columns[c].compare(m_keyColumn, Qt::CaseInsensitive) == 0;
    std::vector<std::pair<qint64, size_t>> missing; // rowid, row
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows[i];
        if (!r.values.empty())
            keys[i] = maker.of(r.values[size_t(c)]);
        else if (fromKeys)
            keys[i] = maker.of(r.key);
        else
            missing.emplace_back(r.rowid, i);
    }
    if (missing.empty())
        return keys;
    std::sort(missing.begin(), missing.end());
    size_t next = 0;
    const SqlDialect &d = SqlDialect::current();
    const QString sql = QStringLiteral("select %1, %2 from %3 order by %1")
                            .arg(d.rowKey(), d.quoted(m_columns[c]), m_fromTable);
    m_store.forEachRow(sql, {}, [&](const RowView &row) {
        const qint64 rowid = row.integer(0);
        // Skips missing entries whose numbers are lower than this row's; they are not in the
        // result and keep a Null key.
        while (next < missing.size() && missing[next].first < rowid)
            ++next;
        // Every entry with this number gets the key, so a number listed twice is filled both
        // times.
        for (; next < missing.size() && missing[next].first == rowid; ++next)
            keys[missing[next].second] = maker.of(row, 1);
    });
    return keys;
}

// Does nothing for an unknown column. A pending edit is posted first, because the rows are
// reordered.
void DataSet::sortBy(const QString &column, Qt::SortOrder order)
{
    const int c = columnIndex(column);
    if (c < 0)
        return;
    if (isEditing())
        post();
    // The values taken apart once, so that the many comparisons of a sort stay cheap.
    const std::vector<SortKey> keys = sortKeys<SortKey>(c);
    const auto compare = compareKeys;
    std::vector<size_t> idx(m_rows.size());
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    // The stable sort keeps rows with equal keys in their earlier order, in both directions,
    // because descending tests r > 0 rather than reversing.
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
        const int r = compare(keys[a], keys[b]);
        return order == Qt::AscendingOrder ? r < 0 : r > 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    int newCurrent = m_rows.empty() ? -1 : 0;
    for (size_t i = 0; i < idx.size(); ++i) {
        // The current row moves with its record to its new index.
        if (int(idx[i]) == m_current)
            newCurrent = int(i);
        sorted.push_back(std::move(m_rows[idx[i]]));
    }
    m_rows = std::move(sorted);
    m_current = newCurrent;
    emit rowsReset();
    emit currentRowChanged(m_current);
}

} // namespace zentavo
