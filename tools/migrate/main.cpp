// zentavo-migrate: copies a data folder's database to an empty database on a PostgreSQL
// server, or a server's database into a new database file in a data folder.
//   zentavo-migrate to-server FOLDER postgresql://user@host:port/database
//   zentavo-migrate to-file postgresql://user@host:port/database FOLDER
// The password may stay out of the URI: the server library then reads PGPASSWORD or
// ~/.pgpass. Every key, counter and picture is copied; row counts and the sums of the amount
// columns are compared on both sides before the copy is committed.

#include "data/connectionuri.h"
#include "data/datastore.h"
#include "migrator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

using namespace zentavo;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: zentavo-migrate to-server FOLDER URI\n"
                         "       zentavo-migrate to-file URI FOLDER\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3 || (args[0] != u"to-server" && args[0] != u"to-file"))
        return usage();
    const bool toServer = args[0] == u"to-server";
    const QString folder = QDir(toServer ? args[1] : args[2]).absolutePath();
    const ParsedConnection uri = connectionuri::parse(toServer ? args[2] : args[1]);
    if (!uri.settings) {
        std::fprintf(stderr, "%s\n", qPrintable(uri.error));
        return 2;
    }
    if (toServer && !QFileInfo::exists(QDir(folder).filePath(DataStore::databaseFileName()))) {
        std::fprintf(stderr, "%s: 没有数据库文件\n", qPrintable(QDir(folder).filePath(DataStore::databaseFileName())));
        return 1;
    }
    try {
        DataStore file(folder, ConnectionSettings{});
        DataStore server(folder, *uri.settings);
        DataStore &from = toServer ? file : server;
        DataStore &to = toServer ? server : file;
        const MigrationReport r = migration::copy(from, to);
        for (const QString &line : r.tables)
            std::printf("%s\n", qPrintable(line));
        std::printf("完成：%s -> %s，共 %lld 行，两边的行数和金额合计一致。\n", qPrintable(from.path()),
                    qPrintable(to.path()), r.rows);
        if (toServer)
            std::printf("要让这个数据文件夹使用服务器数据库，请在登录窗口的“数据库连接”中选择服务器数据库。\n");
        return 0;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
