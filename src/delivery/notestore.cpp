/*
 * Issues a delivery note and builds the texts shown around issuing. Issue checks the customer's
 * list and the 预存金额 text first. In one transaction it then settles the number, calls StoreNote for
 * the shd row and its lines, and calls AfterIssueRule for the catalogue and the list. Last it
 * writes the log entry, advances the counter and sends the server notice. StoreNote and
 * AfterIssueRule open transactions of their own inside Issue's. Issue turns database and capitals
 * errors into a Result instead of letting them through.
 */
#include "delivery/notestore.h"

#include "core/linecolumns.h"
#include "bindings/report/engine/valueformat.h"
#include "core/amounttext.h"
#include "core/currentuser.h"
#include "core/documentnumbering.h"
#include "core/operationlog.h"
#include "data/dataset.h"
#include "data/datastore.h"
#include "delivery/deliverylist.h"
#include "delivery/feerules.h"

#include <QLocale>
#include <cmath>
#include <stdexcept>

namespace zentavo {

namespace {

// Copies each list line of the customer whose 数量 is above 0 into shdsp, in id order, keeping the
// list's id and giving it the new note's number; lines with 数量 of 0 or less are not copied.
const QString kCopyLines = QStringLiteral(
    "insert into shdsp(id,商品编号,名称,规格型号,产地,单位,数量,售价,折扣,金额,备注,"
    "散数,散数单价,其它3,其它2,税率,含税单价,税额,单位数量,散数单位,采购单号,出片单价,"
    "出片数量,制作单价,客户名称,类别,送货单号) "
    "select Cust_sp.id,Cust_sp.商品编号, Cust_sp.名称, Cust_sp.规格型号, Cust_sp.产地, "
    "Cust_sp.单位, Cust_sp.数量, Cust_sp.售价,Cust_sp.折扣, Cust_sp.金额, Cust_sp.备注,"
    "Cust_sp.散数, Cust_sp.散数单价,Cust_sp.其它3,Cust_sp.其它2, Cust_sp.税率, "
    "Cust_sp.含税单价, Cust_sp.税额, Cust_sp.单位数量,Cust_sp.散数单位, Cust_sp.采购单号,"
    "Cust_sp.出片单价,Cust_sp.出片数量,Cust_sp.制作单价,Cust_sp.客户名称, Cust_sp.类别,"
    ":no as 送货单号 from cust_sp where (cust_sp.数量>0) and (cust_sp.客户名称=:kmc) "
    "order by cust_sp.id");

} // namespace

NoteStore::NoteStore(DataStore &store) : m_store(store) {}

QString NoteStore::numberTakenMessage(const QString &number)
{
    return QStringLiteral("送货单号“%1”已经有送货单使用，送货单没有保存。\r请输入另一个送货单号。")
        .arg(number);
}

QString NoteStore::renumberedMessage(const QString &number)
{
    return QStringLiteral("送货单号已被占用，本单号改为 %1").arg(number);
}

QString NoteStore::sharedNumbersNotice(const QStringList &numbers)
{
    if (numbers.isEmpty())
        return {};
    // A box of reasonable size, however many there are.
    constexpr int kListed = 20;
    // Only the first 20 numbers are joined with 、; with 25 shared numbers the text lists 20 and
    // then adds "等共 25 个单号".
    QString list = numbers.mid(0, kListed).join(QStringLiteral("、"));
    if (numbers.size() > kListed)
        list += QStringLiteral(" 等共 %1 个单号").arg(numbers.size());
    return QStringLiteral("以下送货单号被多张送货单共用，这些送货单的明细无法区分：\r%1\r"
                          "请核对这些送货单，删除多余的一张（已打印的送货单可由管理员先改为"
                          "“未打印”）；没有共用的单号后，程序会自动启用送货单号唯一检查。")
        .arg(list);
}

bool NoteStore::numberTaken(const QString &number)
{
    // Only whether a row exists matters: a found row gives a valid value, no row gives an invalid
    // QVariant, and the 1 itself is never read.
    return m_store
        .scalar(QStringLiteral("select 1 from shd where 送货单号=:no limit 1"),
                {{QStringLiteral("no"), number}})
        .isValid();
}

bool NoteStore::hasQuantities(const QString &customerName)
{
    return m_store
        .scalar(QStringLiteral("select count(*) from cust_sp where (cust_sp.数量>0) and "
                               "(cust_sp.客户名称=:kmc)"),
                {{QStringLiteral("kmc"), customerName}})
        .toLongLong() > 0;
}

NoteStore::Prepaid NoteStore::parsePrepaid(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    // The C locale first, so "12.5" reads the same on every machine; then the system locale, so
    // "12,5" also reads where a comma is the decimal sign.
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        v = QLocale::system().toDouble(t, &ok);
    // Infinity and NaN are refused as well; the error quotes the text as typed, blanks included.
    if (!ok || !std::isfinite(v))
        return {std::nullopt,
                QStringLiteral("预存金额“%1”不是有效的数字,送货单没有保存。").arg(text)};
    return {v, QString()};
}

double NoteStore::noteTotal(double listSum) { return FeeRules::cents(listSum); }

void NoteStore::StoreNote(const NoteHeader &h, const QString &status, double listSum)
{
    const Prepaid prepaid = parsePrepaid(h.prepaid);
    if (!prepaid.error.isEmpty())
        throw std::invalid_argument(prepaid.error.toStdString());
    const double total = noteTotal(listSum);
    // Written before anything is stored: an amount too large for capitals stops the issue.
    const QString capitals = DeliveryList::amountText(listSum);
    // 录入时间 and 日期2 both come from this single moment, so the two never fall on different days; 日期
    // keeps the typed 送货日期 text unchanged.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();

    Transaction tx(m_store, true);
    m_store.exec(
        QStringLiteral("insert into shd(送货单号,客户名称,送货地址,联系电话,送货车牌,开单人员,"
                       "发货方式,备注,业务员,收款方式,客户编号,录入人员,录入时间,日期2,预存金额,"
                       "总金额,状态,大写金额,日期) values(:no,:kh,:dz,:dh,:cp,:kd,:fh,:bz,:yw,"
                       ":sk,:bh,:lr,:lrsj,:rq2,:yc,:zje,:zt,:dx,:rq)"),
        {{QStringLiteral("no"), h.number},
         {QStringLiteral("kh"), h.customerName},
         {QStringLiteral("dz"), h.address},
         {QStringLiteral("dh"), h.phone},
         {QStringLiteral("cp"), h.plate},
         {QStringLiteral("kd"), h.issuer},
         {QStringLiteral("fh"), h.shipping},
         {QStringLiteral("bz"), h.remark},
         {QStringLiteral("yw"), h.salesman},
         {QStringLiteral("sk"), h.payment},
         {QStringLiteral("bh"), h.customerNo},
         {QStringLiteral("lr"), CurrentUser::instance().LoginName},
         {QStringLiteral("lrsj"), now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
         {QStringLiteral("rq2"), now.date().toString(QStringLiteral("yyyy-MM-dd"))},
         {QStringLiteral("yc"), prepaid.value ? QVariant(*prepaid.value) : QVariant()},
         {QStringLiteral("zje"), total},
         {QStringLiteral("zt"), status},
         {QStringLiteral("dx"), capitals},
         {QStringLiteral("rq"), h.dateText}});
    // Runs after the insert of the head, in the same transaction, so a failure while copying lines
    // leaves no head without lines.
    m_store.exec(kCopyLines,
                 {{QStringLiteral("no"), h.number}, {QStringLiteral("kmc"), h.customerName}});
    tx.commit();
}

void NoteStore::AfterIssueRule(const QString &customerName, const AfterIssueOptions &options)
{
    Transaction tx(m_store, true);
    if (options.appendNewProducts) {
        // The list is read before the deletion further down, so new products can still be appended
        // when both options are set.
        const SqlRows lines = m_store.select(
            QStringLiteral("select * from cust_sp  WHERE cust_sp.客户名称=:kfmc order by id"),
            {{QStringLiteral("kfmc"), customerName}});
        for (size_t i = 0; i < lines.rows.size(); ++i) {
            // Reads one column of row i by its name.
            const auto v = [&](const char *c) { return lines.value(i, QString::fromUtf8(c)); };
            // Empty and absent values count as the same, so a line without 规格型号 or
            // size adds its product once, not again on every note.
            const bool known =
                m_store
                    .scalar(QStringLiteral("select count(*) from sp where "
                                           "(coalesce(规格型号,'')=coalesce(:xh,'')) and "
                                           "(coalesce(出片尺寸,'')=coalesce(:cc,'')) and "
                                           "(名称=:mc) "),
                            {{QStringLiteral("xh"), v("规格型号")},
                             {QStringLiteral("cc"), v("类别")},
                             {QStringLiteral("mc"), customerName}})
                    .toLongLong() > 0;
            if (known)
                continue;
            m_store.exec(QStringLiteral("insert into sp(商品编号,规格型号,名称,出片尺寸,出片费,"
                                        "制作费,设计费) values(:bh,:xh,:mc,:cc,:cpf,:zzf,:sjf)"),
                         {{QStringLiteral("bh"), v("商品编号")},
                          {QStringLiteral("xh"), v("规格型号")},
                          {QStringLiteral("mc"), customerName},
                          {QStringLiteral("cc"), v("类别")},
                          {QStringLiteral("cpf"), v(linecol::OutputFee)},
                          {QStringLiteral("zzf"), v(linecol::MakingFee)},
                          {QStringLiteral("sjf"), v(linecol::DesignFee)}});
        }
    }
    // Deletes every line of the customer's list, including those with 数量 of 0 that were never
    // copied to the note.
    if (options.deleteList)
        m_store.exec(QStringLiteral("delete from cust_sp  WHERE cust_sp.客户名称=:kfmc"),
                     {{QStringLiteral("kfmc"), customerName}});
    tx.commit();
}

NoteStore::Result NoteStore::Issue(const NoteHeader &header, const QString &status,
                                   double listSum, const AfterIssueOptions &options,
                                   DocumentNumbering &numbering)
{
    Result r;
    // These two checks run before any transaction, so a refused note touches nothing in the
    // database.
    if (!hasQuantities(header.customerName)) {
        r.outcome = Outcome::NoQuantity;
        r.message = noQuantityMessage();
        return r;
    }
    const Prepaid prepaid = parsePrepaid(header.prepaid);
    if (!prepaid.error.isEmpty()) {
        r.outcome = Outcome::BadPrepaid;
        r.message = prepaid.error;
        return r;
    }
    try {
        Transaction tx(m_store, true);
        NoteHeader h = header;
        // The number is checked inside the transaction, just before storing, so a note stored by
        // another workstation after the page proposed its number is caught here.
        if (numberTaken(h.number)) {
            const auto taken = [this](const QString &n) { return numberTaken(n); };
            // A free number is sought only when the typed number is still the counter's last
            // proposal; a number changed by hand is refused instead.
            const std::optional<QString> free =
                h.number == numbering.lastProposal() ? numbering.freeNumber(taken) : std::nullopt;
            if (!free) {
                r.outcome = Outcome::NumberTaken;
                r.message = numberTakenMessage(h.number);
                // Returns with the transaction not committed, so nothing of this issue is stored.
                return r;
            }
            h.number = *free;
            // The renumbering text stays in the Result after a successful store, so the caller can
            // show which number the note got.
            r.message = renumberedMessage(h.number);
        }
        StoreNote(h, status, listSum);
        AfterIssueRule(h.customerName, options);
        // The line count comes from shdsp after the copy, so it gives the lines actually stored
        // under the number, not the lines in the list.
        OperationLog::write(m_store, oplog::kIssue, QStringLiteral("shd"), h.number,
                            QStringLiteral("客户名称=%1, 总金额=%2, 状态=%3, 明细 %4 行")
                                .arg(h.customerName, DataSet::textOf(noteTotal(listSum)), status)
                                .arg(m_store
                                         .scalar(QStringLiteral("select count(*) from shdsp "
                                                                "where 送货单号=:no"),
                                                 {{QStringLiteral("no"), h.number}})
                                         .toLongLong()));
        // The counter last: it also proposes the next number, which must not be shown for
        // a note that was rolled back.
        r.nextNumber = numbering.AdvanceNumber();
        m_store.notify(issuedChannel(), h.number);
        tx.commit();
        r.outcome = Outcome::Stored;
        r.number = h.number;
    } catch (const DbError &e) {
        // Every field is reset, so a renumbering message or a proposed number from earlier in the
        // attempt is not reported for a note that was not stored; a busy database gives Busy, any
        // other database error gives Failed.
        r = Result{e.busy() ? Outcome::Busy : Outcome::Failed, e.text(), std::nullopt, {}};
    } catch (const AmountTextError &e) {
        r = Result{Outcome::Failed, e.message(), std::nullopt, {}};
    }
    return r;
}

} // namespace zentavo
