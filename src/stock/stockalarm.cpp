/*
 * Maps each of the two alarm lists to its statement over the product table sp, its title and its
 * limit column names, and reopens a DataSet on the chosen list with no parameters. Each method
 * tests only for List::Below, so every other value is treated as Above.
 */
#include "stock/stockalarm.h"

#include "data/dataset.h"

namespace zentavo {

QString StockAlarm::sql(List list) {
    return list == List::Below
               ? QStringLiteral("select * from sp\nwhere 库存<库存下限 order by 类别")
               : QStringLiteral("select * from sp\nwhere 库存>库存上限 order by 类别");
}

QString StockAlarm::name(List list) {
    return list == List::Below ? QStringLiteral("低于库存下限产品")
                               : QStringLiteral("高于库存上限产品");
}

QString StockAlarm::shownLimit(List list) {
    return list == List::Below ? QStringLiteral("库存下限") : QStringLiteral("库存上限");
}

QString StockAlarm::hiddenLimit(List list) {
    // The hidden limit is the other list's shown limit; for example, Below hides 库存上限.
    return shownLimit(list == List::Below ? List::Above : List::Below);
}

void StockAlarm::open(DataSet &products, List list) {
    products.close();
    products.setSql(sql(list));
    products.setParams({});
    products.open();
}

} // namespace zentavo
