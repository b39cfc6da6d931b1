/*
 * Maps the Chinese font names used by windows and templates to two installed faces. Serif-style
 * names such as 宋体, 仿宋, 楷体 and 隶书 map to song(), and sans-style names such as 黑体 and 微软雅黑 map to
 * hei().
 */
#include "core/fontfaces.h"

#include <QHash>

namespace zentavo::fontfaces {

namespace {

const QHash<QString, QString> &table() {
    // The table is built once, on the first call, as a function-local static, and every later call
    // reads the same map.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const char *n : {"宋体", "新宋体", "SimSun", "NSimSun", "仿宋", "仿宋_GB2312", "楷体",
                              "楷体_GB2312", "华文宋体", "STSong", "隶书"})
            m.insert(QString::fromUtf8(n), song());
        for (const char *n : {"黑体", "SimHei", "微软雅黑", "Microsoft YaHei", "幼圆"})
            m.insert(QString::fromUtf8(n), hei());
        return m;
    }();
    return map;
}

} // namespace

QString song() {
    return QStringLiteral("Noto Serif CJK SC");
}
QString hei() {
    return QStringLiteral("Noto Sans CJK SC");
}

QString installed(const QString &family) {
    return table().value(family, family);
}

QStringList names() {
    // The names come back in QHash order, not sorted.
    return table().keys();
}

} // namespace zentavo::fontfaces
