#pragma once
// The stock alarm's two lists: products whose stock is below their lower limit, or above
// their upper limit. The database compares, so an empty stock or limit is never listed and
// a stock equal to its limit is in neither list.

#include <QString>

namespace zentavo {

class DataSet;

class StockAlarm {
public:
    enum class List { Below, Above };

    static QString sql(List list);
    // The list's name, also the export's title.
    static QString name(List list);
    // The limit column the list shows; the other one is hidden.
    static QString shownLimit(List list);
    static QString hiddenLimit(List list);

    // Reopens products with the list's statement.
    static void open(DataSet &products, List list);
};

} // namespace zentavo
