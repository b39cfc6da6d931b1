/*
 * Writes the catalogue's current product into a caller's row, according to the mode set before the
 * catalogue opens. pick first checks that there is a target and a current product, then dispatches
 * on the mode. Delivery mode also needs a current customer, looks the product up on that
 * customer's list in cust_sp, and asks before adding a duplicate. Purchase mode copies the columns
 * without any check. Both modes go through editTarget and leave the row unposted, and any other
 * mode, "xg" included, touches nothing.
 */
#include "stock/productpicker.h"

#include "core/linecolumns.h"
#include "core/dialogs.h"
#include "data/dataset.h"

namespace zentavo {

ProductPicker::ProductPicker(DataStore &store, DataSet *customer)
    : m_store(store), m_customer(customer)
{
}

void ProductPicker::reset()
{
    m_mode = editMode();
    m_target = nullptr;
}

ProductPicker::Result ProductPicker::pick(const DataSet &products)
{
    // editTarget dereferences m_target, so a null target must end the pick here, before either
    // mode runs.
    if (!m_target || products.currentRow() < 0)
        return Result::Ignored;
    if (m_mode == deliveryMode())
        return pickForDelivery(products);
    if (m_mode == purchaseMode())
        return pickForPurchase(products);
    return Result::Ignored;
}

void ProductPicker::editTarget()
{
    // open() comes before the currentRow test, so an empty target gets a freshly appended row and
    // a filled one has its current row put into edit.
    m_target->open();
    if (m_target->currentRow() < 0)
        m_target->append();
    else
        m_target->edit();
}

ProductPicker::Result ProductPicker::pickForDelivery(const DataSet &products)
{
    // Without a current customer there is no list to pick into.
    if (!m_customer || m_customer->currentRow() < 0)
        return Result::Ignored;
    const QString code = products.text(QStringLiteral("商品编号"));
    const QVariant customerName = m_customer->value(QStringLiteral("客户名称"));
    // Only whether a row exists matters here, taken from isValid on the scalar result; the
    // selected 商品编号 itself is not used.
    const bool onList =
        m_store
            .scalar(QStringLiteral("select 商品编号 from cust_sp\n"
                                   "where (商品编号=:spno) and (客户名称=:kf)"),
                    {{QStringLiteral("spno"), code}, {QStringLiteral("kf"), customerName}})
            .isValid();
    if (onList &&
        !Dialogs::instance().ask(QStringLiteral("送货清单已存在此商品,是否确定输入重复商品?"),
                                 QStringLiteral("信息")))
        return Result::Declined;

    editTarget();
    DataSet &t = *m_target;
    t.setValue(QStringLiteral("psid"), m_customer->value(QStringLiteral("psid")));
    // Each pair is (target column, product column), so names differ where they must: the product's
    // 出片尺寸 goes into the target's 类别, and the fees go into the columns named by the linecol
    // constants.
    static const QList<QPair<const char *, const char *>> map = {
        {"商品编号", "商品编号"}, {"名称", "名称"},       {"类别", "出片尺寸"},
        {"规格型号", "规格型号"},         {"单位", "单位"},
        {linecol::MakingFee, "制作费"},   {"产地", "产地"},
        {linecol::DesignFee, "设计费"},   {linecol::OutputFee, "出片费"},
        {"出片单价", "出片单价"},         {linecol::ExtraPagePrice, "加P单价"},
    };
    for (const auto &[to, from] : map)
        t.setValue(QString::fromUtf8(to), products.value(QString::fromUtf8(from)));
    return Result::Picked;
}

ProductPicker::Result ProductPicker::pickForPurchase(const DataSet &products)
{
    editTarget();
    // Same-named columns are copied, 进价 and 折扣 included, and a product already on the purchase
    // note is added again without asking.
    for (const char *c : {"商品编号", "名称", "类别", "规格型号", "单位", "进价", "折扣", "产地"}) {
        const QString column = QString::fromUtf8(c);
        m_target->setValue(column, products.value(column));
    }
    return Result::Picked;
}

} // namespace zentavo
