/*
 * Supplies the lookup tables and geometry helpers for report templates. They convert band and
 * object types to and from their stored keys and captions, give the standard paper sizes in
 * millimetres, and map a page turned by 0, 90, 180 or 270 degrees onto its sheet. The
 * ReportTemplate methods search bands and objects by name, make new names unique, and insert bands
 * in type order.
 */
#include "bindings/report/engine/reporttemplate.h"

#include <QSizeF>
#include <array>

namespace zentavo {

namespace {
struct BandInfo {
    BandType type;
    const char *key;
    const char *caption;
};
// The key is the stored name of a band type and the caption is its display name. Lookups scan this
// table in order, so a type or key missing from it yields an empty string or false.
const std::array<BandInfo, 8> kBands = {{
    {BandType::ReportTitle, "reportTitle", "报表标题"},
    {BandType::PageHeader, "pageHeader", "页眉"},
    {BandType::GroupHeader, "groupHeader", "分组页眉"},
    {BandType::MasterData, "masterData", "主数据"},
    {BandType::GroupFooter, "groupFooter", "分组页脚"},
    {BandType::MasterFooter, "masterFooter", "主数据页脚"},
    {BandType::ReportSummary, "reportSummary", "报表合计"},
    {BandType::PageFooter, "pageFooter", "页脚"},
}};

struct KindInfo {
    ObjectKind kind;
    const char *key;
};
const std::array<KindInfo, 5> kKinds = {{
    {ObjectKind::Text, "text"},
    {ObjectKind::Picture, "picture"},
    {ObjectKind::Barcode, "barcode"},
    {ObjectKind::Line, "line"},
    {ObjectKind::Rect, "rect"},
}};
} // namespace

QString bandTypeKey(BandType type) {
    for (const auto &b : kBands)
        if (b.type == type)
            return QString::fromLatin1(b.key);
    return {};
}

// Keys match case-sensitively. On failure *type is left untouched.
bool bandTypeFromKey(const QString &key, BandType *type) {
    for (const auto &b : kBands) {
        if (key == QLatin1String(b.key)) {
            *type = b.type;
            return true;
        }
    }
    return false;
}

QString bandTypeCaption(BandType type) {
    for (const auto &b : kBands)
        if (b.type == type)
            return QString::fromUtf8(b.caption);
    return {};
}

QString objectKindKey(ObjectKind kind) {
    for (const auto &k : kKinds)
        if (k.kind == kind)
            return QString::fromLatin1(k.key);
    return {};
}

bool objectKindFromKey(const QString &key, ObjectKind *kind) {
    for (const auto &k : kKinds) {
        if (key == QLatin1String(k.key)) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

// Sizes are portrait width × height in millimetres. An unknown name returns a default QSizeF,
// which is invalid (−1 × −1).
QSizeF paperSize(const QString &paper) {
    if (paper == QLatin1String("A4"))
        return {210, 297};
    if (paper == QLatin1String("A5"))
        return {148, 210};
    if (paper == QLatin1String("A3"))
        return {297, 420};
    if (paper == QLatin1String("B5"))
        return {176, 250};
    if (paper == QLatin1String("Letter"))
        return {215.9, 279.4};
    return {};
}

bool isPageRotation(int degrees) {
    return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

QSizeF rotatedSize(double width, double height, int degrees) {
    return degrees == 90 || degrees == 270 ? QSizeF(height, width) : QSizeF(width, height);
}

// For 90: a point is first turned, (x, y) → (−y, x), then shifted by height, giving (height − y,
// x). Page (0, 0) lands at sheet (height, 0), its top-right corner. Angles other than 90, 180 and
// 270 give the identity.
QTransform pageToSheet(double width, double height, int degrees) {
    // Qt's y axis points down, so a positive angle turns clockwise; each turn is followed by
    // the shift that brings the turned page back onto the sheet.
    QTransform t;
    switch (degrees) {
    case 90: // the page's top edge runs down the sheet's right edge
        t.translate(height, 0);
        t.rotate(90);
        break;
    case 180:
        t.translate(width, height);
        t.rotate(180);
        break;
    case 270: // the page's top edge runs up the sheet's left edge
        t.translate(0, width);
        t.rotate(270);
        break;
    default:
        break;
    }
    return t;
}

QSizeF ReportPageSetup::sheetSize() const {
    return rotatedSize(width, height, rotation);
}

ReportObject *ReportTemplate::findObject(const QString &name) {
    for (ReportBand &band : bands)
        for (ReportObject &o : band.objects)
            if (o.name == name)
                return &o;
    return nullptr;
}

// Reuses the non-const search, which only reads. The first object with the name wins, in band
// order.
const ReportObject *ReportTemplate::findObject(const QString &name) const {
    return const_cast<ReportTemplate *>(this)->findObject(name);
}

ReportBand *ReportTemplate::findBand(const QString &name) {
    for (ReportBand &band : bands)
        if (band.name == name)
            return &band;
    return nullptr;
}

QStringList ReportTemplate::objectNames() const {
    QStringList names;
    for (const ReportBand &band : bands)
        for (const ReportObject &o : band.objects)
            names << o.name;
    return names;
}

// Band names share the namespace with object names. If "text1" and "text2" are taken,
// uniqueName("text") returns "text3".
QString ReportTemplate::uniqueName(const QString &prefix) const {
    QStringList used = objectNames();
    for (const ReportBand &band : bands)
        used << band.name;
    for (int i = 1;; ++i) {
        const QString name = prefix + QString::number(i);
        if (!used.contains(name))
            return name;
    }
}

int ReportTemplate::insertBand(const ReportBand &band) {
    // Bands of the same type keep the order they were added in; a group footer goes after
    // the master data band so that the first footer closes the innermost group.
    qsizetype at = bands.size();
    for (qsizetype i = 0; i < bands.size(); ++i) {
        // Inserts before the first band whose numeric type is greater. With existing types [0, 1,
        // 3], a band of type 2 goes at index 2, and a second band of type 1 goes after the first
        // one.
        if (int(bands[i].type) > int(band.type)) {
            at = i;
            break;
        }
    }
    bands.insert(at, band);
    return int(at);
}

} // namespace zentavo
