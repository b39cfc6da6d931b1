/*
 * Implements the shared test helpers for both database engines. An environment variable chooses
 * the server engine, and a server run without a test server URI exits with status 77 while the
 * program is still starting up. TempStore first creates a uniquely named database on the test
 * server when in the server run, and saves its connection settings into the temporary folder. It
 * then opens a DataStore on that folder and makes it the main store, and its destructor undoes
 * these steps in reverse order. refuseChange, dropRefusal and hasIndex pick SQLite or PostgreSQL
 * SQL by the store's isServer().
 */
#include "testsupport.h"

#include <QUuid>
#include <cstdio>
#include <cstdlib>

namespace zentavo::test {

namespace {

// The test programs registered a second time for the server engine run with
// ZENTAVO_TEST_ENGINE=postgresql; without a test server (scripts/pgtest.sh) they skip.
const bool g_engineChecked = [] {
    // Runs once, during static initialisation, before any test starts; only the server run with an
    // empty server variable exits.
    if (serverEngine() && testServer().isEmpty()) {
        std::fprintf(stderr, "ZENTAVO_TEST_SERVER is not set (scripts/pgtest.sh starts one): skipped\n");
        std::exit(77);
    }
    return true;
}();

} // namespace

// Exact, case-sensitive match: an unset variable or any other spelling means the file engine.
bool serverEngine() { return qEnvironmentVariable("ZENTAVO_TEST_ENGINE") == u"postgresql"; }

QString testServer() { return qEnvironmentVariable("ZENTAVO_TEST_SERVER"); }

ConnectionSettings maintenanceConnection()
{
    // A URI that does not parse ends the whole program through qFatal, rather than throwing into a
    // test.
    const ParsedConnection p = connectionuri::parse(testServer());
    if (!p.settings)
        qFatal("ZENTAVO_TEST_SERVER: %s", qPrintable(p.error));
    return *p.settings;
}

QString useNewServerDatabase(const QString &folder)
{
    // Id128 gives 32 hex digits without braces or dashes; the first 20 follow "zt_", making a
    // 23-character name.
    const QString name =
        QStringLiteral("zt_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
    ConnectionSettings s = maintenanceConnection();
    DataStore::createServerDatabase(s, name);
    // The database is created through the maintenance connection; only the saved copy is switched
    // to the new name, so the folder's store opens the new database.
    s.database = name;
    DataStore::saveConnection(folder, s);
    return name;
}

void refuseChange(DataStore &store, const QString &name, const QString &timing,
                  const QString &message, const QString &condition)
{
    if (!store.isServer()) {
        // With an empty condition the WHEN clause is left out and the trigger always aborts, e.g.
        // "CREATE TRIGGER refuse before insert on purm  BEGIN SELECT RAISE(ABORT,'full'); END".
        store.exec(QStringLiteral("CREATE TRIGGER %1 %2 %3 BEGIN SELECT RAISE(ABORT,'%4'); END")
                       .arg(name, timing,
                            condition.isEmpty() ? QString() : QStringLiteral("WHEN ") + condition,
                            message));
        return;
    }
    // PostgreSQL needs a separate trigger function, name_fn; an empty condition becomes "true".
    // Returning OLD for DELETE and NEW otherwise lets rows that pass go through unchanged, and FOR
    // EACH ROW follows timing, so timing must end with the table.
    store.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1_fn() RETURNS trigger LANGUAGE plpgsql AS $f$ "
                              "BEGIN IF %3 THEN RAISE EXCEPTION '%4'; END IF; "
                              "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $f$; "
                              "CREATE TRIGGER %1 %2 FOR EACH ROW EXECUTE FUNCTION %1_fn()")
                   .arg(name, timing,
                        condition.isEmpty() ? QStringLiteral("true") : QLatin1Char('(') + condition + QLatin1Char(')'),
                        message));
}

void dropRefusal(DataStore &store, const QString &name, const QString &table)
{
    // PostgreSQL triggers belong to a table, so its DROP needs ON table; SQLite ignores table. The
    // name_fn function stays, and a later refuseChange with the same name replaces it.
    store.exec(store.isServer() ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table)
                                : QStringLiteral("DROP TRIGGER %1").arg(name));
}

bool hasIndex(DataStore &store, const QString &name)
{
    const QString sql = store.isServer()
                            ? QStringLiteral("select count(*) from pg_indexes where indexname=:n")
                            : QStringLiteral("select count(*) from sqlite_master where type='index' and name=:n");
    return store.scalar(sql, {{QStringLiteral("n"), name}}).toInt() > 0;
}

TempStore::TempStore()
{
    (void)g_engineChecked;
    if (serverEngine())
        m_serverDatabase = useNewServerDatabase(m_dir.path());
    // Opened only after the settings file exists, so in the server run the store connects to the
    // new database.
    m_store = std::make_unique<DataStore>(m_dir.path());
    DataStore::setMain(m_store.get());
}

TempStore::~TempStore()
{
    // Clears the main store only if it still points at this one.
    if (DataStore::main() == m_store.get())
        DataStore::setMain(nullptr);
    // The connection is closed before the drop, since PostgreSQL refuses to drop a database that
    // has open sessions.
    m_store.reset();
    if (!m_serverDatabase.isEmpty()) {
        try {
            DataStore::dropServerDatabase(maintenanceConnection(), m_serverDatabase);
        } catch (const DbError &e) {
            qWarning("%s", e.what());
        }
    }
}

void TempStore::reopen()
{
    // Read before the reset, while the pointer still names the open store.
    const bool wasMain = DataStore::main() == m_store.get();
    // The old store is closed before the new one opens on the same folder.
    m_store.reset();
    m_store = std::make_unique<DataStore>(m_dir.path());
    if (wasMain)
        DataStore::setMain(m_store.get());
}

} // namespace zentavo::test
