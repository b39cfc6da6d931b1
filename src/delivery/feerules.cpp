#include "delivery/feerules.h"

#include "core/linecolumns.h"
#include "bindings/report/engine/valueformat.h"
#include "data/dataset.h"

#include <cfenv>
#include <cmath>

namespace zentavo {

FeeRules::FeeRules(DataSet &lines, std::function<int()> standardPages, QObject *parent)
    : QObject(parent), m_lines(lines), m_standardPages(std::move(standardPages))
{
    // Every value a trigger column receives runs its rule, an equal one too: a fee copied
    // from the catalogue that matches the line's still replaces a typed 金额.
    connect(&m_lines, &DataSet::valueAssigned, this, &FeeRules::recompute);
}

double FeeRules::cents(double x)
{
    // The one rounding of money of the delivery notes (fees, the list's total, its capitals):
    // a value that is a half cent in decimals counts as one, whatever its binary form.
    return roundHalfEven(x, 2);
}

double FeeRules::area(double lengthCm, double widthCm)
{
    return std::nearbyint(lengthCm * widthCm) / 10000.0;
}

namespace {
QString L(const char *column) { return QString::fromUtf8(column); }
} // namespace

bool FeeRules::present(const QString &column) const { return !m_lines.isNull(column); }
double FeeRules::num(const QString &column) const { return m_lines.number(column); }

void FeeRules::recompute(const QString &column)
{
    const QString c = column;
    auto is = [&c](const char *name) { return c.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0; };

    if (is("数量") || is("制作单价")) {
        if (present(QStringLiteral("数量")) && present(QStringLiteral("制作单价")))
            m_lines.setValue(L(linecol::MakingFee),
                             cents(num(QStringLiteral("数量")) * num(QStringLiteral("制作单价"))));
    } else if (is(linecol::TotalPages) || is(linecol::ExtraPagePrice)) {
        if (present(L(linecol::TotalPages)) && present(L(linecol::ExtraPagePrice))) {
            const double pages = num(L(linecol::TotalPages));
            const int standard = m_standardPages ? m_standardPages() : 0;
            const double price = num(L(linecol::ExtraPagePrice));
            m_lines.setValue(L(linecol::ExtraPageFee),
                             pages > standard ? cents((pages - standard) * price) : 0.0);
        }
    } else if (is(linecol::Length) || is(linecol::Width) || is("出片数量") || is("出片单价")) {
        if (present(L(linecol::Length)) && present(L(linecol::Width))) {
            const double len = num(L(linecol::Length));
            const double wid = num(L(linecol::Width));
            m_lines.setValue(QStringLiteral("单位数量"), area(len, wid));
            if (present(QStringLiteral("出片数量")) && present(QStringLiteral("出片单价")))
                m_lines.setValue(L(linecol::OutputFee),
                                 cents(len * num(QStringLiteral("出片数量")) * wid *
                                       num(QStringLiteral("出片单价")) / 10000.0));
        }
    } else if (is(linecol::OutputFee) || is(linecol::MakingFee) || is(linecol::ExtraPageFee) ||
               is(linecol::DesignFee) || is("折扣")) {
        m_lines.setValue(QStringLiteral("金额"),
                         num(L(linecol::OutputFee)) + num(L(linecol::MakingFee)) +
                             num(L(linecol::ExtraPageFee)) + num(L(linecol::DesignFee)));
    } else if (is("规格型号")) {
        emit specificationChanged();
    } else if (is("类别")) {
        emit sizeChanged();
    }
}

} // namespace zentavo
