/*
 * Gives each statistics test its own TempStore and three helpers that insert one row apiece: a
 * delivery note into shd, a line into shdsp, and a catalogue entry into sp. The note helper
 * supplies defaults for the plate, salesman and status.
 */
#pragma once
// Notes and lines for the statistics tests, written straight into a fresh database.

#include "testsupport.h"

#include <QVariant>

namespace zentavo::test {

struct StatNotes {
    TempStore t;

    void note(const QString &no, const QString &iso, const QString &customer,
              const QString &plate = "粤A1", const QString &sales = "王五",
              const QString &status = "未打印")
    {
        t->exec("insert into shd(送货单号,日期2,客户名称,送货车牌,业务员,状态) "
                "values(:no,:d,:kh,:cp,:yw,:zt)",
                {{"no", no}, {"d", iso}, {"kh", customer}, {"cp", plate}, {"yw", sales},
                 {"zt", status}});
    }
    void line(const QString &no, int id, const QString &name, double qty, double amount,
              const QString &code = {}, const QVariant &price = {},
              const QVariant &discount = {})
    {
        // An empty code is bound as NULL, so the line's LEFT JOIN to sp finds no product. Price
        // and discount default to NULL too.
        t->exec("insert into shdsp(送货单号,id,名称,商品编号,数量,金额,售价,折扣) "
                "values(:no,:id,:mc,:bh,:sl,:je,:sj,:zk)",
                {{"no", no}, {"id", id}, {"mc", name}, {"bh", code.isEmpty() ? QVariant() : code},
                 {"sl", qty}, {"je", amount}, {"sj", price}, {"zk", discount}});
    }
    void product(const QString &code, const QVariant &cost)
    {
        t->exec("insert into sp(商品编号,名称,进价) values(:bh,:bh,:jj)", {{"bh", code}, {"jj", cost}});
    }
};

} // namespace zentavo::test
