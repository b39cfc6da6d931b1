/*
 * Writes rows in bulk along one of two paths, chosen at construction by the store's kind. On a
 * server it starts a COPY and builds rows in COPY's text format, sending a piece whenever the
 * buffer reaches kPiece. On a file it prepares one insert and binds, steps and resets it for each
 * row. Column kinds come from the schema and decide how bytes and fractions are written to the
 * server. finish sends the rest and ends the copy; the destructor gives up an unfinished copy and
 * finalizes the statement.
 */
#include "data/rowwriter.h"

#include "data/pgconnection.h"
#include "data/sqldialect.h"

#include <cmath>
#include <sqlite3.h>

namespace zentavo {

namespace {

// Rows are sent to the server in pieces of about this many bytes.
constexpr qsizetype kPiece = 1 << 20;

bool holdsWholeNumbers(ColumnKind k)
{
    return k == ColumnKind::Long || k == ColumnKind::YesNo || k == ColumnKind::AutoNumber;
}

// A text in COPY's text format: the backslash and the characters that end a value or a row
// are escaped.
void appendText(QByteArray &out, std::string_view v)
{
    // Plain runs between special characters are appended in one piece each. Example: a, tab, b
    // becomes a, backslash, t, b.
    size_t from = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (c != '\\' && c != '\t' && c != '\n' && c != '\r')
            continue;
        out.append(v.data() + from, qsizetype(i - from));
        out += '\\';
        out += c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\\';
        from = i + 1;
    }
    out.append(v.data() + from, qsizetype(v.size() - from));
}

// Bytes for a picture column: the server's hex form, its backslash escaped for COPY.
void appendBytes(QByteArray &out, const QByteArray &v)
{
    // The C++ literal is two backslashes and x; COPY unescapes them to \x, which bytea reads as
    // hex. Example: bytes 01 FF are written as \\x01ff.
    out += "\\\\x";
    out += v.toHex();
}

} // namespace

RowWriter::RowWriter(DataStore &store, const QString &table, const QStringList &columns)
    : m_store(store), m_columns(int(columns.size()))
{
    const TableDef *t = schema::table(table);
    if (!t)
        throw DbError(QStringLiteral("没有这个数据表：%1").arg(table), table);
    QStringList names;
    for (const QString &c : columns) {
        const ColumnDef *def = t->column(c);
        // Only a column the schema does not know, such as rowid, falls back to Long.
        m_kinds.push_back(def ? def->kind : ColumnKind::Long); // the row key is a whole number
        names << store.dialect().quoted(c);
    }
    const QString list = names.join(QLatin1Char(','));
    if (store.isServer()) {
        m_sql = QStringLiteral("COPY %1(%2) FROM STDIN").arg(store.dialect().quoted(table), list);
        const EngineSql e = store.dialect().translate(m_sql);
        store.m_pg->copyBegin(e.text, m_sql);
        // The extra 4096 bytes leave room for the row that carries the buffer past kPiece before
        // it is flushed.
        m_buffer.reserve(kPiece + 4096);
    } else {
        QStringList marks;
        for (int i = 0; i < m_columns; ++i)
            marks << QStringLiteral("?");
        m_sql = QStringLiteral("insert into %1(%2) values(%3)")
                    .arg(store.dialect().quoted(table), list, marks.join(QLatin1Char(',')));
        const QByteArray sql = m_sql.toUtf8();
        if (sqlite3_prepare_v2(store.handle(), sql.constData(), int(sql.size()), &m_stmt, nullptr) !=
            SQLITE_OK)
            store.fail(m_sql);
    }
    // m_open is set only after the copy has started or the statement was prepared, so a throw
    // above leaves nothing for the destructor to abort.
    m_open = true;
}

RowWriter::~RowWriter()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    if (m_open && m_store.isServer())
        m_store.m_pg->copyAbort();
}

void RowWriter::add(const RowView &row)
{
    if (m_store.isServer())
        addServer(row);
    else
        addFile(row);
    ++m_rows;
}

void RowWriter::addFile(const RowView &row)
{
    for (int i = 0; i < m_columns; ++i) {
        // SQLite counts parameters from 1.
        const int pos = i + 1;
        int rc = SQLITE_OK;
        if (row.isNull(i)) {
            rc = sqlite3_bind_null(m_stmt, pos);
        } else if (row.isText(i)) {
            const std::string_view v = row.utf8(i);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local
            // buffers die at the end of the branch.
            rc = sqlite3_bind_text(m_stmt, pos, v.data(), int(v.size()), SQLITE_TRANSIENT);
        } else {
            const QVariant v = row.value(i);
            switch (v.typeId()) {
            case QMetaType::LongLong: rc = sqlite3_bind_int64(m_stmt, pos, v.toLongLong()); break;
            case QMetaType::Double: rc = sqlite3_bind_double(m_stmt, pos, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(m_stmt, pos, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray b = v.toString().toUtf8();
                rc = sqlite3_bind_text(m_stmt, pos, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            m_store.fail(m_sql);
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_DONE)
        m_store.fail(m_sql);
    // The reset readies the statement for the next row; every column is bound again each time, so
    // old bindings never leak into a row.
    sqlite3_reset(m_stmt);
}

void RowWriter::addServer(const RowView &row)
{
    for (int i = 0; i < m_columns; ++i) {
        if (i > 0)
            m_buffer += '\t';
        const ColumnKind kind = m_kinds[size_t(i)];
        if (row.isNull(i)) {
            // \N is COPY's text-format Null; tabs separate columns, and a newline ends each row.
            m_buffer += "\\N";
        } else if (row.isText(i)) {
            const std::string_view v = row.utf8(i);
            // Raw bytes arriving as text in a picture column still go in hex, so the server reads
            // them as bytea.
            if (kind == ColumnKind::Picture)
                appendBytes(m_buffer, QByteArray(v.data(), qsizetype(v.size())));
            else
                appendText(m_buffer, v);
        } else {
            const QVariant v = row.value(i);
            switch (v.typeId()) {
            case QMetaType::LongLong: m_buffer += QByteArray::number(v.toLongLong()); break;
            case QMetaType::Double:
                // A fraction kept in a whole-number column goes in as the server would cast it.
                if (holdsWholeNumbers(kind) && std::isfinite(v.toDouble()))
                    m_buffer += QByteArray::number(qint64(std::llrint(v.toDouble())));
                else
                    m_buffer += QByteArray::number(v.toDouble(), 'g', 17);
                break;
            case QMetaType::QByteArray:
                if (kind == ColumnKind::Picture) {
                    appendBytes(m_buffer, v.toByteArray());
                } else {
                    const QByteArray b = v.toByteArray();
                    appendText(m_buffer, std::string_view(b.constData(), size_t(b.size())));
                }
                break;
            default: {
                const QByteArray b = v.toString().toUtf8();
                appendText(m_buffer, std::string_view(b.constData(), size_t(b.size())));
            }
            }
        }
    }
    m_buffer += '\n';
    // The buffer is checked only after a whole row, so every piece ends on a row boundary and
    // exceeds kPiece by at most one row.
    if (m_buffer.size() >= kPiece)
        flush();
}

void RowWriter::flush()
{
    if (m_buffer.isEmpty())
        return;
    m_store.m_pg->copyData(m_buffer, m_sql);
    m_buffer.clear();
}

qint64 RowWriter::finish()
{
    // A second call returns the count again without sending anything.
    if (!m_open)
        return m_rows;
    if (m_store.isServer()) {
        // On a file, rows were already written as they were added, so only the server path has
        // anything left to send.
        flush();
        // Clearing m_open before copyEnd stops the destructor from aborting a copy that copyEnd
        // has already ended or given up.
        m_open = false; // a failed end has already given the copy up
        m_store.m_pg->copyEnd(m_sql);
    }
    m_open = false;
    return m_rows;
}

} // namespace zentavo
