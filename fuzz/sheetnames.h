#pragma once
// The sheets the program imports (a workbook's sheet is named like its file), which are the
// sheets of the seed workbooks.

#include <QStringList>

namespace zentavo::fuzz {

inline const QStringList &sheetNames()
{
    static const QStringList names = {QStringLiteral("产品资料"), QStringLiteral("购货单位"),
                                      QStringLiteral("销货单位"), QStringLiteral("日期")};
    return names;
}

} // namespace zentavo::fuzz
