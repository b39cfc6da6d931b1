#pragma once
// Shared helpers for the tests: a temporary data folder per test and fixture paths.

#include "buildpaths.h"
#include "data/datastore.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zentavo::test {

inline QString fixture(const QString &name)
{
    return QStringLiteral(ZENTAVO_FIXTURES "/") + name;
}

// True in the test programs' second run, against a database server.
bool serverEngine();
// The test server's maintenance connection URI ($ZENTAVO_TEST_SERVER).
QString testServer();
ConnectionSettings maintenanceConnection();
// Creates a new database on the test server and points the data folder at it (its
// connection settings file); returns the database's name.
QString useNewServerDatabase(const QString &folder);

// Makes the database refuse a change, on either engine: a trigger `name` firing at `timing`
// ("before insert on detail", "before update of 库存 on sp") that fails the statement with
// `message` when `condition` (over old and new) holds, always when it is empty.
void refuseChange(DataStore &store, const QString &name, const QString &timing,
                  const QString &message, const QString &condition = QString());
void dropRefusal(DataStore &store, const QString &name, const QString &table);
// Whether the database has an index of that name, on either engine.
bool hasIndex(DataStore &store, const QString &name);

// A fresh data folder with a new database; the folder goes away with the object. In the
// server run the database is a new one on the test server, dropped at the end.
class TempStore {
public:
    TempStore();
    ~TempStore();
    DataStore &store() { return *m_store; }
    DataStore *operator->() { return m_store.get(); }
    QString folder() const { return m_dir.path(); }
    // Closes and opens the database again, as a restart of the program would.
    void reopen();

private:
    QTemporaryDir m_dir;
    QString m_serverDatabase;
    std::unique_ptr<DataStore> m_store;
};

} // namespace zentavo::test
