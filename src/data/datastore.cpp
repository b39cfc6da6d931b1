#include "buildpaths.h"
#include "data/datastore.h"

#include "data/collation.h"
#include "data/opencheck.h"
#include "data/schema.h"
#include "data/sqldialect.h"
#include "data/sqlfunction.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QStandardPaths>
#include <QUuid>
#include <chrono>
#include <sqlite3.h>

namespace zentavo {

namespace {

DataStore *g_main = nullptr;
std::function<void(bool)> g_busyIndicator;

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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
    const std::string_view text = call.text(0);
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size())).left(10);
    const QDate d = QDate::fromString(s, Qt::ISODate);
    if (!d.isValid()) {
        call.setNull();
        return;
    }
    call.setResult(qint64(d.month()));
}

// Str(n): a number as text, with one leading blank when it is not negative.
void fnStr(SqlFunctionCall &call)
{
    if (call.isNull(0)) {
        call.setNull();
    } else if (call.isInteger(0)) {
        const qint64 n = call.integer(0);
        call.setResult((n >= 0 ? QStringLiteral(" ") : QString()) + QString::number(n));
    } else {
        const double d = call.number(0);
        call.setResult((d >= 0 ? QStringLiteral(" ") : QString()) + QString::number(d, 'g', 15));
    }
}

void addOwnFunctions()
{
    static const bool once = [] {
        sqlfunctions::add({"Date", 0, false, fnDate});
        sqlfunctions::add({"Month", 1, true, fnMonth});
        sqlfunctions::add({"Str", 1, true, fnStr});
        return true;
    }();
    Q_UNUSED(once);
}

bool isParamChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 127; }

} // namespace

qint64 RowView::integer(int i) const { return sqlite3_column_int64(m_stmt, i); }

QVariant RowView::value(int i) const { return DataStore::columnValue(m_stmt, i); }

QString RowView::text(int i) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)) : QString();
}

int SqlRows::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant SqlRows::value(size_t row, const QString &column) const
{
    const int c = columnIndex(column);
    if (c < 0 || row >= rows.size())
        return {};
    return rows[row][size_t(c)];
}

DataStore::DataStore(const QString &folder) : m_folder(folder)
{
    QDir().mkpath(folder);
    opencheck::checkFile(path());
    m_connectionName = QStringLiteral("zentavo-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(path());
        if (!db.open()) {
            const QString msg = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            throw DbError(msg.isEmpty() ? QStringLiteral("无法打开数据库") : msg, path());
        }
        QVariant v = db.driver()->handle();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 **>(v.data());
    }
    if (!m_db) {
        QSqlDatabase::removeDatabase(m_connectionName);
        throw DbError(QStringLiteral("数据库驱动不可用"), path());
    }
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
    sqlfunctions::closed(m_db);
    m_db = nullptr;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString DataStore::path() const { return QDir(m_folder).filePath(databaseFileName()); }

DataStore *DataStore::main() { return g_main; }
void DataStore::setMain(DataStore *store) { g_main = store; }

QString DataStore::dataFolder()
{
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
        from = QFileInfo::exists(beside)      ? beside
               : QFileInfo::exists(installed) ? QDir::cleanPath(installed)
                                              : QStringLiteral(ZENTAVO_SOURCE_DIR "/templates");
    }
    QDir src(from);
    QDir().mkpath(folder);
    const QStringList kinds = {QStringLiteral("*.fr3"), QStringLiteral("*.prt")};
    for (const QFileInfo &fi : src.entryInfoList(kinds, QDir::Files)) {
        const QString target = QDir(folder).filePath(fi.fileName());
        if (!QFileInfo::exists(target))
            QFile::copy(fi.absoluteFilePath(), target);
    }
}

void DataStore::configure()
{
    for (const QString &setting : SqlDialect::current().connectionSettings())
        exec(setting);
    addOwnFunctions();
    sqlfunctions::opened(m_db);
    collation::registerOn(m_db);
}

int DataStore::schemaVersion()
{
    return scalar(SqlDialect::current().schemaVersionQuery()).toInt();
}

void DataStore::migrate()
{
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
        if (c == QLatin1Char('\\') || c == QLatin1Char('_'))
            s += QLatin1Char('\\');
        s += c;
    }
    return QLatin1Char('%') + s + QLatin1Char('%');
}

sqlite3_stmt *DataStore::prepare(const QString &sql, const SqlParams &params)
{
    auto it = m_parsed.find(sql);
    if (it == m_parsed.end()) {
        // Named parameters become positional ones; quoted texts and names are left alone.
        Prepared p;
        QString out;
        out.reserve(sql.size());
        const int n = int(sql.size());
        for (int i = 0; i < n; ++i) {
            const QChar c = sql[i];
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
                const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
                int j = i + 1;
                while (j < n && sql[j] != close)
                    ++j;
                out += QStringView(sql).mid(i, qMin(j, n - 1) - i + 1);
                i = j;
                continue;
            }
            if (c == QLatin1Char(':') && i + 1 < n && isParamChar(sql[i + 1]) &&
                !(i > 0 && sql[i - 1] == QLatin1Char(':'))) {
                int j = i + 1;
                while (j < n && isParamChar(sql[j]))
                    ++j;
                p.names << sql.mid(i + 1, j - i - 1);
                out += QLatin1Char('?');
                i = j - 1;
                continue;
            }
            out += c;
        }
        p.sql = out.toUtf8();
        if (m_parsed.size() > 512)
            m_parsed.clear(); // texts with values written in must not grow the cache forever
        it = m_parsed.insert(sql, p);
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, it->sql.constData(), int(it->sql.size()), &st, nullptr) != SQLITE_OK)
        fail(sql);
    for (int i = 0; i < it->names.size(); ++i) {
        const QString &name = it->names[i];
        auto pv = params.constFind(name);
        if (pv == params.constEnd()) {
            // Parameter names are matched ignoring letter case, like column names.
            for (auto k = params.constBegin(); k != params.constEnd(); ++k)
                if (k.key().compare(name, Qt::CaseInsensitive) == 0) {
                    pv = k;
                    break;
                }
        }
        const QVariant v = pv == params.constEnd() ? QVariant() : *pv;
        int rc = SQLITE_OK;
        const int pos = i + 1;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(st, pos);
        } else {
            switch (v.typeId()) {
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
    if (m_busy.waiting)
        endBusyWait();
    if (isBusyCode(sqlite3_extended_errcode(m_db)))
        throw DbError(busyMessage(), sql, true);
    throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), sql);
}

bool DataStore::step(sqlite3_stmt *stmt, const QString &sql)
{
    const int rc = sqlite3_step(stmt);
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
    sqlite3_stmt *st = prepare(sql, params);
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
    forEach(sql, params, [&](sqlite3_stmt *st) {
        if (first)
            out = columnValue(st, 0);
        first = false;
    });
    return out;
}

SqlRows DataStore::select(const QString &sql, const SqlParams &params)
{
    SqlRows r;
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
    if (count == 0) {
        wait->startedMs = nowMs();
        if (!wait->waiting) {
            wait->waiting = true;
            if (g_busyIndicator)
                g_busyIndicator(true);
        }
    }
    if (nowMs() - wait->startedMs >= wait->limitMs)
        return 0;
    sqlite3_sleep(count < 10 ? 2 * (count + 1) : 25);
    return 1;
}

void DataStore::endBusyWait()
{
    m_busy.waiting = false;
    if (g_busyIndicator)
        g_busyIndicator(false);
}

qint64 DataStore::lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

bool DataStore::inTransaction() const { return sqlite3_get_autocommit(m_db) == 0; }

Transaction::Transaction(DataStore &store, bool immediate) : m_store(store)
{
    static int counter = 0;
    m_nested = store.inTransaction();
    if (m_nested) {
        m_name = QStringLiteral("sp%1").arg(++counter);
        store.exec(SqlDialect::current().savepoint(m_name));
    } else {
        store.exec(SqlDialect::current().begin(immediate));
    }
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        if (m_nested) {
            m_store.exec(SqlDialect::current().rollbackTo(m_name));
            m_store.exec(SqlDialect::current().release(m_name));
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
    m_store.exec(m_nested ? SqlDialect::current().release(m_name) : QStringLiteral("COMMIT"));
    m_done = true;
}

} // namespace zentavo
