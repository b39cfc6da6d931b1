#pragma once
// The one database connection: statements with named parameters, row reads, transactions,
// the SQL functions of the dialect, and the schema of a new or older database.

#include "data/connectionuri.h"
#include "data/dberror.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zentavo {

class PgConnection;
class ServerNotices;
class SqlDialect;
struct PgRowSource;

// Named parameters: name (without the colon) -> value.
using SqlParams = QVariantMap;

// A read result: column names and rows of raw values (Null is an invalid QVariant).
struct SqlRows {
    QStringList columns;
    std::vector<std::vector<QVariant>> rows;
    int columnIndex(const QString &name) const;
    QVariant value(size_t row, const QString &column) const;
};

// The current row of a statement that forEachRow steps through, read by column position.
class RowView {
public:
    explicit RowView(sqlite3_stmt *stmt) : m_stmt(stmt) {}
    RowView(const PgRowSource *rows, int row) : m_pg(rows), m_row(row) {}
    qint64 integer(int i) const;
    double number(int i) const;
    QVariant value(int i) const; // Null is an invalid QVariant
    QString text(int i) const;
    bool isNull(int i) const;
    // A text value's UTF-8 bytes, valid while the row is current; false for other values.
    bool isText(int i) const;
    std::string_view utf8(int i) const;

private:
    sqlite3_stmt *m_stmt = nullptr;
    const PgRowSource *m_pg = nullptr;
    int m_row = 0;
};

class DataStore {
public:
    // Opens (creating when absent) folder/trfp.db, brings the schema to the current version and
    // seeds a new database. Throws DbError when the file cannot be opened, or is refused before
    // anything in it is changed: an empty file, a read-only one, another program's database.
    // The folder's connection settings choose the engine: the file (the default) or a
    // database server, which is connected to and brought to the current schema likewise
    // (a failed connection throws DbError naming the server and the reason).
    explicit DataStore(const QString &folder);
    // The same with the connection given rather than read from the folder's settings.
    DataStore(const QString &folder, const ConnectionSettings &connection);
    ~DataStore();
    DataStore(const DataStore &) = delete;
    DataStore &operator=(const DataStore &) = delete;

    static QString databaseFileName() { return QStringLiteral("trfp.db"); }
    // The data folder's connection settings file (readable by its owner only: it may hold a
    // password).
    static QString connectionFileName() { return QStringLiteral("database.conf"); }
    // The connection a data folder's store uses: $ZENTAVO_DATABASE (a server URI) when set,
    // else the folder's connection settings file, else the local file. Throws DbError when
    // either text cannot be read as settings.
    static ConnectionSettings connectionFor(const QString &folder);
    // The folder's connection settings file alone (the local file when there is none).
    static ConnectionSettings savedConnection(const QString &folder);
    // Connects to a server and disconnects; throws DbError naming the server and the reason.
    static void checkServerConnection(const ConnectionSettings &settings);
    // Writes the folder's connection settings file (mode 0600); throws DbError on failure.
    static void saveConnection(const QString &folder, const ConnectionSettings &settings);
    // Creates an empty database on a server (through a connection to `maintenance`), and
    // drops one; for the tools that set up servers and for the tests.
    static void createServerDatabase(const ConnectionSettings &maintenance, const QString &name);
    static void dropServerDatabase(const ConnectionSettings &maintenance, const QString &name);

    // The data folder: $ZENTAVO_DATA_DIR; else the program's folder when writable and holding the
    // database (portable install); else the per-user data folder. Created when missing.
    static QString dataFolder();
    // Copies the default templates into folder, never replacing a file that is there.
    static void installTemplates(const QString &folder, const QString &fromDir = QString());

    // The process's main store (the main window's connection); null before it is opened.
    static DataStore *main();
    static void setMain(DataStore *store);

    QString folder() const { return m_folder; }
    // The database file, or the server's host:port/database.
    QString path() const;
    bool isServer() const { return m_pg != nullptr; }
    const ConnectionSettings &connection() const { return m_connection; }
    const SqlDialect &dialect() const;

    // Runs a statement without result; returns the number of changed rows.
    int exec(const QString &sql, const SqlParams &params = {});
    // Runs each statement of a script (no parameters).
    void execScript(const QStringList &statements);
    // First column of the first row, or Null.
    QVariant scalar(const QString &sql, const SqlParams &params = {});
    SqlRows select(const QString &sql, const SqlParams &params = {});
    // Calls f(stmt) for each result row; for readers that need speed over convenience.
    template <typename F> void forEach(const QString &sql, const SqlParams &params, F &&f);
    // Calls f(const RowView &) for each result row: the same speed without the engine's calls.
    // The result's column names go to *columns when given (also when there are no rows).
    template <typename F>
    void forEachRow(const QString &sql, const SqlParams &params, F &&f, QStringList *columns = nullptr)
    {
        if (m_pg) {
            serverRows(sql, params, std::function<void(const RowView &)>(std::ref(f)), columns);
            return;
        }
        sqlite3_stmt *st = prepare(sql, params);
        if (columns)
            *columns = columnNames(st);
        try {
            while (step(st, sql))
                f(RowView(st));
        } catch (...) {
            finalize(st);
            throw;
        }
        finalize(st);
    }

    // Runs the statements at once, each on a connection of its own, and calls f(i, row) for the
    // rows of statement i: statement 0 on this connection in this thread, each other one on a
    // reading connection of the file (opened once, then kept) in a thread of its own, so f must
    // only touch what belongs to statement i. Rows of one statement come in their order. On a
    // server, or inside a transaction (whose changes only this connection sees), they run one
    // after the other here. columns, when given, receives each statement's column names.
    void forEachRowTogether(const QStringList &sqls, const SqlParams &params,
                            const std::function<void(int, const RowView &)> &f,
                            QList<QStringList> *columns = nullptr);

    // Notices between workstations on a server: listen() asks for a channel's notices,
    // notices() passes them on as a signal (null on the file), notify() sends one with the
    // current transaction, delivered when it commits (both do nothing on the file).
    void listen(const QString &channel);
    ServerNotices *notices() const { return m_notices.get(); }
    void notify(const QString &channel, const QString &payload);

    // Told of each statement run on a server, as the caller wrote it and with its parameters,
    // once it ran (the benchmark replays them on a connection of its own); none when unset.
    using StatementObserver = std::function<void(const QString &sql, const SqlParams &params)>;
    void setStatementObserver(StatementObserver observer) { m_observer = std::move(observer); }

    qint64 lastInsertId() const;
    bool inTransaction() const;
    sqlite3 *handle() const { return m_db; }

    // Reads column i of the current row of stmt as a QVariant (Null invalid).
    static QVariant columnValue(sqlite3_stmt *stmt, int i);

    static QStringList columnNames(sqlite3_stmt *stmt);
    // Prepares sql with its named parameters bound; the caller steps and finalizes (the file's
    // engine only).
    sqlite3_stmt *prepare(const QString &sql, const SqlParams &params);
    // The same on another connection to the file (a reading one of this store).
    sqlite3_stmt *prepareOn(sqlite3 *db, const QString &sql, const SqlParams &params);
    void finalize(sqlite3_stmt *stmt);
    [[noreturn]] void fail(const QString &sql);
    bool step(sqlite3_stmt *stmt, const QString &sql); // true while a row is there

    // "%" + text + "%" where every character of text is literal except "%".
    // Use with "like :p escape '\'".
    static QString likePattern(const QString &text);

    int schemaVersion();

    // Note numbers that several notes share, found at open. Numbers are unique (an index
    // enforces it) once none is shared; a file from before keeps its notes as they are.
    const QStringList &sharedNoteNumbers() const { return m_sharedNumbers; }

    // How long a statement waits while another connection holds the write lock before it
    // fails with a busy DbError (15 s unless set).
    void setBusyWait(int milliseconds);
    // Told when a statement starts and stops waiting for the lock (the program shows a busy
    // cursor meanwhile).
    static void setBusyIndicator(std::function<void(bool waiting)> indicator);
    static QString busyMessage();

private:
    friend class RowWriter;
    void configure();
    void migrate();
    void migrateServer();
    void seed();
    const PgRowSource &serverRun(const QString &sql, const SqlParams &params);
    void serverRows(const QString &sql, const SqlParams &params,
                    const std::function<void(const RowView &)> &f, QStringList *columns);

    QString m_folder;
    ConnectionSettings m_connection;
    std::unique_ptr<PgConnection> m_pg;
    std::unique_ptr<ServerNotices> m_notices;
    StatementObserver m_observer;
    qint64 m_lastId = 0;
    QString m_connectionName;
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3 *> m_readers; // reading connections of forEachRowTogether
    sqlite3 *openReader() const;
    struct Prepared {
        QByteArray sql;
        QStringList names; // parameter names by position
        bool hideRowKey = false;
    };
    QHash<QString, Prepared> m_parsed;
    QStringList m_sharedNumbers;
    struct BusyWait {
        int limitMs = 15000;
        qint64 startedMs = 0;
        bool waiting = false;
    };
    BusyWait m_busy;
    void endBusyWait();
    static int onBusy(void *wait, int count);
};

// Begins a transaction (a savepoint inside an outer one); rolls back on destruction unless
// committed. `immediate` takes the write lock at once, so that a read-then-write sequence is not
// interleaved with another connection's.
class Transaction {
public:
    explicit Transaction(DataStore &store, bool immediate = false);
    ~Transaction();
    void commit();

private:
    DataStore &m_store;
    bool m_nested = false;
    bool m_done = false;
    QString m_name;
};

template <typename F> void DataStore::forEach(const QString &sql, const SqlParams &params, F &&f)
{
    if (m_pg)
        throw DbError(QStringLiteral("服务器数据库不支持这种读取方式"), sql);
    sqlite3_stmt *st = prepare(sql, params);
    try {
        while (step(st, sql))
            f(st);
    } catch (...) {
        finalize(st);
        throw;
    }
    finalize(st);
}

} // namespace zentavo
