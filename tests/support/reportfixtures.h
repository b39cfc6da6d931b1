#pragma once
// Templates and data for the report engine tests, built in code so that each test shows
// what it lays out.

#include "buildpaths.h"
#include "bindings/report/engine/reporttemplate.h"
#include "bindings/report/reportcursor.h"

#include <QString>

namespace zentavo::test {

inline QString templatesDir() {
    return QStringLiteral(ZENTAVO_SOURCE_DIR "/templates");
}

inline ReportObject textObject(const QString &name, double x, double y, double w, double h,
                               const QString &text) {
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = name;
    o.rect = QRectF(x, y, w, h);
    o.text = text;
    return o;
}

inline ReportBand band(BandType type, const QString &name, double height,
                       const QList<ReportObject> &objects, const QString &dataset = {}) {
    ReportBand b;
    b.type = type;
    b.name = name;
    b.height = height;
    b.objects = objects;
    b.dataset = dataset;
    return b;
}

// Delivery-note-like lines: 名称 and 规格型号 "商品n", 数量 n, 金额 n * 10.5, 类别 by tens.
inline TableCursor lines(int count) {
    TableCursor c({QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("金额"),
                   QStringLiteral("类别"), QStringLiteral("规格型号")},
                  {});
    for (int i = 1; i <= count; ++i)
        c.addRow({QStringLiteral("商品%1").arg(i), i, i * 10.5,
                  QStringLiteral("组%1").arg((i - 1) / 10 + 1), QStringLiteral("商品%1").arg(i)});
    return c;
}

} // namespace zentavo::test
