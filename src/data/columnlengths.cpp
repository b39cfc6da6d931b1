/*
 * Answers how many characters a text column holds. It looks the table and column up in the schema,
 * then in a fixed table of declared lengths built on first use. A text column absent from that
 * table gets 255.
 */
#include "data/columnlengths.h"

#include "data/schema.h"

#include <QHash>

namespace zentavo::schema {

namespace {

constexpr int kTextMaximum = 255;

// "table.column" -> length, for the columns whose length is not the text maximum.
const QHash<QString, int> &lengths() {
    // The lambda runs once; the function-local static keeps its result for the program's life and
    // is initialised only once even when several threads call.
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        // add prefixes each column with its table name and a dot; a later insert for the same key
        // replaces the earlier one.
        const auto add = [&t](const char *table,
                              std::initializer_list<std::pair<const char *, int>> cols) {
            for (const auto &[column, n] : cols)
                t.insert(QString::fromUtf8(table) + QLatin1Char('.') + QString::fromUtf8(column),
                         n);
        };
        // The delivery lists and the note lines share their columns.
        for (const char *lines : {"cust_sp", "shdsp"})
            add(lines, {{"客户名称", 250},
                        {"商品编号", 50},
                        {"名称", 100},
                        {"规格型号", 50},
                        {"类别", 50},
                        {"备注", 200},
                        {"产地", 50},
                        {"单位", 50},
                        {"条码", 50},
                        {"其它1", 50},
                        {"散数单位", 50},
                        {"采购单号", 50}});
        add("shdsp", {{"送货单号", 50}});
        // A note's number fits its lines' column; the customer name is held in 250 characters.
        add("shd", {{"送货单号", 50}, {"客户名称", 250}});
        add("cust", {{"客户名称", 250}});
        add("purm", {{"单据编号", 50}});
        add("purd", {{"单据编号", 50},
                     {"商品编号", 50},
                     {"名称", 50},
                     {"规格型号", 50},
                     {"类别", 50},
                     {"产地", 50},
                     {"单位", 10},
                     {"备注", 100}});
        add("detail", {{"货物应税名称", 250},
                       {"规格型号", 50},
                       {"单位", 20},
                       {"其它1", 50},
                       {"其它2", 50},
                       {"其它3", 50}});
        add("title", {{"密码1", 21}, {"密码2", 21}, {"密码3", 21}, {"密码4", 21}});
        return t;
    }();
    return table;
}

} // namespace

int maxLength(const QString &tableName, const QString &column) {
    const TableDef *t = table(tableName);
    const ColumnDef *c = t ? t->column(column) : nullptr;
    if (!c || c->kind != ColumnKind::Text)
        return 0;
    // The key uses the names held in TableDef and ColumnDef rather than the caller's arguments, in
    // the same table.column form as above. purd.单位 gives 10, shd.客户名称 gives 250, and a text column
    // not listed gives 255.
    return lengths().value(t->name + QLatin1Char('.') + c->name, kTextMaximum);
}

} // namespace zentavo::schema
