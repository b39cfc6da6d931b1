#include "testsupport.h"

namespace zentavo::test {

TempStore::TempStore() : m_store(std::make_unique<DataStore>(m_dir.path()))
{
    DataStore::setMain(m_store.get());
}

TempStore::~TempStore()
{
    if (DataStore::main() == m_store.get())
        DataStore::setMain(nullptr);
}

void TempStore::reopen()
{
    const bool wasMain = DataStore::main() == m_store.get();
    m_store.reset();
    m_store = std::make_unique<DataStore>(m_dir.path());
    if (wasMain)
        DataStore::setMain(m_store.get());
}

} // namespace zentavo::test
