#pragma once
// The columns of a delivery line (cust_sp, the standing delivery lists, and shdsp, the lines of
// stored notes) whose database names do not say what they hold. The names are kept letter for
// letter, as stored databases, templates and imports use them; the code addresses these columns
// only through the constants below. The invoice lines will use 税率 and 税额 for real tax: a
// delivery line's 税率 is a length, never a rate.

namespace zentavo::linecol {

inline constexpr char Length[] = "税率";          // 长(CM)
inline constexpr char Width[] = "含税单价";       // 宽(CM)
inline constexpr char OutputFee[] = "散数";       // 出片费
inline constexpr char MakingFee[] = "售价";       // 制作费
inline constexpr char ExtraPageFee[] = "税额";    // 加P费
inline constexpr char DesignFee[] = "散数单价";   // 设计费
inline constexpr char TotalPages[] = "其它3";     // 总P数
inline constexpr char ExtraPagePrice[] = "其它2"; // 加P单价

} // namespace zentavo::linecol
