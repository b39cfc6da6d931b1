/*
 * Keeps purchase notes in the database: heads in purm, lines in purd, and the stock they feed in
 * sp.库存. enterCode, post, copyNote and deleteNote each open a Transaction and call commit only as
 * their last step, so any early return leaves it uncommitted. attachLineRules works on a DataSet
 * in memory, while enterCode writes purd rows directly through SQL. The browse search builds one
 * statement over six head columns and binds the same pattern to each of them.
 */
#include "stock/purchasenotes.h"

#include "core/documentnumbering.h"
#include "core/operationlog.h"
#include "data/dataset.h"

namespace zentavo {

namespace {

const QString kNumber = QStringLiteral("单据编号");
const QString kQuantity = QStringLiteral("数量");
const QString kPrice = QStringLiteral("进价");
const QString kDiscount = QStringLiteral("折扣");
const QString kAmount = QStringLiteral("金额");

// An invalid value, a null value and an empty string all count as absent, so lineAmount and post
// treat an empty cell as 0.
bool present(const QVariant &v) {
    return v.isValid() && !v.isNull() &&
           !(v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

} // namespace

// With quantity 3 and price 10, a discount of 90 gives 27 and an empty discount gives 30. A
// present discount of 0 gives 0, not the full price.
double PurchaseNotes::lineAmount(const QVariant &quantity, const QVariant &price,
                                 const QVariant &discount) {
    const double q = present(quantity) ? quantity.toDouble() : 0.0;
    const double p = present(price) ? price.toDouble() : 0.0;
    if (present(discount))
        return q * p * discount.toDouble() / 100.0;
    return q * p;
}

void PurchaseNotes::attachLineRules(DataSet &lines, std::function<QString()> noteNumber) {
    // Using lines as the context object ties the connection's lifetime to lines. Any column other
    // than the three inputs, 金额 included, is ignored.
    QObject::connect(&lines, &DataSet::fieldChanged, &lines, [&lines](const QString &column) {
        if (column != kQuantity && column != kPrice && column != kDiscount)
            return;
        lines.setValue(kAmount, lineAmount(lines.value(kQuantity), lines.value(kPrice),
                                           lines.value(kDiscount)));
    });
    // noteNumber is copied into the lambda. It is called only when the line's 单据编号 is empty and a
    // function was given, so a number that is already there is kept.
    QObject::connect(&lines, &DataSet::aboutToPost, &lines, [&lines, noteNumber] {
        if (lines.text(kNumber).isEmpty() && noteNumber)
            lines.setValue(kNumber, noteNumber());
    });
}

// A head that is not stored reads as not posted here, the same as an open one.
bool PurchaseNotes::isPosted(const QString &number) {
    return m_store
        .scalar(QStringLiteral("select 1 from purm where 单据编号=:no and 状态=:st limit 1"),
                {{QStringLiteral("no"), number}, {QStringLiteral("st"), postedStatus()}})
        .isValid();
}

bool PurchaseNotes::exists(const QString &number) {
    return m_store
        .scalar(QStringLiteral("select 1 from purm where 单据编号=:no limit 1"),
                {{QStringLiteral("no"), number}})
        .isValid();
}

PurchaseNotes::Entry PurchaseNotes::enterCode(const QString &number, const QString &text) {
    if (text.isEmpty())
        return Entry::Ignored;
    // A posted note gets no new lines, and this is checked before any product search.
    if (isPosted(number))
        return Entry::Posted;
    // One pattern is bound to all four columns. limit 2 is enough to tell none, one and several
    // matches apart.
    const QString pattern = DataStore::likePattern(text);
    const SqlRows found = m_store.select(
        QStringLiteral("select rowid as rid, 商品编号 from sp\n"
                       "where (商品编号 like :bh escape '\\')  or (名称 like :mc escape '\\') or "
                       "(拼音码 like :pym escape '\\') or (五笔码 like :wbm escape '\\') limit 2"),
        {{QStringLiteral("bh"), pattern},
         {QStringLiteral("mc"), pattern},
         {QStringLiteral("pym"), pattern},
         {QStringLiteral("wbm"), pattern}});
    if (found.rows.size() > 1)
        return Entry::SeveralProducts;
    const bool product = found.rows.size() == 1;
    // The code is trimmed, and the purd lookup trims the stored code as well, so codes padded with
    // spaces still find their line.
    const QString code =
        (product ? found.value(0, QStringLiteral("商品编号")).toString() : text).trimmed();

    Transaction tx(m_store);
    const QVariant line = m_store.scalar(
        QStringLiteral("select rowid from purd where 单据编号=:no and trim(商品编号)=:code "
                       "order by rowid limit 1"),
        {{QStringLiteral("no"), number}, {QStringLiteral("code"), code}});
    Entry result;
    if (line.isValid()) {
        // SET expressions read the row's old values, so 金额 must repeat the +1. For example, 数量 2,
        // 进价 5 and an empty 折扣 become 数量 3 and 金额 15; a null 折扣 gives a factor of 1.
        m_store.exec(QStringLiteral("UPDATE purd SET 数量=coalesce(数量,0)+1,\n"
                                    "金额=(coalesce(数量,0)+1)*coalesce(进价,0)*"
                                    "coalesce(折扣/100,1)\n WHERE rowid=:rid"),
                     {{QStringLiteral("rid"), line}});
        result = product ? Entry::CountedProduct : Entry::CountedFreeCode;
    } else if (product) {
        // The product's discount is not copied, so the amount is the price.
        m_store.exec(QStringLiteral("insert into purd(单据编号,商品编号,名称,规格型号,单位,进价,"
                                    "数量,类别,产地,金额) select :no,商品编号,名称,规格型号,单位,"
                                    "进价,1,类别,产地,coalesce(进价,0) from sp where rowid=:rid"),
                     {{QStringLiteral("no"), number},
                      {QStringLiteral("rid"), found.value(0, QStringLiteral("rid"))}});
        result = Entry::AddedProduct;
    } else {
        // The untrimmed text is stored with amount 0. Because the lookup above trims the stored
        // code, a later entry of the same code counts onto this line.
        m_store.exec(QStringLiteral("insert into purd(单据编号,商品编号,数量,金额) "
                                    "values(:no,:code,1,0)"),
                     {{QStringLiteral("no"), number}, {QStringLiteral("code"), text}});
        result = Entry::AddedFreeCode;
    }
    tx.commit();
    return result;
}

PurchaseNotes::Posting PurchaseNotes::post(const QString &number) {
    Transaction tx(m_store, true);
    // The old state is read only for the log entry; the UPDATE below decides whether this call
    // posts.
    const QVariant before = m_store.scalar(
        QStringLiteral("select 状态 from purm where 单据编号=:no limit 1"), {{QStringLiteral("no"), number}});
    // The stored state decides, inside the transaction: of two workstations posting the same
    // note, only the first changes the row.
    const int changed = m_store.exec(
        QStringLiteral("UPDATE purm SET 状态=:st WHERE 单据编号=:no AND ifnull(状态,'')<>:st"),
        {{QStringLiteral("st"), postedStatus()}, {QStringLiteral("no"), number}});
    // No changed row means that either no head exists or it is already posted, and exists tells
    // the two apart. ifnull makes a null state count as open.
    if (changed == 0)
        return exists(number) ? Posting::AlreadyPosted : Posting::NotStored;
    const SqlRows lines = m_store.select(
        QStringLiteral("select 商品编号,数量 from purd\nwhere 单据编号=:bh order by rowid"),
        {{QStringLiteral("bh"), number}});
    double total = 0;
    const QString update =
        QStringLiteral("UPDATE sp SET 库存=coalesce(库存,0)+(:sl) WHERE 商品编号=:spbh");
    // Each quantity is added to every sp row with that code. A code with no product changes
    // nothing but still counts in the total: lines of 2 and 3 log "2 行, 库存增加 5".
    for (size_t i = 0; i < lines.rows.size(); ++i) {
        const QVariant quantity = lines.value(i, kQuantity);
        const double q = present(quantity) ? quantity.toDouble() : 0.0;
        m_store.exec(update,
                     {{QStringLiteral("sl"), q},
                      {QStringLiteral("spbh"), lines.value(i, QStringLiteral("商品编号"))}});
        total += q;
    }
    OperationLog::write(m_store, oplog::kPostPurchase, QStringLiteral("purm"), number,
                        OperationLog::change(QStringLiteral("状态"), before, postedStatus()) +
                            QStringLiteral("; %1 行, 库存增加 %2")
                                .arg(lines.rows.size())
                                .arg(DataSet::textOf(total)));
    tx.commit();
    return Posting::Posted;
}

QString PurchaseNotes::copyNote(const QString &oldNumber, DocumentNumbering &numbering,
                                const QString &user, const QDate &today) {
    Transaction tx(m_store, true);
    // The number is drawn inside the transaction. A missing or empty number returns empty before
    // anything is written.
    const std::optional<QString> number = numbering.AdvanceNumber();
    if (!number || number->isEmpty())
        return {};
    // When the old head is missing, the supplier and warehouse are written as null. The new head
    // sets no 状态, so it starts open.
    const SqlRows old = m_store.select(
        QStringLiteral("select 仓库名称, 供应商 from purm where 单据编号=:no limit 1"),
        {{QStringLiteral("no"), oldNumber}});
    m_store.exec(QStringLiteral("insert into purm(单据编号,日期,供应商,仓库名称,工号) "
                                "values(:no,:d,:gys,:ck,:gh)"),
                 {{QStringLiteral("no"), *number},
                  {QStringLiteral("d"), today.toString(Qt::ISODate)},
                  {QStringLiteral("gys"), old.rows.empty() ? QVariant() : old.value(0, "供应商")},
                  {QStringLiteral("ck"), old.rows.empty() ? QVariant() : old.value(0, "仓库名称")},
                  {QStringLiteral("gh"), user}});
    // The lines are copied in rowid order with their 进价, 折扣 and 金额 unchanged; only 单据编号 is
    // replaced.
    m_store.exec(QStringLiteral("insert into purd(单据编号,商品编号,名称,单位,数量,进价,折扣,金额,"
                                "规格型号,类别,产地,备注)\n"
                                "select :new,商品编号,名称,单位,数量,进价,折扣,金额,规格型号,类别,"
                                "产地,备注 from purd\nwhere 单据编号=:dno order by rowid"),
                 {{QStringLiteral("new"), *number}, {QStringLiteral("dno"), oldNumber}});
    tx.commit();
    return *number;
}

PurchaseNotes::Deletion PurchaseNotes::deleteNote(const QString &number) {
    Transaction tx(m_store, true);
    // The posted check runs inside the transaction, so the state cannot change between the check
    // and the deletes.
    if (isPosted(number))
        return Deletion::Posted;
    const SqlParams p{{QStringLiteral("djno"), number}};
    const int lines = m_store.exec(QStringLiteral("delete from purd\nwhere 单据编号=:djno"), p);
    // The lines go before the head, and the log is written only when some row was removed. A
    // number with nothing stored still returns Deleted.
    if (m_store.exec(QStringLiteral("delete from purm where 单据编号=:djno"), p) + lines > 0)
        OperationLog::write(m_store, oplog::kDeletePurchase, QStringLiteral("purm"), number,
                            QStringLiteral("删除 单据编号=%1, 明细 %2 行").arg(number).arg(lines));
    tx.commit();
    return Deletion::Deleted;
}

QString PurchaseNotes::searchSql() {
    QStringList terms;
    for (const char *t : {"日期 like :rq", "单据编号 like :djbh", "供应商 like :gys",
                          "仓库名称 like :ckmc", "工号 like :gh", "状态 like :zt"})
        terms << QString::fromUtf8(t) + QStringLiteral(" escape '\\'");
    // Each term carries escape '\\' to match the escaping done by likePattern in searchParams; the
    // results are ordered by note number.
    return QStringLiteral("select * from purm\nwhere ") + terms.join(QStringLiteral(" or ")) +
           QStringLiteral("\nORDER BY 单据编号");
}

SqlParams PurchaseNotes::searchParams(const QString &text) {
    const QString pattern = DataStore::likePattern(text);
    SqlParams p;
    // These names must match the six placeholders in searchSql, since the same pattern is bound to
    // each of them.
    for (const char *name : {"rq", "djbh", "gys", "ckmc", "gh", "zt"})
        p.insert(QString::fromLatin1(name), pattern);
    return p;
}

void PurchaseNotes::search(DataSet &heads, const QString &text) {
    // The set is closed before its statement and parameters change, and open() runs the new
    // search.
    heads.close();
    heads.setSql(searchSql());
    heads.setParams(searchParams(text));
    heads.open();
}

} // namespace zentavo
