/*
 * Holds the delivery list's line columns in display order, each with its dataset field, grid title
 * and kind, and turns them into grid columns with widths the caller gives.
 */
#include "delivery/linegrid.h"

#include "core/linecolumns.h"

namespace zentavo::linegrid {

const Field (&fields())[kFieldCount]
{
    // A function-local static, built once on the first call; the order here is the column order
    // and the index into widths.
    static const Field all[kFieldCount] = {
        {"商品编号", "编号/条码", Kind::Text},
        {"规格型号", "产品规格", Kind::Text},
        {"类别", "出片尺寸", Kind::Text},
        {linecol::Length, "长(CM)", Kind::Measure},
        {linecol::Width, "宽(CM)", Kind::Measure},
        {"单位数量", "面积", Kind::Measure},
        {"出片数量", "出片数量", Kind::Measure},
        {"出片单价", "单价", Kind::Measure},
        {linecol::OutputFee, "出片费", Kind::Money},
        {"数量", "制作数量", Kind::Measure},
        {"制作单价", "制作单价", Kind::Measure},
        {linecol::MakingFee, "制作费", Kind::Money},
        {linecol::TotalPages, "总P数", Kind::Measure},
        {linecol::ExtraPagePrice, "加P单价", Kind::Measure},
        {linecol::ExtraPageFee, "加P费", Kind::Money},
        {linecol::DesignFee, "设计费", Kind::Money},
        {"金额", "金额", Kind::Money},
        {"备注", "备注", Kind::Text},
    };
    return all;
}

QList<GridColumn> columns(const int (&widths)[kFieldCount])
{
    QList<GridColumn> out;
    for (int i = 0; i < kFieldCount; ++i) {
        const Field &f = fields()[i];
        const GridColumn c = GridColumn::make(f.field, f.title, widths[i]);
        // Money columns are the ones the grid sums: 出片费, 制作费, 加P费, 设计费 and 金额.
        out << (f.kind == Kind::Money ? c.summed() : c);
    }
    return out;
}

} // namespace zentavo::linegrid
