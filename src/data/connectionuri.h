#pragma once
// Which database a data folder works on: the local database file (the default) or a database
// on a PostgreSQL server, given as a connection URI (postgresql://user:pw@host:port/db) or as
// the data folder's connection settings file. Reading and writing these texts are pure
// functions: text in, settings out, nothing else touched.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>
#include <optional>

namespace zentavo {

enum class DbEngine { Local, Server };

struct ConnectionSettings {
    DbEngine engine = DbEngine::Local;
    QString host;     // a name, an address, or a folder holding the server's Unix socket
    int port = 0;     // 0: the server's default port
    QString database;
    QString user;
    QString password;
    // Further connection keywords from the URI's query (sslmode=require, options=...).
    QList<QPair<QString, QString>> options;

    bool operator==(const ConnectionSettings &) const = default;
    // host:port/database, for messages; never the password.
    QString describe() const;
    int effectivePort() const { return port > 0 ? port : 5432; }
};

struct ParsedConnection {
    std::optional<ConnectionSettings> settings;
    QString error; // why the text was refused, for the user
};

namespace connectionuri {

// postgresql://[user[:password]@][host][:port][/database][?keyword=value&...]; "postgres://"
// too. Percent-escapes are decoded; [..] holds an IPv6 address; host=/folder in the query
// names a Unix socket folder.
ParsedConnection parse(QStringView uri);
// The URI of settings (percent-escaped where needed); parse(toUri(s)) gives s back.
QString toUri(const ConnectionSettings &settings);

// The connection settings file: one "key=value" a line (engine, host, port, database, user,
// password), "#" starts a comment line; "\\", "\n" and "\r" stand for themselves in values.
ParsedConnection parseFile(QStringView text);
QString fileText(const ConnectionSettings &settings);

} // namespace connectionuri
} // namespace zentavo
