// The expressions inside the brackets of a template's texts and a group's condition, parsed,
// evaluated over a row and rendered in each display format.

#include "bindings/report/engine/reportexpression.h"
#include "bindings/report/engine/reporttemplate.h"
#include "fuzzinput.h"

using namespace zentavo;

namespace {

// Fixed values for any row: a column starting with 金 or 数 reads as 1234.5, one starting with 日 as
// 7 March 2010, and any other as its own name; the data set argument is ignored.
class Row : public ExpressionContext {
public:
    QVariant field(const QString &, const QString &column) const override
    {
        if (column.startsWith(u'金') || column.startsWith(u'数'))
            return 1234.5;
        if (column.startsWith(u'日'))
            return QDate(2010, 3, 7);
        return column;
    }
    bool name(const QString &name, QVariant *out) const override
    {
        // Only PAGE# and LINE# are known, both as 2; for any other name out is left untouched.
        if (name == QStringLiteral("PAGE#") || name == QStringLiteral("LINE#")) {
            *out = 2;
            return true;
        }
        return false;
    }
    QVariant aggregate(const ExprNode *) const override { return 10.5; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString source = QString::fromUtf8(fuzz::bytes(data, size));
    const Row row;
    if (const ExprPtr expr = Expression::parse(source)) {
        QList<const ExprNode *> found;
        // Both collectors fill one list, which is never checked: only their walk over the parsed
        // tree is exercised.
        Expression::collectAggregates(expr, &found);
        Expression::collectFields(expr, &found);
        // An evaluation error is an accepted result.
        try {
            Expression::evaluate(*expr, row);
        } catch (const Expression::EvalError &) {
        }
    }
    const TextTemplate text = TextTemplate::compile(source);
    for (const auto kind : {DisplayFormat::None, DisplayFormat::Number, DisplayFormat::Money,
                            DisplayFormat::Date}) {
        DisplayFormat format;
        format.kind = kind;
        text.render(row, format);
        // Each kind renders once with no pattern and once with the input's first 40 characters as
        // its pattern.
        format.pattern = source.left(40);
        text.render(row, format);
    }
    return 0;
}
