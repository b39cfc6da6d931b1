#include "delivery/feerules.h"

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

bool FeeRules::present(const QString &column) const { return !m_lines.isNull(column); }
double FeeRules::num(const QString &column) const { return m_lines.number(column); }

void FeeRules::recompute(const QString &column)
{
    const QString c = column;
    auto is = [&c](const char *name) { return c.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0; };

    if (is("数量") || is("制作单价")) {
        if (present(QStringLiteral("数量")) && present(QStringLiteral("制作单价")))
            m_lines.setValue(QStringLiteral("售价"),
                             cents(num(QStringLiteral("数量")) * num(QStringLiteral("制作单价"))));
    } else if (is("其它3") || is("其它2")) {
        if (present(QStringLiteral("其它3")) && present(QStringLiteral("其它2"))) {
            const double pages = num(QStringLiteral("其它3"));
            const int standard = m_standardPages ? m_standardPages() : 0;
            m_lines.setValue(QStringLiteral("税额"),
                             pages > standard ? cents((pages - standard) * num(QStringLiteral("其它2")))
                                              : 0.0);
        }
    } else if (is("税率") || is("含税单价") || is("出片数量") || is("出片单价")) {
        if (present(QStringLiteral("税率")) && present(QStringLiteral("含税单价"))) {
            const double len = num(QStringLiteral("税率"));
            const double wid = num(QStringLiteral("含税单价"));
            m_lines.setValue(QStringLiteral("单位数量"), area(len, wid));
            if (present(QStringLiteral("出片数量")) && present(QStringLiteral("出片单价")))
                m_lines.setValue(QStringLiteral("散数"),
                                 cents(len * num(QStringLiteral("出片数量")) * wid *
                                       num(QStringLiteral("出片单价")) / 10000.0));
        }
    } else if (is("散数") || is("售价") || is("税额") || is("散数单价") || is("折扣")) {
        m_lines.setValue(QStringLiteral("金额"), num(QStringLiteral("散数")) + num(QStringLiteral("售价")) +
                                                     num(QStringLiteral("税额")) +
                                                     num(QStringLiteral("散数单价")));
    } else if (is("规格型号")) {
        emit specificationChanged();
    } else if (is("类别")) {
        emit sizeChanged();
    }
}

} // namespace zentavo
