#pragma once
// The columns of a delivery line as the two grids that show lines present them: the delivery
// list of "客户送货清单" and the note's lines on "客户送货单记录". Both show the same fields in
// the same order under the same titles; each grid gives its own widths and colours.

#include "widgets/gridcolumn.h"

#include <QList>

namespace zentavo::linegrid {

enum class Kind {
    Text,    // names and remarks
    Measure, // sizes, counts and unit prices
    Money    // the fees and the amount: summed in the footer
};

struct Field {
    const char *field;
    const char *title;
    Kind kind;
};

inline constexpr int kFieldCount = 18;

// The fields in their order.
const Field (&fields())[kFieldCount];

// The grid columns for the given widths (one per field, in order): field, title, width, and
// the footer sum of the money columns.
QList<GridColumn> columns(const int (&widths)[kFieldCount]);

} // namespace zentavo::linegrid
