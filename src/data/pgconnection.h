#pragma once
// A connection to a PostgreSQL server: statements with positional parameters, results read in
// place, and the server's transaction state. Only the data layer uses it (through DataStore).

#include "data/connectionuri.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace zentavo {

class DbError;

// A statement's result held as the server sent it; values are converted when read.
struct PgRowSource {
    pg_result *result = nullptr;
    std::vector<unsigned> types;  // the type of each column
    std::vector<int> shown;       // the columns the caller sees, by position
    int rows = 0;

    bool isNull(int row, int col) const;
    bool isText(int row, int col) const;
    std::string_view bytes(int row, int col) const;
    QVariant value(int row, int col) const;
    qint64 integer(int row, int col) const;
    double number(int row, int col) const;
    QString columnName(int col) const;
};

// A parameter as sent: text (or raw bytes for a picture), and the type it is declared as
// (0 leaves the type to the statement).
struct PgParam {
    std::optional<QByteArray> value; // nullopt: Null
    unsigned type = 0;
    bool binary = false;
};

class PgConnection {
public:
    // Connects; throws DbError naming the server and the reason when it cannot.
    explicit PgConnection(const ConnectionSettings &settings);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Runs a statement; throws DbError with the server's message (busy when it was a lock
    // timeout or a serialization failure). The result lives until the next run.
    const PgRowSource &run(const QByteArray &sql, const std::vector<PgParam> &params,
                           const QString &shownSql, bool hideRowKey);
    int changedRows() const { return m_changed; }
    // COPY ... FROM STDIN in the text format: the statement, then the rows in pieces of any
    // size, then the end, which throws DbError with the server's message when a row was
    // refused (nothing of the copy is kept then). An abort gives the copy up quietly.
    void copyBegin(const QByteArray &sql, const QString &shownSql);
    void copyData(const QByteArray &rows, const QString &shownSql);
    void copyEnd(const QString &shownSql);
    void copyAbort();
    bool inTransaction() const;
    // The connection's socket, readable when the server has sent something unasked.
    int socket() const;
    // The notices (channel, payload) other connections sent since the last call.
    std::vector<std::pair<QString, QString>> takeNotices();
    // Runs a statement that sets up the session (a setting, a LISTEN); it is run again on
    // each new connection made after a lost one.
    void setUp(const QByteArray &sql);
    // Counts the connections made again after a lost one (the socket changes with each).
    int generation() const { return m_generation; }
    // The server closed the connection or the network broke; the next statement connects again.
    bool lost() const;
    const ConnectionSettings &settings() const { return m_settings; }

    static PgParam param(const QVariant &v);

private:
    [[noreturn]] void failed(pg_result *r, const QString &shownSql, const QByteArray &sql);
    void reconnect();
    DbError lostError(const QString &why, const QString &shownSql) const;

    pg_conn *m_conn = nullptr;
    ConnectionSettings m_settings;
    PgRowSource m_last;
    int m_changed = 0;
    std::vector<QByteArray> m_setUp; // the session's set-up, repeated on a new connection
    int m_generation = 0;
    bool m_idle = true; // no transaction was open after the last statement
};

} // namespace zentavo
