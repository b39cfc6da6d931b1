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

// A fresh data folder with a new database; the folder goes away with the object.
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
    std::unique_ptr<DataStore> m_store;
};

} // namespace zentavo::test
