/*
 * Wraps libpq for the data layer. PgConnection owns the connection and the one last result; run
 * and copyBegin free the previous result first, so the PgRowSource reference run returns is valid
 * only until the next statement. PgRowSource reads values in the server's text form and converts
 * them by column type number, mapping caller columns through shown so a hidden rowid is skipped. A
 * lost connection is made again either when a statement fails (failed) or, when no transaction was
 * open, before the next statement (run). Each reconnect bumps the generation and replays the setUp
 * statements. A COPY goes copyBegin, then copyData in pieces, then copyEnd, with copyAbort to give
 * it up.
 */
#include "data/pgconnection.h"

#include "data/dberror.h"

#include <QDate>
#include <algorithm>
#include <QDateTime>
#include <libpq-fe.h>

namespace zentavo {

namespace {

// The server's fixed type numbers of the types the program reads.
constexpr unsigned kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26,
                   kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;

// oid counts as a whole number; numeric is grouped with the floats, and value treats whole-number
// numeric text specially.
bool isInteger(unsigned t) { return t == kInt8 || t == kInt2 || t == kInt4 || t == kOid; }
bool isFloat(unsigned t) { return t == kFloat4 || t == kFloat8 || t == kNumeric; }

QString serverMessage(const char *m)
{
    // A null message gives an empty string; simplified folds libpq's trailing newline and inner
    // line breaks into single spaces before the prefix is stripped.
    QString s = QString::fromUtf8(m ? m : "").simplified();
    if (s.startsWith(QStringLiteral("ERROR:")))
        s = s.mid(6).trimmed();
    return s;
}

} // namespace

// col is the caller's position, and shown maps it to the result's column. Example: with result
// columns rowid,name,qty and rowid hidden, shown is {1,2}, so col 0 reads result column 1.
bool PgRowSource::isNull(int row, int col) const { return PQgetisnull(result, row, shown[size_t(col)]); }

bool PgRowSource::isText(int row, int col) const
{
    const unsigned t = types[size_t(shown[size_t(col)])];
    // Anything not Null, bool, bytea, integer or float counts as text, so dates and other types
    // are passed on in the server's text form.
    return !isNull(row, col) && t != kBool && t != kBytea && !isInteger(t) && !isFloat(t);
}

std::string_view PgRowSource::bytes(int row, int col) const
{
    const int c = shown[size_t(col)];
    // Points into the result without copying and lives until the next run; for bytea these are the
    // escaped bytes, not the decoded ones.
    return {PQgetvalue(result, row, c), size_t(PQgetlength(result, row, c))};
}

qint64 PgRowSource::integer(int row, int col) const
{
    const int c = shown[size_t(col)];
    const unsigned t = types[size_t(c)];
    const char *v = PQgetvalue(result, row, c);
    // In text format a bool arrives as "t" or "f".
    if (t == kBool)
        return v[0] == 't' ? 1 : 0;
    // The cast truncates toward zero: "2.7" gives 2 and "-2.7" gives -2.
    if (isFloat(t))
        return qint64(std::strtod(v, nullptr));
    return std::strtoll(v, nullptr, 10);
}

double PgRowSource::number(int row, int col) const
{
    const int c = shown[size_t(col)];
    // A bool reads as 1.0 or 0.0 through integer; other text that strtod cannot parse gives 0.
    if (types[size_t(c)] == kBool)
        return integer(row, col);
    return std::strtod(PQgetvalue(result, row, c), nullptr);
}

QVariant PgRowSource::value(int row, int col) const
{
    if (isNull(row, col))
        return {};
    const int c = shown[size_t(col)];
    const unsigned t = types[size_t(c)];
    const std::string_view b = bytes(row, col);
    if (t == kBool || isInteger(t))
        return QVariant(qlonglong(integer(row, col)));
    // Example: numeric "30" or "-12" comes back as a whole number, while "12.50" or "1e3" goes on
    // to the float branch and comes back as a double.
    if (t == kNumeric && b.find_first_of(".eE") == std::string_view::npos)
        return QVariant(qlonglong(integer(row, col))); // a sum of whole numbers stays whole
    if (isFloat(t))
        return QVariant(number(row, col));
    if (t == kBytea) {
        size_t n = 0;
        // PQunescapeBytea decodes into new memory that must be released with PQfreemem, so the
        // bytes are copied into out first.
        unsigned char *raw =
            PQunescapeBytea(reinterpret_cast<const unsigned char *>(b.data()), &n);
        QByteArray out(reinterpret_cast<const char *>(raw), qsizetype(n));
        PQfreemem(raw);
        return QVariant(out);
    }
    return QVariant(QString::fromUtf8(b.data(), qsizetype(b.size())));
}

QString PgRowSource::columnName(int col) const
{
    return QString::fromUtf8(PQfname(result, shown[size_t(col)]));
}

PgConnection::PgConnection(const ConnectionSettings &s) : m_settings(s)
{
    std::vector<QByteArray> keys, values;
    // keys and values grow together or not at all, so index i names one pair in both. The
    // QByteArrays own the bytes that k and v point into, so they must outlive PQconnectdbParams.
    auto add = [&](const char *k, const QString &v) {
        if (!v.isEmpty()) {
            keys.emplace_back(k);
            values.push_back(v.toUtf8());
        }
    };
    add("host", s.host);
    if (s.port > 0)
        add("port", QString::number(s.port));
    add("dbname", s.database);
    add("user", s.user);
    add("password", s.password);
    add("application_name", QStringLiteral("zentavo"));
    bool timeout = false;
    // Extra options are added after the fixed keywords; connect_timeout gets 10 seconds only when
    // no option sets it.
    for (const auto &o : s.options) {
        add(o.first.toUtf8().constData(), o.second);
        timeout = timeout || o.first == u"connect_timeout";
    }
    if (!timeout)
        add("connect_timeout", QStringLiteral("10"));
    add("client_encoding", QStringLiteral("UTF8"));
    std::vector<const char *> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    // libpq reads both arrays up to the first null keyword.
    k.push_back(nullptr);
    v.push_back(nullptr);
    // An expand_dbname of 0 takes dbname as a plain name rather than parsing it as a connection
    // string.
    m_conn = PQconnectdbParams(k.data(), v.data(), 0);
    // A null connection only happens when libpq could not allocate one; a connection that failed
    // to open must still be finished.
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        QString why = m_conn ? serverMessage(PQerrorMessage(m_conn)) : QStringLiteral("内存不足");
        if (m_conn)
            PQfinish(m_conn);
        m_conn = nullptr;
        throw DbError(QStringLiteral("无法连接数据库服务器 %1：%2").arg(s.describe(), why),
                      s.describe());
    }
}

PgConnection::~PgConnection()
{
    if (m_last.result)
        PQclear(m_last.result);
    if (m_conn)
        PQfinish(m_conn);
}

bool PgConnection::inTransaction() const
{
    const PGTransactionStatusType t = PQtransactionStatus(m_conn);
    // A transaction also counts as open when it failed and awaits a rollback, or while a command
    // is running.
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

int PgConnection::socket() const { return PQsocket(m_conn); }

bool PgConnection::lost() const { return PQstatus(m_conn) == CONNECTION_BAD; }

DbError PgConnection::lostError(const QString &why, const QString &shownSql) const
{
    return DbError(QStringLiteral("与数据库服务器 %1 的连接中断：%2").arg(m_settings.describe(), why),
                   shownSql);
}

void PgConnection::reconnect()
{
    // PQreset closes the old session and blocks while it reopens with the same parameters. The
    // generation rises and m_idle is set even when this fails, because any open transaction died
    // with the old session.
    PQreset(m_conn);
    ++m_generation;
    m_idle = true;
    if (PQstatus(m_conn) != CONNECTION_OK)
        return;
    // A new session: its settings and what it listens to are set up again.
    for (const QByteArray &sql : m_setUp)
        PQclear(PQexec(m_conn, sql.constData()));
}

void PgConnection::setUp(const QByteArray &sql)
{
    // Run first: a statement that throws is never remembered, and a repeated one is kept only
    // once.
    run(sql, {}, QString::fromUtf8(sql), false);
    if (std::find(m_setUp.begin(), m_setUp.end(), sql) == m_setUp.end())
        m_setUp.push_back(sql);
}

std::vector<std::pair<QString, QString>> PgConnection::takeNotices()
{
    std::vector<std::pair<QString, QString>> out;
    // On connection trouble nothing is returned; lost() can then tell whether the connection
    // broke.
    if (!PQconsumeInput(m_conn))
        return out;
    const int own = PQbackendPID(m_conn);
    // A NOTIFY sent by this session is delivered back to it; those are freed without being
    // returned.
    while (PGnotify *n = PQnotifies(m_conn)) {
        if (n->be_pid != own)
            out.emplace_back(QString::fromUtf8(n->relname), QString::fromUtf8(n->extra));
        PQfreemem(n);
    }
    return out;
}

PgParam PgConnection::param(const QVariant &v)
{
    PgParam p;
    // An invalid or null variant leaves value empty and type 0, which sends SQL Null.
    if (!v.isValid() || v.isNull())
        return p;
    switch (v.typeId()) {
    // A bool goes as the integer 1 or 0, not as a server boolean.
    case QMetaType::Bool: p.value = v.toBool() ? "1" : "0"; p.type = kInt8; break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short: p.value = QByteArray::number(v.toLongLong()); p.type = kInt8; break;
    case QMetaType::Double:
    // With 17 significant digits, the text reads back as the same double.
    case QMetaType::Float: p.value = QByteArray::number(v.toDouble(), 'g', 17); p.type = kFloat8; break;
    case QMetaType::QByteArray:
        p.value = v.toByteArray();
        p.type = kBytea;
        p.binary = true;
        break;
    // Dates go untyped (type 0), so the statement's column decides how the text is read.
    // Date-times drop milliseconds and any time zone.
    case QMetaType::QDate: p.value = v.toDate().toString(Qt::ISODate).toUtf8(); break;
    case QMetaType::QDateTime:
        p.value = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
        break;
    default: p.value = v.toString().toUtf8();
    }
    return p;
}

void PgConnection::failed(PGresult *r, const QString &shownSql, const QByteArray &sql)
{
    // The state must be read before PQclear frees r; with no result, the connection's own message
    // is used.
    const QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    QString msg = r ? serverMessage(PQresultErrorMessage(r)) : serverMessage(PQerrorMessage(m_conn));
    if (r)
        PQclear(r);
    if (PQstatus(m_conn) == CONNECTION_BAD) {
        // A server restart or a broken network: connect again for the next statement.
        reconnect();
        // The failed statement is not retried; only the next statement runs on the new session.
        throw lostError(msg, shownSql);
    }
    // These codes are the server's standard lock-not-available, serialization-failure and deadlock
    // states, all marked busy so callers can tell a conflict from a bad statement.
    const bool busy = state == u"55P03" || state == u"40001" || state == u"40P01";
    if (qEnvironmentVariableIsSet("ZENTAVO_TRACE_SQL"))
        qWarning("server statement failed: %s\n%s\n%s", qPrintable(msg), qPrintable(shownSql),
                 sql.constData());
    throw DbError(msg, shownSql, busy);
}

const PgRowSource &PgConnection::run(const QByteArray &sql, const std::vector<PgParam> &params,
                                     const QString &shownSql, bool hideRowKey)
{
    if (m_last.result) {
        PQclear(m_last.result);
        m_last = PgRowSource();
    }
    // Found lost between statements (by the notices' reader): with no transaction open
    // nothing is lost with it, so connect again and run the statement on the new connection.
    if (lost() && m_idle) {
        reconnect();
        if (lost()) // still down: say so without waiting for the server a second time
            throw lostError(serverMessage(PQerrorMessage(m_conn)), shownSql);
    }
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    std::vector<Oid> types;
    for (const PgParam &p : params) {
        // A missing value sends a null pointer with length 0, which the server takes as Null.
        values.push_back(p.value ? p.value->constData() : nullptr);
        lengths.push_back(p.value ? int(p.value->size()) : 0);
        formats.push_back(p.binary ? 1 : 0);
        types.push_back(p.type);
    }
    // A statement without parameters may be several (a function and its trigger).
    PGresult *r = params.empty()
                      ? PQexec(m_conn, sql.constData())
                      : PQexecParams(m_conn, sql.constData(), int(params.size()), types.data(),
                                     values.data(), lengths.data(), formats.data(), 0);
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        failed(r, shownSql, sql);
    // m_idle is updated only after a success; a failure leaves the value from the previous
    // statement.
    m_idle = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    m_last.result = r;
    m_last.rows = PQntuples(r);
    const int n = PQnfields(r);
    m_last.types.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        m_last.types[size_t(i)] = PQftype(r, i);
        // Only a column named exactly rowid is hidden; its type is still recorded so type indexes
        // match result columns.
        if (hideRowKey && qstrcmp(PQfname(r, i), "rowid") == 0)
            continue;
        m_last.shown.push_back(i);
    }
    const char *changed = PQcmdTuples(r);
    // PQcmdTuples is empty for statements without a row count, such as a select or a set-up, which
    // gives 0.
    m_changed = changed && *changed ? std::atoi(changed) : 0;
    return m_last;
}

void PgConnection::copyBegin(const QByteArray &sql, const QString &shownSql)
{
    if (m_last.result) {
        PQclear(m_last.result);
        m_last = PgRowSource();
    }
    PGresult *r = PQexec(m_conn, sql.constData());
    // Any status other than waiting for COPY data is a failure, including a statement that was no
    // COPY.
    if (!r || PQresultStatus(r) != PGRES_COPY_IN)
        failed(r, shownSql, sql);
    PQclear(r);
}

void PgConnection::copyData(const QByteArray &rows, const QString &shownSql)
{
    // PQputCopyData returns 1 once the data is queued; anything else fails the copy, which is then
    // ended before throwing.
    if (PQputCopyData(m_conn, rows.constData(), int(rows.size())) != 1) {
        const QString msg = serverMessage(PQerrorMessage(m_conn));
        copyAbort();
        throw DbError(msg, shownSql);
    }
}

void PgConnection::copyEnd(const QString &shownSql)
{
    if (PQputCopyEnd(m_conn, nullptr) != 1) {
        const QString msg = serverMessage(PQerrorMessage(m_conn));
        copyAbort();
        throw DbError(msg, shownSql);
    }
    PGresult *r = PQgetResult(m_conn);
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    const char *changed = r ? PQcmdTuples(r) : nullptr;
    m_changed = changed && *changed ? std::atoi(changed) : 0;
    // The copy has one result; reading on to the end readies the connection for the next.
    PGresult *rest = nullptr;
    // All results are drained before failed runs, so the connection is free even when the copy
    // failed; failed then frees r.
    while ((rest = PQgetResult(m_conn)))
        PQclear(rest);
    if (!ok)
        failed(r, shownSql, QByteArray());
    PQclear(r);
}

void PgConnection::copyAbort()
{
    // Only an ACTIVE transaction state means a COPY may still be waiting for data; otherwise there
    // is nothing to end.
    if (PQtransactionStatus(m_conn) != PQTRANS_ACTIVE)
        return;
    // Ending with an error message makes the server fail the COPY, so none of its rows are kept.
    PQputCopyEnd(m_conn, "cancelled");
    while (PGresult *r = PQgetResult(m_conn))
        PQclear(r);
}

} // namespace zentavo
