#include "data/schema.h"

#include "data/sqldialect.h"

namespace zentavo {

const ColumnDef *TableDef::column(const QString &n) const
{
    for (const auto &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString TableDef::autoKey() const
{
    for (const auto &c : columns)
        if (c.kind == ColumnKind::AutoNumber)
            return c.name;
    return {};
}

namespace {
QString valueParam(int i) { return QStringLiteral(":v%1").arg(i); }
} // namespace

QString TableDef::insertSql(const QStringList &columns) const
{
    const SqlDialect &d = SqlDialect::current();
    if (columns.isEmpty())
        return d.insertDefaults(name);
    QStringList names, values;
    for (int i = 0; i < columns.size(); ++i) {
        names << d.quoted(columns[i]);
        values << valueParam(i);
    }
    return QStringLiteral("insert into %1(%2) values(%3)")
        .arg(d.quoted(name), names.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}

QString TableDef::updateSql(const QStringList &columns) const
{
    const SqlDialect &d = SqlDialect::current();
    QStringList sets;
    for (int i = 0; i < columns.size(); ++i)
        sets << d.quoted(columns[i]) + QLatin1Char('=') + valueParam(i);
    return QStringLiteral("update %1 set %2 where %3=:rid")
        .arg(d.quoted(name), sets.join(QStringLiteral(", ")), d.rowKey());
}

QString TableDef::deleteSql() const
{
    const SqlDialect &d = SqlDialect::current();
    return QStringLiteral("delete from %1 where %2=:rid").arg(d.quoted(name), d.rowKey());
}

namespace schema {

namespace {

using K = ColumnKind;

QList<ColumnDef> cols(std::initializer_list<ColumnDef> l) { return QList<ColumnDef>(l); }

QList<ColumnDef> texts(std::initializer_list<const char *> names)
{
    QList<ColumnDef> out;
    for (const char *n : names)
        out.append({QString::fromUtf8(n), K::Text});
    return out;
}

QList<ColumnDef> operator+(QList<ColumnDef> a, const QList<ColumnDef> &b)
{
    a.append(b);
    return a;
}

// The line columns shared by the delivery lists and the note lines, after their key.
QList<ColumnDef> lineColumns()
{
    return cols({{"客户名称", K::Text},
                 {"商品编号", K::Text},
                 {"名称", K::Text},
                 {"规格型号", K::Text},
                 {"类别", K::Text},
                 {"税率", K::Number},
                 {"含税单价", K::Number},
                 {"单位数量", K::Number},
                 {"出片数量", K::Number},
                 {"出片单价", K::Number},
                 {"散数", K::Number},
                 {"数量", K::Number},
                 {"制作单价", K::Number},
                 {"售价", K::Number},
                 {"其它3", K::Number},
                 {"其它2", K::Number},
                 {"税额", K::Currency},
                 {"散数单价", K::Currency},
                 {"金额", K::Number},
                 {"备注", K::Text},
                 {"产地", K::Text},
                 {"单位", K::Text},
                 {"折扣", K::Number},
                 {"条码", K::Text},
                 {"其它1", K::Text},
                 {"散数单位", K::Text},
                 {"采购单号", K::Text}});
}

// Version 2: 销货单位 also holds imported seller units, so the company's own row carries a
// marker (see CompanyProfile); at most one row may have it.
QList<ColumnDef> companyMarker() { return cols({{"本公司", K::YesNo}}); }

QStringList companyMarkerIndex()
{
    return {"CREATE UNIQUE INDEX IF NOT EXISTS ix_company_row ON 销货单位(本公司) "
            "WHERE 本公司=1"};
}

// Marks the row the first version used as the company row: the first in 中文简称 order among
// the rows that hold company data (seller units bring only the four unit columns).
QStringList companyMarkerUpgrade()
{
    return QStringList{"ALTER TABLE 销货单位 ADD COLUMN 本公司 INTEGER",
                       "UPDATE 销货单位 SET 本公司=1 WHERE rowid=(SELECT rowid FROM 销货单位 "
                       "WHERE coalesce(中文名称,'')<>'' OR coalesce(中文简称,'')<>'' "
                       "OR coalesce(月天格式,'')<>'' OR 公司图标 IS NOT NULL "
                       "ORDER BY 中文简称, rowid LIMIT 1)"} +
           companyMarkerIndex();
}

QList<TableDef> buildTables()
{
    QList<TableDef> t;
    t.append({"cust", cols({{"psid", K::AutoNumber}, {"fatherId", K::Long}}) +
                          texts({"客户名称", "客户编号", "送货地址", "联系电话", "送货车牌",
                                 "开单人员", "发货方式", "收款方式", "业务员", "备注"}) +
                          cols({{"预存金额", K::Number}})});
    t.append({"cust_sp", cols({{"id", K::AutoNumber}, {"psid", K::Long}}) + lineColumns()});
    t.append({"shd", cols({{"送货单号", K::Text}, {"日期", K::Text}, {"日期2", K::Date}}) +
                         texts({"客户名称", "客户编号", "送货地址", "联系电话", "送货车牌",
                                "开单人员", "发货方式", "收款方式", "业务员", "备注"}) +
                         cols({{"预存金额", K::Number},
                               {"总金额", K::Number},
                               {"大写金额", K::Text},
                               {"状态", K::Text},
                               {"录入人员", K::Text},
                               {"录入时间", K::DateTime},
                               {"签回人员", K::Text},
                               {"签回时间", K::DateTime},
                               {"采购单号", K::Text}})});
    t.append({"shdsp", cols({{"id", K::Long}, {"送货单号", K::Text}}) + lineColumns()});
    t.append({"sp", cols({{"编号", K::Number}}) +
                        texts({"商品编号", "名称", "规格型号", "出片尺寸"}) +
                        cols({{"出片单价", K::Number},
                              {"加P单价", K::Number},
                              {"出片费", K::Number},
                              {"制作费", K::Number},
                              {"设计费", K::Number},
                              {"类别", K::Text},
                              {"进价", K::Number},
                              {"售价", K::Number},
                              {"含税单价", K::Number},
                              {"单位", K::Text},
                              {"单位数量", K::Number},
                              {"折扣", K::Number},
                              {"库存", K::Number},
                              {"库存下限", K::Number},
                              {"库存上限", K::Number}}) +
                        texts({"产地", "备注", "拼音码", "五笔码"}) +
                        cols({{"商品图标", K::Picture}})});
    t.append({"djno", cols({{"送货单日期", K::Text},
                            {"送货单号", K::Long},
                            {"进仓单日期", K::Text},
                            {"进仓单号", K::Long}})});
    t.append({"usertable",
              texts({"用户", "密码", "职务", "权限"}) + cols({{"提示", K::YesNo}})});
    // 打印机: the print queue a format prints on directly; empty for the default printer.
    t.append({"bbmc", cols({{"编号", K::AutoNumber}, {"报表名称", K::Text}, {"打印机", K::Text}})});
    QList<ColumnDef> setlm;
    for (const char *n : {"商品编号", "名称", "规格型号", "产地", "单位", "数量", "折扣", "售价",
                          "金额", "备注", "类别", "散数", "散数单价", "税率", "含税单价", "税额",
                          "采购单号"})
        setlm.append({QString::fromUtf8(n), K::YesNo});
    t.append({"setlm", setlm});
    t.append({"销货单位", texts({"中文名称", "英文名称", "中文简称", "公司地址", "公司电话",
                                 "公司传真", "公司网址", "公司邮箱", "手机", "经营范围"}) +
                              cols({{"公司图标", K::Picture},
                                    {"默认格式", K::Text},
                                    {"月天格式", K::Text},
                                    {"自定格式", K::Text},
                                    {"是否删除", K::YesNo},
                                    {"是否按客户选择", K::YesNo},
                                    {"是否自动追加", K::YesNo},
                                    {"标准P数", K::Long}}) +
                              texts({"单位名称", "纳税人识别号", "地址电话", "开户行及帐号"}) +
                              companyMarker()});
    // Version 9: the operations log, one row for each change a user makes to notes,
    // purchases, invoices, prices, users, the company profile, the counters, imports and
    // restores, written in the transaction of the change.
    t.append({"操作日志", cols({{"id", K::AutoNumber}, {"时间", K::DateTime}}) +
                              texts({"用户", "工作站", "操作", "表名", "关键字", "内容"})});
    t.append({"购货单位", texts({"单位名称", "纳税人识别号", "地址电话", "开户行及帐号"})});
    t.append({"purm", cols({{"单据编号", K::Text},
                            {"日期", K::Date},
                            {"供应商", K::Text},
                            {"仓库名称", K::Text},
                            {"工号", K::Text},
                            {"状态", K::Text}})});
    t.append({"purd", cols({{"ID", K::AutoNumber}}) +
                          texts({"单据编号", "商品编号", "名称", "规格型号", "类别", "产地",
                                 "单位"}) +
                          cols({{"数量", K::Number},
                                {"进价", K::Currency},
                                {"折扣", K::Number},
                                {"金额", K::Number},
                                {"备注", K::Text}})});
    t.append({"zp", cols({{"编号", K::AutoNumber}}) +
                        texts({"银行名称", "付款行名称", "出票人帐号", "收款人", "用途", "币别"}) +
                        cols({{"金额小写", K::Number}}) +
                        texts({"金额大写", "日期年大", "日期月大", "日期日大", "日期年小",
                               "日期月小", "日期日小", "存根银行", "附加信息1", "附加信息2",
                               "附加信息3", "单位主管", "会计"})});
    t.append({"title", cols({{"cid", K::AutoNumber}, {"发票号码", K::Text}, {"开票日期", K::Date}}) +
                           texts({"购货单位名称", "购货纳税人识别号", "购货单位地址",
                                  "购货单位银行", "销货单位名称", "销货纳税人识别号",
                                  "销货单位地址", "销货单位银行", "收款人", "备注"}) +
                           cols({{"小写金额", K::Number},
                                 {"大写金额", K::Text},
                                 {"是否收款", K::YesNo}}) +
                           texts({"密码1", "密码2", "密码3", "密码4", "密码5"})});
    t.append({"detail", cols({{"id", K::AutoNumber}, {"cid", K::Long}}) +
                            texts({"货物应税名称", "规格型号", "单位"}) +
                            cols({{"数量", K::Number},
                                  {"单价", K::Number},
                                  {"金额", K::Currency},
                                  {"税率", K::Number},
                                  {"税额", K::Currency}}) +
                            texts({"其它1", "其它2", "其它3"}) +
                            cols({{"其它4", K::Number}, {"其它5", K::Number}, {"其它6", K::Number}})});
    // Invoice-module tables whose contents no command reads by name.
    for (const char *n : {"fpdz", "fpset1", "fpset2", "fpset3"})
        t.append({QString::fromUtf8(n), cols({{"id", K::AutoNumber}, {"名称", K::Text},
                                                {"内容", K::Text}})});
    for (const char *n : {"qry1", "qry3"})
        t.append({QString::fromUtf8(n),
                  cols({{"cid", K::Long}, {"hcom", K::Text}, {"tje", K::Number}})});
    return t;
}

QString sqlType(ColumnKind k) { return SqlDialect::current().columnType(k); }

QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Version 3: shd_find, a compact copy of what the records search reads from each note, kept
// in step by triggers in the same statement that changes shd. Its rows lie in 送货单号 order and
// its text holds the searched columns folded to lower case (as like compares them), one field
// each: char(31) before a value, char(30) for an absent one. char(28) stands in for either
// separator inside a value. The triggers use only the engine's own functions, so any tool may
// still write shd.
QString noteFindText(const QString &row)
{
    QStringList fields;
    for (const char *c : {"日期", "送货单号", "客户名称", "状态", "签回人员", "送货车牌",
                          "送货地址", "联系电话", "开单人员", "业务员", "录入人员", "备注",
                          "收款方式"})
        fields << QStringLiteral("coalesce(char(31)||replace(replace(lower(%1.\"%2\"),char(30),"
                                 "char(28)),char(31),char(28)),char(30))")
                      .arg(row, QString::fromUtf8(c));
    return fields.join(QStringLiteral("||"));
}

QString noteFindInsert(const QString &row)
{
    return QStringLiteral("INSERT INTO shd_find(no, id, d, amt, t) SELECT coalesce(%1.送货单号,''), "
                          "%1.%3, %1.日期2, %1.总金额, %2")
        .arg(row, noteFindText(row), SqlDialect::current().rowKey());
}

QStringList noteFindTable()
{
    const SqlDialect &d = SqlDialect::current();
    const QString removed = "DELETE FROM shd_find WHERE no=coalesce(old.送货单号,'') AND id=old." +
                            d.rowKey();
    return {
        "CREATE TABLE IF NOT EXISTS shd_find (no " + d.columnType(ColumnKind::Text) +
            " NOT NULL, id INTEGER NOT NULL, d TEXT, amt REAL, t TEXT, PRIMARY KEY (no, id))" +
            d.withoutRowKey(),
        "CREATE INDEX IF NOT EXISTS ix_shd_find_d ON shd_find(d)",
        d.createTrigger("shd_find_ins", "INSERT", "shd", noteFindInsert("new")),
        d.createTrigger("shd_find_del", "DELETE", "shd", removed),
        d.createTrigger("shd_find_upd", "UPDATE", "shd", removed + "; " + noteFindInsert("new")),
    };
}

QStringList noteFindUpgrade()
{
    return noteFindTable() +
           QStringList{"DELETE FROM shd_find", "INSERT INTO shd_find(no, id, d, amt, t) SELECT coalesce(s.送货单号,''), "
                       "s.rowid, s.日期2, s.总金额, " +
                       noteFindText("s") + " FROM shd s"};
}

// Version 4: the purchase statement reads the notes in supplier, date and number order.
QStringList purchaseStatementIndex()
{
    return {"CREATE INDEX IF NOT EXISTS ix_purm_statement ON purm(供应商, 日期, 单据编号)"};
}

// Version 7: the statistics read every line of the notes in their number order and add up
// quantities, amounts and profits per note, customer, plate or salesperson. These indexes hold
// what those joins read from each line, so the lines' rows themselves are not visited, and
// give the notes in customer and number order.
QStringList statisticsIndexes()
{
    return {"CREATE INDEX IF NOT EXISTS ix_shdsp_sums ON shdsp(送货单号, id, 数量, 金额, 售价, 折扣, "
            "商品编号)",
            "CREATE INDEX IF NOT EXISTS ix_shd_cust_no ON shd(客户名称, 送货单号)"};
}

// Version 8: each note's lines added up (shd_sums: 送货单号, 数量, 金额), kept by the lines'
// triggers, so the summaries add up one row per note instead of every line; the profit list
// reads each product's cost from an index.
QString noteSumsRefresh(const QString &row)
{
    return QStringLiteral("DELETE FROM shd_sums WHERE 送货单号=%1.送货单号; "
                          "INSERT INTO shd_sums(送货单号, 数量, 金额, 行数) SELECT 送货单号, "
                          "sum(数量), sum(金额), count(*) FROM shdsp WHERE 送货单号=%1.送货单号 "
                          "GROUP BY 送货单号")
        .arg(row);
}

QStringList noteSumsTable()
{
    const SqlDialect &d = SqlDialect::current();
    return {
        "CREATE TABLE IF NOT EXISTS shd_sums (送货单号 " + d.columnType(ColumnKind::Text) +
            " NOT NULL PRIMARY KEY, 数量 REAL, 金额 REAL, 行数 INTEGER)" + d.withoutRowKey(),
        d.createTrigger("shd_sums_ins", "INSERT", "shdsp", noteSumsRefresh("new")),
        d.createTrigger("shd_sums_del", "DELETE", "shdsp", noteSumsRefresh("old")),
        d.createTrigger("shd_sums_upd", "UPDATE OF 送货单号, 数量, 金额", "shdsp",
                        noteSumsRefresh("old") + "; " + noteSumsRefresh("new")),
        "CREATE INDEX IF NOT EXISTS ix_sp_cost ON sp(商品编号, 进价)",
    };
}

QStringList noteSumsUpgrade()
{
    return noteSumsTable() + QStringList{"DELETE FROM shd_sums",
                                         "INSERT INTO shd_sums(送货单号, 数量, 金额, 行数) SELECT "
                                         "送货单号, sum(数量), sum(金额), count(*) FROM shdsp "
                                         "WHERE 送货单号 IS NOT NULL GROUP BY 送货单号"};
}

// Version 10, on a database server: the notes' search copy and the lines' sums, which the
// server was built without. The server's copy of a note holds its number and each searched
// column folded by the server's lower() (as its case-insensitive texts compare): `t` the twelve
// columns of the free text, each present one after char(31), Null when none is present (a
// separator inside a value becomes char(28)); c, p, s, g, i, y, k the columns of the other
// boxes (客户名称, 送货车牌, 状态, 签回人员, 开单人员, 业务员, 收款方式) on their own.
const char *const kServerFindColumns = "id, no, d, amt, t, c, p, s, g, i, y, k";

QString serverFindValues(const QString &row)
{
    QStringList free;
    for (const char *c : {"日期", "送货单号", "客户名称", "状态", "签回人员", "送货车牌", "送货地址",
                          "联系电话", "开单人员", "业务员", "录入人员", "备注"})
        free << QStringLiteral("chr(31)||replace(replace(lower(%1.\"%2\"),chr(30),chr(28)),chr(31),"
                               "chr(28))")
                    .arg(row, QString::fromUtf8(c));
    QStringList boxes;
    for (const char *c : {"客户名称", "送货车牌", "状态", "签回人员", "开单人员", "业务员", "收款方式"})
        boxes << QStringLiteral("lower(%1.\"%2\")").arg(row, QString::fromUtf8(c));
    return QStringLiteral("%1.rowid, lower(%1.\"送货单号\"), %1.\"日期2\", %1.\"总金额\", "
                          "nullif(concat(%2),''), %3")
        .arg(row, free.join(QLatin1Char(',')), boxes.join(QLatin1Char(',')));
}

QStringList serverCopiesTable(const SqlDialect &d)
{
    const QString insert = QStringLiteral("INSERT INTO shd_find(%1) SELECT %2")
                               .arg(QLatin1String(kServerFindColumns), serverFindValues("new"));
    const QString removed = QStringLiteral("DELETE FROM shd_find WHERE id=old.rowid");
    const QString number = d.columnType(ColumnKind::Number);
    return {
        "CREATE TABLE IF NOT EXISTS shd_find (id bigint PRIMARY KEY, no text, d text, amt " + number +
            ", t text, c text, p text, s text, g text, i text, y text, k text)",
        "CREATE INDEX IF NOT EXISTS ix_shd_find_no ON shd_find(no, id)",
        "CREATE INDEX IF NOT EXISTS ix_shd_find_d ON shd_find(d)",
        // Every note with a searched column, in the list's order, read from the index alone.
        "CREATE INDEX IF NOT EXISTS ix_shd_find_all ON shd_find(no, id) INCLUDE (amt) "
        "WHERE t IS NOT NULL",
        d.createTrigger("shd_find_ins", "INSERT", "shd", insert),
        d.createTrigger("shd_find_del", "DELETE", "shd", removed),
        d.createTrigger("shd_find_upd", "UPDATE", "shd", removed + "; " + insert),
        "CREATE TABLE IF NOT EXISTS shd_sums (送货单号 " + d.columnType(ColumnKind::Text) +
            " NOT NULL PRIMARY KEY, 数量 " + number + ", 金额 " + number + ", 行数 bigint)",
        d.createTrigger("shd_sums_ins", "INSERT", "shdsp", noteSumsRefresh("new")),
        d.createTrigger("shd_sums_del", "DELETE", "shdsp", noteSumsRefresh("old")),
        d.createTrigger("shd_sums_upd", "UPDATE OF 送货单号, 数量, 金额", "shdsp",
                        noteSumsRefresh("old") + "; " + noteSumsRefresh("new")),
        "CREATE INDEX IF NOT EXISTS ix_sp_cost ON sp(商品编号, 进价)",
    };
}

// The file's indexes end in the row number, so a list ordered by an index's columns and then
// by row numbers (the purchase statement read in pages) comes in the index's order. A server's
// do not: these give it the same order, the lines' sums read from the index alone.
QStringList serverOrderIndexes()
{
    return {"CREATE INDEX IF NOT EXISTS ix_purm_statement_rows ON purm(供应商, 日期, 单据编号, rowid)",
            "CREATE INDEX IF NOT EXISTS ix_purd_no_rows ON purd(单据编号, rowid) INCLUDE (数量, 金额)"};
}

QStringList serverCopiesRefill()
{
    return {"DELETE FROM shd_find",
            QStringLiteral("INSERT INTO shd_find(%1) SELECT %2 FROM shd s")
                .arg(QLatin1String(kServerFindColumns), serverFindValues("s")),
            "DELETE FROM shd_sums",
            "INSERT INTO shd_sums(送货单号, 数量, 金额, 行数) SELECT 送货单号, sum(数量), sum(金额), "
            "count(*) FROM shdsp WHERE 送货单号 IS NOT NULL GROUP BY 送货单号"};
}

// Indexes for the lookups the windows make; the list grows with the windows that need them.
QStringList indexStatements()
{
    return QStringList{
        "CREATE INDEX IF NOT EXISTS ix_cust_father ON cust(fatherId)",
        "CREATE INDEX IF NOT EXISTS ix_cust_name ON cust(客户名称)",
        "CREATE INDEX IF NOT EXISTS ix_cust_sp_name ON cust_sp(客户名称, id)",
        "CREATE INDEX IF NOT EXISTS ix_cust_sp_psid ON cust_sp(psid)",
        "CREATE INDEX IF NOT EXISTS ix_shd_no ON shd(送货单号)",
        "CREATE INDEX IF NOT EXISTS ix_shd_date ON shd(日期2)",
        "CREATE INDEX IF NOT EXISTS ix_shd_day ON shd(日期)",
        "CREATE INDEX IF NOT EXISTS ix_shd_cust ON shd(客户名称)",
        // The drop-down value lists read the distinct values of these at start-up.
        "CREATE INDEX IF NOT EXISTS ix_shd_plate ON shd(送货车牌)",
        "CREATE INDEX IF NOT EXISTS ix_shd_state ON shd(状态)",
        "CREATE INDEX IF NOT EXISTS ix_shd_signer ON shd(签回人员)",
        "CREATE INDEX IF NOT EXISTS ix_shd_issuer ON shd(开单人员)",
        "CREATE INDEX IF NOT EXISTS ix_shd_sales ON shd(业务员)",
        "CREATE INDEX IF NOT EXISTS ix_shd_shipping ON shd(发货方式)",
        "CREATE INDEX IF NOT EXISTS ix_shd_payment ON shd(收款方式)",
        "CREATE INDEX IF NOT EXISTS ix_shdsp_no ON shdsp(送货单号, id)",
        "CREATE INDEX IF NOT EXISTS ix_shdsp_name ON shdsp(名称)",
        "CREATE INDEX IF NOT EXISTS ix_sp_code ON sp(商品编号)",
        "CREATE INDEX IF NOT EXISTS ix_sp_no ON sp(编号)",
        "CREATE INDEX IF NOT EXISTS ix_sp_name ON sp(名称)",
        "CREATE INDEX IF NOT EXISTS ix_sp_spec ON sp(规格型号, 出片尺寸)",
        "CREATE INDEX IF NOT EXISTS ix_purm_no ON purm(单据编号)",
        "CREATE INDEX IF NOT EXISTS ix_purd_no ON purd(单据编号)",
        "CREATE INDEX IF NOT EXISTS ix_detail_cid ON detail(cid)",
        "CREATE INDEX IF NOT EXISTS ix_title_no ON title(发票号码)",
    } + companyMarkerIndex() + purchaseStatementIndex() + statisticsIndexes();
}

// Version 4: a note number belongs to one note (its lines carry only the number). The index
// cannot be declared blindly on an older file: one that already holds shared numbers keeps
// its notes as they are, since nothing tells whose lines are whose, and gets the index at the
// first open after the last shared number is gone (see sharedNumbersQuery).
QStringList uniqueNumbersUpgrade() { return {}; }

} // namespace

QStringList indexes() { return indexStatements(); }

QString uniqueNumberIndex()
{
    return QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_shd_no ON shd(送货单号)");
}

QString sharedNumbersQuery()
{
    return QStringLiteral("select 送货单号 from shd where 送货单号 is not null group by 送货单号 "
                          "having count(*)>1 order by 送货单号");
}

QStringList firstVersionTables()
{
    return {"cust", "cust_sp", "shd", "shdsp", "sp", "djno", "usertable", "bbmc", "setlm",
            "销货单位", "购货单位", "purm", "purd", "zp", "title", "detail"};
}

int currentVersion() { return 12; }

const QList<TableDef> &tables()
{
    static const QList<TableDef> t = buildTables();
    return t;
}

const TableDef *table(const QString &name)
{
    for (const auto &t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QStringList createStatements(const SqlDialect &d)
{
    if (!d.isServer())
        return createStatements();
    // A server's copies of the notes' search text and the lines' sums have their own form.
    QStringList out;
    for (const auto &t : tables())
        out << d.createTable(t);
    out << indexStatements();
    out << uniqueNumberIndex();
    out << serverCopiesTable(d);
    out << serverOrderIndexes();
    return out;
}

QStringList upgradeStatements(int from, const SqlDialect &d)
{
    // The server's functions again (each replaces itself), for those added since.
    if (d.isServer() && from == 9)
        return d.serverPreamble() + serverCopiesTable(d) + serverCopiesRefill();
    if (d.isServer() && from == 10)
        return d.serverPreamble(); // Str of a text; Month() without a trapped error
    if (d.isServer() && from == 11)
        return serverOrderIndexes();
    return upgradeStatements(from);
}

QStringList copyTriggers(const QString &table)
{
    if (table == u"shd")
        return {"shd_find_ins", "shd_find_upd", "shd_find_del"};
    if (table == u"shdsp")
        return {"shd_sums_ins", "shd_sums_upd", "shd_sums_del"};
    return {};
}

QStringList refillCopies(const SqlDialect &d)
{
    return d.isServer() ? serverCopiesRefill() : QStringList{};
}

QStringList createStatements()
{
    QStringList out;
    for (const auto &t : tables()) {
        QStringList defs;
        for (const auto &c : t.columns)
            defs << quoted(c.name) + QLatin1Char(' ') + sqlType(c.kind);
        out << QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(t.name), defs.join(", "));
    }
    out << noteFindTable();
    out << noteSumsTable();
    out << indexStatements();
    out << uniqueNumberIndex();
    out << operationLogIndexes();
    return out;
}

QStringList operationLogIndexes()
{
    // The window reads newest first within days, and lists the users that have rows.
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS ix_oplog_time ON \"操作日志\"(时间, id)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS ix_oplog_user ON \"操作日志\"(用户)")};
}

QStringList operationLogStatements()
{
    const TableDef *t = table(QStringLiteral("操作日志"));
    QStringList defs;
    for (const auto &c : t->columns)
        defs << quoted(c.name) + QLatin1Char(' ') + sqlType(c.kind);
    return QStringList{QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                           .arg(quoted(t->name), defs.join(", "))} +
           operationLogIndexes();
}

QStringList upgradeStatements(int from)
{
    // Each released version's step goes here; version 1 is the first.
    switch (from) {
    case 1: return companyMarkerUpgrade();
    case 2: return noteFindUpgrade();
    case 3: return {QStringLiteral("ALTER TABLE bbmc ADD COLUMN 打印机 TEXT COLLATE NOCASE")};
    case 4: return purchaseStatementIndex();
    case 5: return uniqueNumbersUpgrade();
    case 6: return statisticsIndexes();
    case 7: return noteSumsUpgrade();
    case 8: return operationLogStatements();
    case 9: return {}; // the file has kept both copies since versions 3 and 8
    case 10: return {}; // a server's functions only (the file's live in the program)
    case 11: return {}; // a server's indexes only (the file's end in the row number)
    default: return {};
    }
}

bool isCurrency(const QString &tableName, const QString &column)
{
    const TableDef *t = table(tableName);
    if (!t)
        return false;
    const ColumnDef *c = t->column(column);
    return c && c->kind == ColumnKind::Currency;
}

} // namespace schema
} // namespace zentavo
