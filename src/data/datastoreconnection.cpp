// Which database a data folder's store works on, and the server databases the tools and tests
// create.

#include "data/datastore.h"
#include "data/pgconnection.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace zentavo {

ConnectionSettings DataStore::connectionFor(const QString &folder)
{
    // A set, non-empty ZENTAVO_DATABASE wins over the folder's settings file; unset or empty falls
    // through to savedConnection.
    const QString uri = qEnvironmentVariable("ZENTAVO_DATABASE");
    if (!uri.isEmpty()) {
        const ParsedConnection p = connectionuri::parse(uri);
        // A URI that does not parse throws with the parser's error rather than falling back to the
        // file.
        if (!p.settings)
            throw DbError(QStringLiteral("环境变量 ZENTAVO_DATABASE 无效：") + p.error,
                          QStringLiteral("ZENTAVO_DATABASE"));
        return *p.settings;
    }
    return savedConnection(folder);
}

ConnectionSettings DataStore::savedConnection(const QString &folder)
{
    QFile file(QDir(folder).filePath(connectionFileName()));
    // No settings file gives default settings, which mean the local database file.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取数据库连接设置：") + file.errorString(), file.fileName());
    const ParsedConnection p = connectionuri::parseFile(QString::fromUtf8(file.readAll()));
    if (!p.settings)
        throw DbError(p.error, file.fileName());
    return *p.settings;
}

void DataStore::saveConnection(const QString &folder, const ConnectionSettings &settings)
{
    QDir().mkpath(folder);
    const QString name = QDir(folder).filePath(connectionFileName());
    // QSaveFile writes to a temporary file and replaces the settings file only on commit, so a
    // failed save leaves the old settings in place.
    QSaveFile file(name);
    // Owner only from the first byte on: the file may hold the server password.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw DbError(QStringLiteral("无法保存数据库连接设置：") + file.errorString(), name);
    file.write(connectionuri::fileText(settings).toUtf8());
    if (!file.commit())
        throw DbError(QStringLiteral("无法保存数据库连接设置：") + file.errorString(), name);
}

namespace {

QString quotedName(const QString &name)
{
    // Embedded double quotes are doubled, so a"b becomes "a""b" and the name cannot end the
    // identifier early.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

void DataStore::checkServerConnection(const ConnectionSettings &settings)
{
    // Constructing the connection connects (or throws); leaving the scope disconnects.
    PgConnection c(settings);
}

void DataStore::createServerDatabase(const ConnectionSettings &maintenance, const QString &name)
{
    PgConnection c(maintenance);
    // C collation: the citext columns then fold A-Z only, as the file's NOCASE does.
    c.run(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' "
                         "LC_CTYPE 'C'")
              .arg(quotedName(name))
              .toUtf8(),
          {}, name, false);
}

void DataStore::dropServerDatabase(const ConnectionSettings &maintenance, const QString &name)
{
    PgConnection c(maintenance);
    // IF EXISTS makes a missing database no error, and FORCE ends other sessions still connected
    // to it so the drop is not refused.
    c.run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quotedName(name)).toUtf8(), {},
          name, false);
}

} // namespace zentavo
