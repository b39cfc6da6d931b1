#pragma once
// Shared helpers for the tests: a temporary data folder per test and fixture paths.

#include <QString>
#include <QTemporaryDir>

namespace zentavo::test {

inline QString fixture(const QString &name)
{
    return QStringLiteral(ZENTAVO_FIXTURES "/") + name;
}

} // namespace zentavo::test
