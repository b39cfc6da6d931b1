/*
 * Opens and drives the program's database, either an SQLite file reached through the Qt driver's
 * raw handle or a server connection through PgConnection, and gives both one set of calls: exec,
 * scalar, select, forEachRow and Transaction. A store is built, configured (settings, own SQL
 * functions, collation) and brought to the current schema version before any other call, so a
 * constructor either returns a usable store or throws DbError and releases what it opened.
 * Statement texts are translated once by the dialect and cached with their parameter names, and
 * named parameters are matched to values at every run. On SQLite, a writer blocked by another
 * workstation waits through onBusy, which drives a process-wide busy indicator until the next step
 * or failure ends the wait. forEachRowTogether runs several read statements at once on extra
 * read-only connections kept by the store.
 */
#include "buildpaths.h"
#include "data/datastore.h"

#include "data/collation.h"
#include "data/opencheck.h"
#include "data/pgconnection.h"
#include "data/schema.h"
#include "data/servernotices.h"
#include "data/sqldialect.h"
#include "data/sqlfunction.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>
#include <QRegularExpression>
#include <chrono>
#include <exception>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <sqlite3.h>

namespace zentavo {

namespace {

// Process-wide: the store setMain chose, cleared by that store's destructor, and the one indicator
// every store's busy wait reports to.
DataStore *g_main = nullptr;
std::function<void(bool)> g_busyIndicator;

// A steady clock, so a busy wait is not lengthened or cut short when the wall clock is changed.
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Extended result codes keep the primary code in the low byte, so a busy or locked variant such as
// a snapshot conflict counts as busy too.
bool isBusyCode(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// Date(): today's date, in the form dates are stored in (yyyy-MM-dd).
void fnDate(SqlFunctionCall &call) { call.setResult(QDate::currentDate().toString(Qt::ISODate)); }

// Month(d): month number 1 to 12 of a stored date; Null when d is no date.
void fnMonth(SqlFunctionCall &call)
{
    if (call.isNull(0)) {
        call.setNull();
        return;
    }
    // Read straight from the stored bytes: the summaries call this once for every note.
    const std::string_view text = call.text(0);
    // Only "yyyy-MM-dd" with an optional time after a blank or 'T' is read; "2024-3-5" fails the
    // dash positions, and a non-digit makes digits() return -1 and the date invalid.
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto n = text.size();
    auto digits = [p](int at, int count) {
        int v = 0;
        for (int i = at; i < at + count; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return -1;
            v = v * 10 + (p[i] - '0');
        }
        return v;
    };
    // The check of n comes before any index is read; for n == 10 the test of p[10] is never
    // reached.
    const bool iso = p && n >= 10 && p[4] == '-' && p[7] == '-'
                     && (n == 10 || p[10] == ' ' || p[10] == 'T');
    const QDate d = iso ? QDate(digits(0, 4), digits(5, 2), digits(8, 2)) : QDate();
    if (!d.isValid()) {
        call.setNull();
        return;
    }
    call.setResult(qint64(d.month()));
}

// Str(n): a number as text, with one leading blank when it is not negative. A text argument
// (an invoice number kept as text) keeps its characters as written, leading zeros included:
// one that reads as a non-negative number gets the blank, anything else comes back unchanged.
void fnStr(SqlFunctionCall &call)
{
    if (call.isNull(0)) {
        call.setNull();
    } else if (call.isText(0)) {
        const std::string_view text = call.text(0);
        const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
        // The pattern takes an optional plus, digits with an optional point, or a point and
        // digits: "007" becomes " 007", "+5" becomes " +5", while "-5" and "abc" come back as they
        // are.
        static const QRegularExpression number(QStringLiteral("^\\+?(\\d+\\.?\\d*|\\.\\d+)$"));
        call.setResult(number.match(s).hasMatch() ? QStringLiteral(" ") + s : s);
    } else if (call.isInteger(0)) {
        const qint64 n = call.integer(0);
        // An integer 4 gives " 4" and -3 gives "-3"; a real number is written with up to 15
        // significant digits, so 2.5 gives " 2.5".
        call.setResult((n >= 0 ? QStringLiteral(" ") : QString()) + QString::number(n));
    } else {
        const double d = call.number(0);
        call.setResult((d >= 0 ? QStringLiteral(" ") : QString()) + QString::number(d, 'g', 15));
    }
}

// keyed_number(table, key column, value column, key): the value column of the table's row whose
// key column holds the key, compared as a column declared NOCASE compares (ASCII letters in
// either case); Null when no row holds it or its value is Null; of several rows holding it, the
// first stored. The table is read once for each run of the statement and kept in memory, so a
// statement over millions of rows pays a hash lookup per row instead of an index search.
struct KeyHash {
    using is_transparent = void;
    // Transparent hashing lets find() take a std::string_view, so a lookup builds no std::string
    // for the key.
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct KeyedNumbers {
    std::unordered_map<std::string, std::optional<double>, KeyHash, std::equal_to<>> values;
};

// The key with ASCII capitals made small, in buffer (the codes are short: no allocation).
std::string_view foldedKey(std::string_view text, std::string &buffer)
{
    // Only ASCII letters are folded, matching NOCASE; other characters, Chinese text included,
    // compare byte for byte.
    buffer.assign(text);
    for (char &c : buffer)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return buffer;
}

void fnKeyedNumber(SqlFunctionCall &call)
{
    // The table read on the first call of a run is kept with argument 0 of the statement; later
    // calls in the same run find it here and skip the read.
    auto *kept = static_cast<KeyedNumbers *>(call.kept(0));
    if (!kept) {
        // Table and column names come from the arguments and are quoted as identifiers, inner
        // double quotes doubled, so a name with blanks or quotes still reads.
        auto quoted = [&call](int i) {
            QString name = QString::fromUtf8(call.text(i).data(), qsizetype(call.text(i).size()));
            return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                   QLatin1Char('"');
        };
        const QByteArray sql = QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY rowid")
                                   .arg(quoted(1), quoted(2), quoted(0))
                                   .toUtf8();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(call.connection(), sql.constData(), int(sql.size()), &st,
                               nullptr) != SQLITE_OK) {
            call.setError(QString::fromUtf8(sqlite3_errmsg(call.connection())));
            sqlite3_finalize(st);
            return;
        }
        auto read = std::make_unique<KeyedNumbers>();
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // Rows whose key is Null are left out, so a lookup can never match them.
            const auto *k = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            if (!k)
                continue;
            std::optional<double> v;
            if (sqlite3_column_type(st, 1) != SQLITE_NULL)
                v = sqlite3_column_double(st, 1);
            std::string key;
            foldedKey({k, size_t(sqlite3_column_bytes(st, 0))}, key);
            // Rows come in rowid order and try_emplace keeps the first value for a folded key,
            // which is how the first stored of several rows wins.
            read->values.try_emplace(std::move(key), v);
        }
        sqlite3_finalize(st);
        // A read cut short by an error keeps nothing, so the next call tries the read again.
        if (rc != SQLITE_DONE) {
            call.setError(QString::fromUtf8(sqlite3_errmsg(call.connection())));
            return;
        }
        // Ownership passes to the keep() call with its deleter; a null return is reported as out
        // of memory.
        kept = static_cast<KeyedNumbers *>(call.keep(0, read.release(), [](void *p) {
            delete static_cast<KeyedNumbers *>(p);
        }));
        if (!kept) {
            call.setOutOfMemory();
            return;
        }
    }
    if (call.isNull(3)) {
        call.setNull();
        return;
    }
    // One buffer per thread: reader threads of forEachRowTogether may evaluate this function at
    // the same time.
    thread_local std::string buffer;
    const auto it = kept->values.find(foldedKey(call.text(3), buffer));
    if (it == kept->values.end() || !it->second)
        call.setNull();
    else
        call.setResult(*it->second);
}

void addOwnFunctions()
{
    // The function-local static runs the registration once per process, however many stores are
    // opened; each connection then gets them through sqlfunctions::opened.
    static const bool once = [] {
        sqlfunctions::add({"Date", 0, false, fnDate});
        sqlfunctions::add({"Month", 1, true, fnMonth});
        sqlfunctions::add({"Str", 1, true, fnStr});
        sqlfunctions::add({"keyed_number", 4, false, fnKeyedNumber});
        return true;
    }();
    Q_UNUSED(once);
}


} // namespace

qint64 RowView::integer(int i) const
{
    // A RowView reads either a server result row or the current row of an SQLite statement; the
    // SQLite values hold only until the statement steps again.
    return m_pg ? m_pg->integer(m_row, i) : sqlite3_column_int64(m_stmt, i);
}

double RowView::number(int i) const
{
    return m_pg ? m_pg->number(m_row, i) : sqlite3_column_double(m_stmt, i);
}

QVariant RowView::value(int i) const
{
    return m_pg ? m_pg->value(m_row, i) : DataStore::columnValue(m_stmt, i);
}

QString RowView::text(int i) const
{
    // A server Null reads as a null QString, as sqlite3_column_text returning no pointer does
    // below.
    if (m_pg) {
        if (m_pg->isNull(m_row, i))
            return {};
        const QVariant v = m_pg->value(m_row, i);
        return v.toString();
    }
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)) : QString();
}

bool RowView::isNull(int i) const
{
    return m_pg ? m_pg->isNull(m_row, i) : sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}

bool RowView::isText(int i) const
{
    return m_pg ? m_pg->isText(m_row, i) : sqlite3_column_type(m_stmt, i) == SQLITE_TEXT;
}

std::string_view RowView::utf8(int i) const
{
    // The view returned points into the result's own bytes and is not copied.
    if (m_pg)
        return m_pg->bytes(m_row, i);
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, i))) : std::string_view();
}

int SqlRows::columnIndex(const QString &name) const
{
    // Names are matched ignoring case and the first match wins when a result has two columns of
    // one name.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant SqlRows::value(size_t row, const QString &column) const
{
    const int c = columnIndex(column);
    // An unknown column or a row past the end reads as an invalid QVariant instead of throwing.
    if (c < 0 || row >= rows.size())
        return {};
    return rows[row][size_t(c)];
}

DataStore::DataStore(const QString &folder) : DataStore(folder, connectionFor(folder)) {}

DataStore::DataStore(const QString &folder, const ConnectionSettings &connection)
    : m_folder(folder), m_connection(connection)
{
    // The folder is made even for a server store, where it still holds files beside the database.
    QDir().mkpath(folder);
    if (m_connection.engine == DbEngine::Server) {
        m_pg = std::make_unique<PgConnection>(m_connection);
        configure();
        migrateServer();
        // The server path ends here, after the schema was brought up to date; none of the SQLite
        // set-up below applies to it.
        m_sharedNumbers = opencheck::uniqueNoteNumbers(*this);
        return;
    }
    opencheck::checkFile(path());
    m_connectionName = QStringLiteral("zentavo-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        // The QSqlDatabase handle lives only in this block, so no copy of it is alive when the
        // connection is removed on failure.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(path());
        if (!db.open()) {
            const QString msg = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            throw DbError(msg.isEmpty() ? QStringLiteral("无法打开数据库") : msg, path());
        }
        // The raw sqlite3 pointer is taken from the driver; a driver that is not the SQLite one
        // gives another type name and leaves m_db null.
        QVariant v = db.driver()->handle();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 **>(v.data());
    }
    if (!m_db) {
        QSqlDatabase::removeDatabase(m_connectionName);
        throw DbError(QStringLiteral("数据库驱动不可用"), path());
    }
    // Any failure from here on unregisters the functions, closes the connection and rethrows, so a
    // store that throws leaves no connection behind.
    try {
        sqlite3_busy_handler(m_db, onBusy, &m_busy);
        opencheck::checkDatabase(*this);
        configure();
        migrate();
        m_sharedNumbers = opencheck::uniqueNoteNumbers(*this);
    } catch (...) {
        sqlfunctions::closed(m_db);
        m_db = nullptr;
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
}

DataStore::~DataStore()
{
    if (g_main == this)
        g_main = nullptr;
    // Reader connections are closed first, whichever engine the store uses.
    for (sqlite3 *reader : m_readers) {
        sqlfunctions::closed(reader);
        sqlite3_close_v2(reader);
    }
    if (m_pg) {
        // The notice listener is built over *m_pg, so it goes before the connection.
        m_notices.reset();
        m_pg.reset();
        return;
    }
    sqlfunctions::closed(m_db);
    m_db = nullptr;
    {
        // The QSqlDatabase copy must be gone before removeDatabase, which this block ensures.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString DataStore::path() const
{
    if (m_connection.engine == DbEngine::Server)
        return m_connection.describe();
    return QDir(m_folder).filePath(databaseFileName());
}

const SqlDialect &DataStore::dialect() const { return SqlDialect::of(m_connection.engine); }

DataStore *DataStore::main() { return g_main; }
void DataStore::setMain(DataStore *store) { g_main = store; }

QString DataStore::dataFolder()
{
    // The environment variable wins; otherwise the program's own folder is used only when it is
    // writable and already holds the database file, and the per-user application data folder in
    // every other case.
    QString dir = qEnvironmentVariable("ZENTAVO_DATA_DIR");
    if (dir.isEmpty()) {
        const QString appDir = QCoreApplication::applicationDirPath();
        const QFileInfo app(appDir);
        if (!appDir.isEmpty() && app.isWritable() && QFileInfo::exists(QDir(appDir).filePath(databaseFileName())))
            dir = appDir;
    }
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

void DataStore::installTemplates(const QString &folder, const QString &fromDir)
{
    QString from = fromDir;
    if (from.isEmpty()) {
        // Beside the program, where the package installs them (bin/../share/zentavo), or
        // in the source tree of a build that is not installed.
        const QDir app(QCoreApplication::applicationDirPath());
        const QString beside = app.filePath(QStringLiteral("templates"));
        const QString installed = app.filePath(QStringLiteral("../share/zentavo/templates"));
        // Looked for beside the program first, then in the installed share folder, then in the
        // source tree.
        from = QFileInfo::exists(beside)      ? beside
               : QFileInfo::exists(installed) ? QDir::cleanPath(installed)
                                              : QStringLiteral(ZENTAVO_SOURCE_DIR "/templates");
    }
    QDir src(from);
    QDir().mkpath(folder);
    const QStringList kinds = {QStringLiteral("*.fr3"), QStringLiteral("*.prt")};
    for (const QFileInfo &fi : src.entryInfoList(kinds, QDir::Files)) {
        const QString target = QDir(folder).filePath(fi.fileName());
        // An existing file is never overwritten, so a template the user changed keeps its changes.
        if (!QFileInfo::exists(target))
            QFile::copy(fi.absoluteFilePath(), target);
    }
}

void DataStore::configure()
{
    if (m_pg) {
        // Kept for the new session when a lost connection is made again.
        for (const QString &setting : dialect().connectionSettings())
            m_pg->setUp(setting.toUtf8());
        // Date() is today where the workstation is.
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        if (!zone.isEmpty())
            m_pg->setUp("SET TimeZone TO '" + QByteArray(zone).replace('\'', "''") + '\'');
        return;
    }
    // On SQLite the settings run once, since the connection is never made again; then the own
    // functions and the collation are attached to this connection.
    for (const QString &setting : dialect().connectionSettings())
        exec(setting);
    addOwnFunctions();
    sqlfunctions::opened(m_db);
    collation::registerOn(m_db);
}

int DataStore::schemaVersion()
{
    // On the server a database with no schema_version table reads as version 0 rather than failing
    // the query.
    if (m_pg && !scalar(QStringLiteral("select to_regclass('schema_version') is not null")).toLongLong())
        return 0;
    return scalar(dialect().schemaVersionQuery()).toInt();
}

void DataStore::migrateServer()
{
    // Under the writer lock: two workstations opening a new database at once build it once.
    Transaction tx(*this, true);
    // The version is read inside the transaction taken with the writer lock, so a second
    // workstation reads the version the first one wrote.
    int version = schemaVersion();
    const int target = schema::currentVersion();
    if (version > target)
        throw DbError(QStringLiteral("数据库版本(%1)比本程序新(%2),请升级程序。").arg(version).arg(target),
                      path());
    if (version == target) {
        tx.commit();
        return;
    }
    const SqlDialect &d = dialect();
    // A new database is created straight at the target version, so the upgrade loop below does
    // nothing for it.
    if (version == 0) {
        const int tables = scalar(d.tableCountQuery()).toInt();
        if (tables > 0)
            throw DbError(QStringLiteral("服务器上的数据库 %1 已有其它数据表，不是本程序的数据库。")
                              .arg(path()),
                          path());
        execScript(d.serverPreamble());
        execScript(schema::createStatements(d));
        seed();
        version = target;
    }
    // Each step upgrades from version to version + 1: from 3 to target 5 it runs the scripts of 3
    // and 4.
    for (; version < target; ++version)
        execScript(schema::upgradeStatements(version, d));
    // Indexes are written again after every creation or upgrade.
    execScript(schema::indexes());
    exec(d.setSchemaVersion(target));
    tx.commit();
}

void DataStore::migrate()
{
    // Unlike the server path, the version is read before any transaction and an up-to-date file
    // returns without taking the writer lock.
    int version = schemaVersion();
    const int target = schema::currentVersion();
    if (version > target)
        throw DbError(QStringLiteral("数据库版本(%1)比本程序新(%2),请升级程序。").arg(version).arg(target),
                      path());
    if (version == target)
        return;
    Transaction tx(*this, true);
    if (version == 0) {
        // A database holding tables but no version is not ours to rebuild.
        const int tables = scalar(SqlDialect::current().tableCountQuery()).toInt();
        if (tables > 0)
            throw DbError(QStringLiteral("不是本程序的数据库文件"), path());
        execScript(schema::createStatements());
        seed();
        version = target;
    }
    for (; version < target; ++version)
        execScript(schema::upgradeStatements(version));
    execScript(schema::indexes());
    exec(SqlDialect::current().setSchemaVersion(target));
    tx.commit();
}

void DataStore::seed()
{
    exec(QStringLiteral("insert into usertable(用户,密码,职务,权限,提示) values('A',NULL,'经理','管理',0)"));
    exec(QStringLiteral("insert into usertable(用户,密码,职务,权限,提示) values('B',NULL,'开单员','操作',0)"));
    exec(QStringLiteral("insert into djno(送货单日期,送货单号,进仓单日期,进仓单号) values('',1,'',0)"));
    // The delivery-note formats whose templates every data folder receives.
    exec(QStringLiteral("insert into bbmc(报表名称) values('送货单')"));
    exec(QStringLiteral("insert into bbmc(报表名称) values('送货单A4')"));
    QStringList cols;
    // The setlm row is built from the schema's own list of its columns, with 1 in every one, so a
    // column added to the schema is seeded without changing this line.
    for (const auto &c : schema::table(QStringLiteral("setlm"))->columns)
        cols << c.name;
    QStringList ones(cols.size(), QStringLiteral("1"));
    exec(QStringLiteral("insert into setlm(%1) values(%2)").arg(cols.join(','), ones.join(',')));
}

QString DataStore::likePattern(const QString &text)
{
    QString s;
    s.reserve(text.size() + 4);
    for (QChar c : text) {
        // Backslash and underscore get a backslash before them and the text is wrapped in %: "a_b"
        // gives "%a\_b%"; the backslash only escapes where the LIKE names it as the escape
        // character.
        if (c == QLatin1Char('\\') || c == QLatin1Char('_'))
            s += QLatin1Char('\\');
        s += c;
    }
    return QLatin1Char('%') + s + QLatin1Char('%');
}

namespace {

QVariant paramValue(const SqlParams &params, const QString &name)
{
    // An exact match is tried first; a name found in neither way reads as an invalid QVariant,
    // which binds as Null.
    auto pv = params.constFind(name);
    if (pv == params.constEnd()) {
        // Parameter names are matched ignoring letter case, like column names.
        for (auto k = params.constBegin(); k != params.constEnd(); ++k)
            if (k.key().compare(name, Qt::CaseInsensitive) == 0)
                return *k;
        return {};
    }
    return *pv;
}

} // namespace

const PgRowSource &DataStore::serverRun(const QString &sql, const SqlParams &params)
{
    // Translations are cached by the text as written; past 512 entries the whole cache is dropped,
    // not its oldest entries.
    auto it = m_parsed.find(sql);
    if (it == m_parsed.end()) {
        const EngineSql t = dialect().translate(sql);
        if (m_parsed.size() > 512)
            m_parsed.clear();
        it = m_parsed.insert(sql, Prepared{t.text, t.names, t.hideRowKey});
    }
    std::vector<PgParam> values;
    values.reserve(size_t(it->names.size()));
    for (const QString &name : it->names)
        values.push_back(PgConnection::param(paramValue(params, name)));
    const PgRowSource &r = [&]() -> const PgRowSource & {
        try {
            return m_pg->run(it->sql, values, sql, it->hideRowKey);
        } catch (const DbError &e) {
            // A lock timeout on the server becomes the same busy error SQLite waits give, carrying
            // the statement as written.
            if (e.busy())
                throw DbError(busyMessage(), sql, true);
            throw;
        }
    }();
    // Pending notices are gathered after every statement run on the server.
    if (m_notices)
        m_notices->collect();
    if (m_observer)
        m_observer(sql, params);
    static const QRegularExpression insert(QStringLiteral(R"(^\s*insert\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // For an insert whose result has rows (an insert that returns its key), the first column of
    // the last row is taken as the last inserted id.
    if (r.rows > 0 && r.shown.empty() == false && insert.match(sql).hasMatch())
        m_lastId = r.integer(r.rows - 1, 0);
    return r;
}

void DataStore::listen(const QString &channel)
{
    if (!m_pg)
        return;
    // Issued through setUp, so the LISTEN is kept and issued again for a session made again; the
    // listener is made on the first channel.
    m_pg->setUp((QStringLiteral("LISTEN ") + dialect().quoted(channel)).toUtf8());
    if (!m_notices)
        m_notices = std::make_unique<ServerNotices>(*m_pg);
}

void DataStore::notify(const QString &channel, const QString &payload)
{
    // Does nothing on SQLite.
    if (m_pg)
        scalar(QStringLiteral("select pg_notify(:channel, :payload)"),
               {{QStringLiteral("channel"), channel}, {QStringLiteral("payload"), payload}});
}

void DataStore::serverRows(const QString &sql, const SqlParams &params,
                           const std::function<void(const RowView &)> &f, QStringList *columns)
{
    const PgRowSource &r = serverRun(sql, params);
    // Column names are filled before any row is passed on, so a row callback may rely on them.
    if (columns) {
        columns->clear();
        for (int i = 0; i < int(r.shown.size()); ++i)
            *columns << r.columnName(i);
    }
    for (int row = 0; row < r.rows; ++row)
        f(RowView(&r, row));
}

QStringList DataStore::columnNames(sqlite3_stmt *st)
{
    QStringList out;
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i)
        out << QString::fromUtf8(sqlite3_column_name(st, i));
    return out;
}

sqlite3_stmt *DataStore::prepare(const QString &sql, const SqlParams &params)
{
    return prepareOn(m_db, sql, params);
}

sqlite3_stmt *DataStore::prepareOn(sqlite3 *db, const QString &sql, const SqlParams &params)
{
    // Raw statements exist only for SQLite; a server store throws here.
    if (m_pg)
        throw DbError(QStringLiteral("服务器数据库不支持这种读取方式"), sql);
    auto it = m_parsed.find(sql);
    if (it == m_parsed.end()) {
        const EngineSql t = dialect().translate(sql);
        // The row-key hiding that server results use does not apply on SQLite.
        Prepared p{t.text, t.names, false};
        if (m_parsed.size() > 512)
            m_parsed.clear(); // texts with values written in must not grow the cache forever
        it = m_parsed.insert(sql, p);
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, it->sql.constData(), int(it->sql.size()), &st, nullptr) != SQLITE_OK) {
        // Errors on the main connection go through fail(), which ends a busy wait and tells busy
        // apart; a reader's error is read from that reader.
        if (db == m_db)
            fail(sql);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        throw DbError(msg, sql);
    }
    // Values are bound in the order the translated text lists its names, at positions from 1; a
    // missing or null value binds Null.
    for (int i = 0; i < it->names.size(); ++i) {
        const QVariant v = paramValue(params, it->names[i]);
        int rc = SQLITE_OK;
        const int pos = i + 1;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(st, pos);
        } else {
            switch (v.typeId()) {
            // A bool is stored as 0 or 1, a date as yyyy-MM-dd and a date-time as yyyy-MM-dd
            // hh:mm:ss, the forms the stored texts use; any other type is bound as its text.
            case QMetaType::Bool: rc = sqlite3_bind_int(st, pos, v.toBool() ? 1 : 0); break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::Short: rc = sqlite3_bind_int64(st, pos, v.toLongLong()); break;
            case QMetaType::Double:
            case QMetaType::Float: rc = sqlite3_bind_double(st, pos, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(st, pos, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate:
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the temporary array may be
                // freed when the statement of this line ends.
                rc = sqlite3_bind_text(st, pos, v.toDate().toString(Qt::ISODate).toUtf8().constData(), -1,
                                       SQLITE_TRANSIENT);
                break;
            case QMetaType::QDateTime:
                rc = sqlite3_bind_text(st, pos,
                                       v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8().constData(),
                                       -1, SQLITE_TRANSIENT);
                break;
            default: {
                const QByteArray b = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, pos, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            }
            }
        }
        // On a bind failure the statement is finalized before fail() throws, so nothing is left
        // open.
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            fail(sql);
        }
    }
    return st;
}

void DataStore::finalize(sqlite3_stmt *stmt) { sqlite3_finalize(stmt); }

void DataStore::fail(const QString &sql)
{
    // Every failure ends the busy indicator, which onBusy leaves on.
    if (m_busy.waiting)
        endBusyWait();
    if (isBusyCode(sqlite3_extended_errcode(m_db)))
        throw DbError(busyMessage(), sql, true);
    throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), sql);
}

bool DataStore::step(sqlite3_stmt *stmt, const QString &sql)
{
    const int rc = sqlite3_step(stmt);
    // The wait is ended after every step, whatever its outcome, so the indicator goes off once the
    // lock is got.
    if (m_busy.waiting)
        endBusyWait();
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    if (isBusyCode(rc))
        throw DbError(busyMessage(), sql, true);
    const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
    throw DbError(msg, sql);
}

QVariant DataStore::columnValue(sqlite3_stmt *st, int i)
{
    // SQLite's storage classes map to qlonglong, double, QString and QByteArray; Null becomes an
    // invalid QVariant.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(st, i);
        return QVariant(QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(st, i)));
    }
    default: return QVariant();
    }
}

int DataStore::exec(const QString &sql, const SqlParams &params)
{
    // On the server the result is the number of rows the last statement changed, as
    // sqlite3_changes gives below.
    if (m_pg)
        return serverRun(sql, params), m_pg->changedRows();
    sqlite3_stmt *st = prepare(sql, params);
    // The statement is finalized on every path, including a step that throws.
    try {
        while (step(st, sql)) {
        }
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    sqlite3_finalize(st);
    return sqlite3_changes(m_db);
}

void DataStore::execScript(const QStringList &statements)
{
    for (const QString &s : statements)
        exec(s);
}

QVariant DataStore::scalar(const QString &sql, const SqlParams &params)
{
    QVariant out;
    bool first = true;
    // Every row is still read through, but only the first row's first column is kept; an empty
    // result gives an invalid QVariant.
    forEachRow(sql, params, [&](const RowView &row) {
        if (first)
            out = row.value(0);
        first = false;
    });
    return out;
}

SqlRows DataStore::select(const QString &sql, const SqlParams &params)
{
    SqlRows r;
    if (m_pg) {
        forEachRow(
            sql, params,
            [&](const RowView &row) {
                // r.columns is already filled here, since serverRows fills the names before the
                // first row.
                std::vector<QVariant> values(size_t(r.columns.size()));
                for (int i = 0; i < r.columns.size(); ++i)
                    values[size_t(i)] = row.value(i);
                r.rows.push_back(std::move(values));
            },
            &r.columns);
        return r;
    }
    sqlite3_stmt *st = prepare(sql, params);
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i)
        r.columns << QString::fromUtf8(sqlite3_column_name(st, i));
    try {
        while (step(st, sql)) {
            std::vector<QVariant> row(static_cast<size_t>(n), QVariant());
            for (int i = 0; i < n; ++i)
                row[size_t(i)] = columnValue(st, i);
            r.rows.push_back(std::move(row));
        }
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    sqlite3_finalize(st);
    return r;
}

void DataStore::setBusyWait(int milliseconds)
{
    m_busy.limitMs = milliseconds;
    // The SQLite limit is read by onBusy on each wait; on the server it becomes lock_timeout, kept
    // at least 1 ms, since 0 there turns the limit off.
    if (m_pg)
        exec(QStringLiteral("SET lock_timeout = %1").arg(qMax(1, milliseconds)));
}

QString DataStore::busyMessage()
{
    return QStringLiteral("数据库正忙：另一台电脑正在保存数据，本次操作没有保存任何数据。\r"
                          "请稍后再试一次。");
}

void DataStore::setBusyIndicator(std::function<void(bool waiting)> indicator)
{
    g_busyIndicator = std::move(indicator);
}

int DataStore::onBusy(void *p, int count)
{
    auto *wait = static_cast<BusyWait *>(p);
    // SQLite calls this with count 0 on the first retry of each wait, so the clock starts again
    // for every new wait.
    if (count == 0) {
        wait->startedMs = nowMs();
        if (!wait->waiting) {
            wait->waiting = true;
            if (g_busyIndicator)
                g_busyIndicator(true);
        }
    }
    // Returning 0 gives up and makes the statement fail busy; with a limit of 1000 ms the wait
    // stops at the first call after a second.
    if (nowMs() - wait->startedMs >= wait->limitMs)
        return 0;
    // Sleeps grow 2, 4, ... 20 ms over the first ten calls, then 25 ms each, so a short lock is
    // got quickly without spinning.
    sqlite3_sleep(count < 10 ? 2 * (count + 1) : 25);
    return 1;
}

void DataStore::endBusyWait()
{
    m_busy.waiting = false;
    if (g_busyIndicator)
        g_busyIndicator(false);
}

qint64 DataStore::lastInsertId() const
{
    return m_pg ? m_lastId : sqlite3_last_insert_rowid(m_db);
}

sqlite3 *DataStore::openReader() const
{
    const QByteArray file = QFile::encodeName(path());
    sqlite3 *db = nullptr;
    // Each reader is read-only and opened without the library's mutex; the store uses each from
    // one thread at a time.
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        throw DbError(why.isEmpty() ? QStringLiteral("无法打开数据库") : why, path());
    }
    // Readers use the library's own busy timeout with the same limit, not onBusy, so their waits
    // do not drive the indicator.
    sqlite3_busy_timeout(db, m_busy.limitMs);
    // One pass over an index reads each page once: a small page cache serves it.
    sqlite3_exec(db, "PRAGMA cache_size=-8192", nullptr, nullptr, nullptr);
    // The own functions and the collation are attached, so a statement reads the same on a reader
    // as on the main connection.
    sqlfunctions::opened(db);
    collation::registerOn(db);
    return db;
}

void DataStore::forEachRowTogether(const QStringList &sqls, const SqlParams &params,
                                   const std::function<void(int, const RowView &)> &f,
                                   QList<QStringList> *columns)
{
    const int n = int(sqls.size());
    if (columns) {
        columns->clear();
        for (int i = 0; i < n; ++i)
            columns->append(QStringList());
    }
    // A server store, a single statement or an open transaction runs the statements one after
    // another on the main connection; readers on other connections would not see the transaction's
    // uncommitted rows.
    if (m_pg || n < 2 || inTransaction()) {
        for (int i = 0; i < n; ++i)
            forEachRow(
                sqls[i], params, [&](const RowView &row) { f(i, row); },
                columns ? &(*columns)[i] : nullptr);
        return;
    }
    // Readers are opened only as needed and kept for later calls: three statements need two.
    while (int(m_readers.size()) < n - 1)
        m_readers.push_back(openReader());
    std::vector<sqlite3_stmt *> statements(static_cast<size_t>(n), nullptr);
    auto finalizeAll = [&statements] {
        for (sqlite3_stmt *st : statements)
            sqlite3_finalize(st);
    };
    // Every statement is prepared before any thread starts, so a failing text throws with nothing
    // running.
    try {
        for (int i = 0; i < n; ++i) {
            statements[size_t(i)] = prepareOn(i == 0 ? m_db : m_readers[size_t(i - 1)], sqls[i], params);
            if (columns)
                (*columns)[i] = columnNames(statements[size_t(i)]);
        }
    } catch (...) {
        finalizeAll();
        throw;
    }
    std::vector<std::exception_ptr> errors(static_cast<size_t>(n));
    // f is called from several threads at once, each with its own statement index, so it must
    // tolerate concurrent calls.
    auto run = [&](int i) {
        try {
            sqlite3_stmt *st = statements[size_t(i)];
            if (i == 0) {
                while (step(st, sqls[i]))
                    f(i, RowView(st));
                return;
            }
            // Readers step with sqlite3_step directly: step() reads m_db and the busy state of the
            // main connection, which another thread must not touch.
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                f(i, RowView(st));
            if (rc != SQLITE_DONE)
                throw DbError(isBusyCode(rc) ? busyMessage()
                                             : QString::fromUtf8(sqlite3_errmsg(m_readers[size_t(i - 1)])),
                              sqls[i], isBusyCode(rc));
        } catch (...) {
            errors[size_t(i)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < n; ++i)
        threads.emplace_back(run, i);
    // The first statement runs on the calling thread on the main connection while the others run
    // on their own threads.
    run(0);
    for (std::thread &t : threads)
        t.join();
    // Statements are finalized only after all threads have joined, and the first error by
    // statement index is rethrown once all have finished.
    finalizeAll();
    // The readers wait for the next list without holding its pages.
    for (sqlite3 *reader : m_readers)
        sqlite3_db_release_memory(reader);
    for (const std::exception_ptr &e : errors)
        if (e)
            std::rethrow_exception(e);
}

bool DataStore::inTransaction() const
{
    // SQLite is in a transaction when autocommit is off.
    return m_pg ? m_pg->inTransaction() : sqlite3_get_autocommit(m_db) == 0;
}

Transaction::Transaction(DataStore &store, bool immediate) : m_store(store)
{
    // The counter gives every nested level a fresh savepoint name.
    static int counter = 0;
    m_nested = store.inTransaction();
    // Inside an open transaction this becomes a savepoint, so an inner Transaction can be undone
    // without ending the outer one.
    if (m_nested) {
        m_name = QStringLiteral("sp%1").arg(++counter);
        store.exec(store.dialect().savepoint(m_name));
    } else {
        try {
            store.exec(store.dialect().begin(immediate));
        } catch (...) {
            // On the server the transaction may have begun before its lock timed out.
            if (store.inTransaction())
                store.exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    }
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        // Rolling back to a savepoint keeps it open; the release then drops it, leaving the outer
        // transaction as before the inner one began.
        if (m_nested) {
            m_store.exec(m_store.dialect().rollbackTo(m_name));
            m_store.exec(m_store.dialect().release(m_name));
        } else if (m_store.inTransaction()) {
            m_store.exec(QStringLiteral("ROLLBACK"));
        }
    } catch (...) {
        // A failed rollback leaves the engine's own automatic rollback.
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    // m_done is set only after the statement succeeds, so a failed commit still rolls back in the
    // destructor.
    m_store.exec(m_nested ? m_store.dialect().release(m_name) : QStringLiteral("COMMIT"));
    m_done = true;
}

} // namespace zentavo
