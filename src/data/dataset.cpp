#include "data/dataset.h"

#include "data/schema.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <cmath>
#include <sqlite3.h>

namespace zentavo {

namespace {
// Texts already read in one column of a load, looked up by their UTF-8 bytes without copying.
struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};
using TextCache = std::unordered_map<std::string, QVariant, ViewHash, std::equal_to<>>;

const QString kRowid = QStringLiteral("__rowid__");

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() != b.isNull())
        return false;
    if (a.isNull())
        return true;
    return a == b && a.typeId() == b.typeId();
}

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

DataSet::~DataSet() = default;

void DataSet::setSql(const QString &sql)
{
    m_sql = sql;
    detectTable();
}

void DataSet::setParam(const QString &name, const QVariant &value) { m_params[name] = value; }

void DataSet::detectTable()
{
    m_table.clear();
    m_loadSql = m_sql;
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*select\s+(.*?)\s+from\s+("[^"]+"|\[[^\]]+\]|[^\s,;()]+)\s*((where|order\s+by)\b.*)?$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression notSimple(
        QStringLiteral(R"(\b(join|group\s+by|union|distinct)\b|\(\s*select\b)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(m_sql);
    if (!m.hasMatch() || notSimple.match(m_sql).hasMatch())
        return;
    QString table = m.captured(2);
    if (table.startsWith(QLatin1Char('"')) || table.startsWith(QLatin1Char('[')))
        table = table.mid(1, table.size() - 2);
    const TableDef *def = schema::table(table);
    if (!def)
        return;
    m_table = def->name;
    const int at = int(m.capturedStart(1));
    m_loadSql = m_sql.left(at) + QStringLiteral("\"%1\".rowid AS %2, ").arg(table, kRowid) + m_sql.mid(at);
}

void DataSet::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged();
}

void DataSet::load()
{
    std::vector<Row> rows;
    QStringList columns;
    int rowidCol = -1;
    sqlite3_stmt *st = m_store.prepare(m_loadSql, m_params);
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
        if (rowidCol < 0 && name == kRowid && !m_table.isEmpty())
            rowidCol = i;
        else
            columns << name;
    }
    // Texts that repeat down a column (statuses, plates, names, dates) share one string, which
    // keeps large lists compact and quick to load and free.
    std::vector<TextCache> shared(static_cast<size_t>(n));
    constexpr size_t kMaxShared = 4096;
    try {
        while (m_store.step(st, m_loadSql)) {
            Row r;
            r.values.reserve(size_t(columns.size()));
            for (int i = 0; i < n; ++i) {
                if (i == rowidCol) {
                    r.rowid = sqlite3_column_int64(st, i);
                } else if (sqlite3_column_type(st, i) == SQLITE_TEXT) {
                    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                    const int len = sqlite3_column_bytes(st, i);
                    TextCache &cache = shared[size_t(i)];
                    // A full cache marks a column of mostly unique texts: stop hashing them.
                    if (cache.size() >= kMaxShared) {
                        r.values.emplace_back(QString::fromUtf8(p, len));
                        continue;
                    }
                    const std::string_view key(p, size_t(len));
                    auto it = cache.find(key);
                    if (it != cache.end()) {
                        r.values.push_back(it->second);
                    } else {
                        QVariant v(QString::fromUtf8(p, len));
                        cache.emplace(std::string(key), v);
                        r.values.push_back(std::move(v));
                    }
                } else {
                    r.values.push_back(DataStore::columnValue(st, i));
                }
            }
            rows.push_back(std::move(r));
        }
    } catch (...) {
        m_store.finalize(st);
        throw;
    }
    m_store.finalize(st);
    m_columns = columns;
    m_rows = std::move(rows);
}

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

void DataSet::onMasterMoved()
{
    if (!m_master)
        return;
    static const QRegularExpression param(QStringLiteral(R"(:([\w\x{80}-\x{10FFFF}]+))"));
    auto it = param.globalMatch(m_sql);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        m_params[name] = m_master->value(name);
    }
    if (isOpen())
        reopen();
    else
        open();
}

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

void DataSet::next()
{
    if (m_current + 1 >= rowCount()) {
        m_eof = true;
        return;
    }
    setCurrentRow(m_current + 1);
}

bool DataSet::locate(const QString &column, const QVariant &value)
{
    const int c = columnIndex(column);
    if (c < 0)
        return false;
    for (int i = 0; i < rowCount(); ++i)
        if (compareValues(m_rows[size_t(i)].values[size_t(c)], value) == 0) {
            setCurrentRow(i);
            return true;
        }
    return false;
}

int DataSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant DataSet::valueAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows[size_t(row)].values[size_t(column)];
}

QVariant DataSet::valueAt(int row, const QString &column) const
{
    return valueAt(row, columnIndex(column));
}

QVariant DataSet::value(const QString &column) const { return valueAt(m_current, column); }

QString DataSet::text(const QString &column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return QString::number(d, 'g', 15);
    }
    return v.toString();
}

double DataSet::number(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? 0.0 : v.toDouble();
}

bool DataSet::isNull(const QString &column) const { return value(column).isNull(); }

double DataSet::sum(const QString &column) const
{
    const int c = columnIndex(column);
    if (c < 0)
        return 0;
    double s = 0;
    for (const Row &r : m_rows) {
        const QVariant &v = r.values[size_t(c)];
        if (!v.isNull())
            s += v.toDouble();
    }
    return s;
}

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

void DataSet::edit()
{
    if (!isOpen() || isEditing() || m_current < 0)
        return;
    m_original = m_rows[size_t(m_current)];
    m_dirty.assign(size_t(m_columns.size()), false);
    setState(State::Edit);
}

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

void DataSet::setValue(const QString &column, const QVariant &value)
{
    const int c = columnIndex(column);
    if (c < 0 || m_current < 0)
        return;
    if (!isEditing())
        edit();
    const QVariant v = normalised(c, value);
    QVariant &cell = m_rows[size_t(m_current)].values[size_t(c)];
    if (sameValue(cell, v))
        return;
    cell = v;
    m_dirty[size_t(c)] = true;
    emit rowChanged(m_current);
    emit fieldChanged(m_columns[c]);
}

void DataSet::setValueAt(int row, int column, const QVariant &value)
{
    setCurrentRow(row);
    if (column >= 0 && column < m_columns.size())
        setValue(m_columns[column], value);
}

void DataSet::post()
{
    if (!isEditing() || m_current < 0)
        return;
    emit aboutToPost();
    Row &r = m_rows[size_t(m_current)];
    if (isUpdatable() && !m_readOnly) {
        const TableDef *def = schema::table(m_table);
        SqlParams p;
        QStringList sets;
        for (int i = 0; i < m_columns.size(); ++i) {
            if (!m_dirty[size_t(i)] || !def->column(m_columns[i]))
                continue;
            if (def->column(m_columns[i])->kind == ColumnKind::AutoNumber)
                continue;
            const QString pn = QStringLiteral("p%1").arg(i);
            sets << QStringLiteral("\"%1\"").arg(m_columns[i]) + QStringLiteral("=:") + pn;
            p[pn] = r.values[size_t(i)];
        }
        if (m_state == State::Edit) {
            if (!sets.isEmpty()) {
                p[QStringLiteral("rid")] = r.rowid;
                m_store.exec(QStringLiteral("update \"%1\" set %2 where rowid=:rid")
                                 .arg(m_table, sets.join(QStringLiteral(", "))),
                             p);
            }
        } else {
            QStringList names, values;
            for (const QString &s : sets) {
                const int eq = int(s.indexOf(QStringLiteral("=:")));
                names << s.left(eq);
                values << s.mid(eq + 1);
            }
            const QString sql =
                names.isEmpty()
                    ? QStringLiteral("insert into \"%1\" default values").arg(m_table)
                    : QStringLiteral("insert into \"%1\"(%2) values(%3)")
                          .arg(m_table, names.join(','), values.join(','));
            m_store.exec(sql, p);
            r.rowid = m_store.lastInsertId();
            const QString key = def->autoKey();
            const int kc = key.isEmpty() ? -1 : columnIndex(key);
            if (kc >= 0) {
                r.values[size_t(kc)] = QVariant(qlonglong(r.rowid));
                emit rowChanged(m_current);
            }
        }
    }
    m_dirty.clear();
    setState(State::Browse);
    emit posted();
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    if (m_state == State::Insert) {
        const int row = m_current;
        m_rows.erase(m_rows.begin() + row);
        emit rowRemoved(row);
        m_current = std::min(row, rowCount() - 1);
        m_eof = m_rows.empty();
        setState(State::Browse);
        emit currentRowChanged(m_current);
        return;
    }
    m_rows[size_t(m_current)] = m_original;
    setState(State::Browse);
    emit rowChanged(m_current);
}

void DataSet::remove()
{
    if (!isOpen() || m_current < 0)
        return;
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (isUpdatable() && !m_readOnly)
        m_store.exec(QStringLiteral("delete from \"%1\" where rowid=:rid").arg(m_table),
                     {{QStringLiteral("rid"), m_rows[size_t(m_current)].rowid}});
    const int row = m_current;
    m_rows.erase(m_rows.begin() + row);
    setState(State::Browse);
    emit rowRemoved(row);
    m_current = std::min(row, rowCount() - 1);
    m_eof = m_rows.empty();
    emit currentRowChanged(m_current);
}

void DataSet::sortBy(const QString &column, Qt::SortOrder order)
{
    const int c = columnIndex(column);
    if (c < 0)
        return;
    if (isEditing())
        post();
    std::vector<size_t> idx(m_rows.size());
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
        const int r = compareValues(m_rows[a].values[size_t(c)], m_rows[b].values[size_t(c)]);
        return order == Qt::AscendingOrder ? r < 0 : r > 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    int newCurrent = m_rows.empty() ? -1 : 0;
    for (size_t i = 0; i < idx.size(); ++i) {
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
