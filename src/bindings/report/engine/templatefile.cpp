/*
 * Converts a ReportTemplate to and from indented JSON text and moves that text to and from disk.
 * toJson writes the page setup, then each band with its objects through writeObject, rounding
 * lengths to 1/1000 mm and leaving out values equal to the defaults. fromJson parses the text,
 * checks the format marker and version, then reads the page, the bands and the objects. Any nested
 * reader may throw Refusal; fromJson catches it once and turns it into a Result, so unknown keys
 * or names become Status::Unknown instead of being dropped. fromJson and load reset *tpl to an
 * empty template first and assign the parsed one only after everything was read.
 */
#include "bindings/report/engine/templatefile.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <cmath>

namespace zentavo {

namespace {

// The marker every file must carry under "format"; fromJson refuses any other value as Malformed
// before reading anything else.
const QString kFormat = QStringLiteral("zentavo-report");
// Far beyond any real template (pictures included); a larger file is refused unread.
constexpr qint64 kMaxFileBytes = 32LL * 1024 * 1024;
// An object's text, expression or condition; a page holds a few thousand characters at most,
// and laying out millions would hold the program for minutes.
constexpr qsizetype kMaxText = 100000;

// Thrown inside the reader only; fromJson turns it into a Result.
struct Refusal {
    // Malformed for values of the wrong shape or range, Unknown for keys, types or names this
    // version does not know.
    TemplateFile::Status status;
    // Names where the refusal happened; it becomes Result::detail and is shown inside the text
    // from message.
    QString detail;
};

// Applied only when writing; reading takes numbers as stored. Example: 12.34567 becomes 12345.67,
// rounds to 12346, and is written as 12.346.
double mm(double v) {
    // Keeps files readable: 1/1000 mm is far below any printer's resolution.
    return std::round(v * 1000.0) / 1000.0;
}

// Opaque colours are written as #RRGGBB and others as #AARRGGBB, so alpha survives a round trip;
// readColor parses both forms through QColor::fromString.
QString colorText(const QColor &c) {
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// An absent key gives the fallback. A present value that does not parse as a colour is Malformed;
// this includes JSON null or a number, which toString turns into an empty string.
QColor readColor(const QJsonValue &v, const QColor &fallback, const QString &where) {
    if (v.isUndefined())
        return fallback;
    const QColor c = QColor::fromString(v.toString());
    if (!c.isValid())
        throw Refusal{TemplateFile::Status::Malformed, where + QStringLiteral(" 颜色")};
    return c;
}

// The spellings here and in vAlignKey must match the tables readObject passes to readEnum, or a
// saved file would be refused as Unknown when it is loaded again.
QString hAlignKey(HAlign a) {
    switch (a) {
    case HAlign::Left:
        return QStringLiteral("left");
    case HAlign::Center:
        return QStringLiteral("center");
    case HAlign::Right:
        return QStringLiteral("right");
    case HAlign::Justify:
        return QStringLiteral("justify");
    }
    return {};
}

QString vAlignKey(VAlign a) {
    switch (a) {
    case VAlign::Top:
        return QStringLiteral("top");
    case VAlign::Center:
        return QStringLiteral("center");
    case VAlign::Bottom:
        return QStringLiteral("bottom");
    }
    return {};
}

// These keys must match the DisplayFormat table in readObject.
QString formatKindKey(DisplayFormat::Kind k) {
    switch (k) {
    case DisplayFormat::None:
        return QStringLiteral("none");
    case DisplayFormat::Number:
        return QStringLiteral("number");
    case DisplayFormat::Money:
        return QStringLiteral("money");
    case DisplayFormat::Date:
        return QStringLiteral("date");
    }
    return {};
}

// An absent key gives the fallback. Any other value, including a non-string, must equal one of the
// listed keys exactly and with the same case; otherwise the refusal is Unknown and carries the
// value.
template <typename E>
E readEnum(const QJsonValue &v, E fallback, std::initializer_list<std::pair<const char *, E>> keys,
           const QString &where) {
    if (v.isUndefined())
        return fallback;
    const QString s = v.toString();
    for (const auto &[key, value] : keys)
        if (s == QLatin1String(key))
            return value;
    throw Refusal{TemplateFile::Status::Unknown, where + QStringLiteral(": ") + s};
}

// Name and geometry are written for every kind, then only the fields that kind uses. Values equal
// to a default-built ReportObject are left out, and readObject fills absent keys with those same
// defaults. The font is always written for text objects.
QJsonObject writeObject(const ReportObject &o) {
    const ReportObject d; // defaults are left out to keep files short
    QJsonObject j;
    j["type"] = objectKindKey(o.kind);
    j["name"] = o.name;
    j["x"] = mm(o.rect.x());
    j["y"] = mm(o.rect.y());
    j["width"] = mm(o.rect.width());
    j["height"] = mm(o.rect.height());
    if (!o.visible)
        j["visible"] = false;
    // A barcode's content is stored as its text, so both kinds write it.
    if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode)
        j["text"] = o.text;
    if (o.kind == ObjectKind::Text) {
        QJsonObject f;
        f["family"] = o.font.family;
        f["size"] = o.font.size;
        if (o.font.bold)
            f["bold"] = true;
        if (o.font.italic)
            f["italic"] = true;
        if (o.font.underline)
            f["underline"] = true;
        j["font"] = f;
        if (o.color != d.color)
            j["color"] = colorText(o.color);
        if (o.hAlign != d.hAlign)
            j["align"] = hAlignKey(o.hAlign);
        if (o.vAlign != d.vAlign)
            j["valign"] = vAlignKey(o.vAlign);
        // Written only when it is false, because readObject reads an absent key as true.
        if (o.wordWrap != d.wordWrap)
            j["wordWrap"] = o.wordWrap;
        if (o.stretch)
            j["stretch"] = true;
        if (o.format.kind != DisplayFormat::None) {
            QJsonObject f2;
            f2["kind"] = formatKindKey(o.format.kind);
            if (!o.format.pattern.isEmpty())
                f2["pattern"] = o.format.pattern;
            j["format"] = f2;
        }
    }
    if (o.fill.isValid())
        j["fill"] = colorText(o.fill);
    // A rectangle always gets a frame entry, even with no sides on, so its width and colour are
    // kept. Each side is one letter; readObject tests each letter with contains, so their order
    // does not matter.
    if (o.frame.any() || o.kind == ObjectKind::Rect) {
        QString sides;
        if (o.frame.left)
            sides += u'l';
        if (o.frame.top)
            sides += u't';
        if (o.frame.right)
            sides += u'r';
        if (o.frame.bottom)
            sides += u'b';
        QJsonObject f;
        f["sides"] = sides;
        f["width"] = mm(o.frame.width);
        f["color"] = colorText(o.frame.color);
        j["frame"] = f;
    }
    if (o.kind == ObjectKind::Picture) {
        if (!o.field.isEmpty())
            j["field"] = o.field;
        if (!o.keepAspect)
            j["keepAspect"] = false;
        // The picture is embedded as base64-encoded PNG text. readObject decodes it and converts
        // it to ARGB32, so a reloaded picture always has that format.
        if (!o.picture.isNull()) {
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            o.picture.save(&buf, "PNG");
            j["image"] = QString::fromLatin1(png.toBase64());
        }
    }
    if (o.kind == ObjectKind::Barcode) {
        j["symbology"] = o.symbology;
        if (!o.showText)
            j["showText"] = false;
    }
    // Only lines write lineWidth; other kinds reload with the default.
    if (o.kind == ObjectKind::Line)
        j["lineWidth"] = mm(o.lineWidth);
    return j;
}

// Every key writeObject can emit. checkKeys refuses any other key in an object, so a key added to
// writeObject must be added here as well.
const QSet<QString> kObjectKeys = {
    "type",  "name",  "x",          "y",      "width",     "height",   "visible",  "text",
    "font",  "color", "align",      "valign", "wordWrap",  "stretch",  "format",   "fill",
    "frame", "field", "keepAspect", "image",  "symbology", "showText", "lineWidth"};

// Keys are only checked, not required. The first unknown key aborts the whole read as Unknown and
// names that key.
void checkKeys(const QJsonObject &j, const QSet<QString> &known, const QString &where) {
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!known.contains(it.key()))
            throw Refusal{TemplateFile::Status::Unknown, where + QStringLiteral(": ") + it.key()};
}

// An absent key gives the fallback. A present value that is not a JSON number, such as the string
// "12", null or a boolean, is Malformed and names the key.
double readNumber(const QJsonObject &j, const char *key, double fallback, const QString &where) {
    const QJsonValue v = j.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isDouble())
        throw Refusal{TemplateFile::Status::Malformed,
                      where + QStringLiteral(" ") + QLatin1String(key)};
    return v.toDouble();
}

// The type is checked before the keys, so an unknown type is reported as the type and not as its
// first unfamiliar key. The name must not be empty; fromJson checks that it is unique across all
// bands.
ReportObject readObject(const QJsonObject &j) {
    ReportObject o;
    const QString where = QStringLiteral("对象 ") + j.value("name").toString();
    if (!objectKindFromKey(j.value("type").toString(), &o.kind))
        throw Refusal{TemplateFile::Status::Unknown,
                      where + QStringLiteral(" 类型 ") + j.value("type").toString()};
    checkKeys(j, kObjectKeys, where);
    o.name = j.value("name").toString();
    if (o.name.isEmpty())
        throw Refusal{TemplateFile::Status::Malformed, QStringLiteral("对象没有名称")};
    o.rect = QRectF(readNumber(j, "x", 0, where), readNumber(j, "y", 0, where),
                    readNumber(j, "width", 0, where), readNumber(j, "height", 0, where));
    // Booleans are read with toBool(default), so a value that is not a boolean gives the default
    // and is not refused.
    o.visible = j.value("visible").toBool(true);
    o.text = j.value("text").toString();
    if (o.text.size() > kMaxText)
        throw Refusal{TemplateFile::Status::Malformed, where + QStringLiteral(" 文字太长")};
    // An absent or empty font object keeps the ReportFont defaults. In a present font, a missing
    // bold, italic or underline reads as false.
    const QJsonObject f = j.value("font").toObject();
    if (!f.isEmpty()) {
        o.font.family = f.value("family").toString(o.font.family);
        o.font.size = f.value("size").toDouble(o.font.size);
        o.font.bold = f.value("bold").toBool();
        o.font.italic = f.value("italic").toBool();
        o.font.underline = f.value("underline").toBool();
    }
    o.color = readColor(j.value("color"), o.color, where);
    // The default fill is an invalid colour, which means transparent. This matches writeObject,
    // which writes fill only when it is valid.
    o.fill = readColor(j.value("fill"), QColor(), where);
    o.hAlign = readEnum<HAlign>(j.value("align"), HAlign::Left,
                                {{"left", HAlign::Left},
                                 {"center", HAlign::Center},
                                 {"right", HAlign::Right},
                                 {"justify", HAlign::Justify}},
                                where);
    o.vAlign = readEnum<VAlign>(
        j.value("valign"), VAlign::Top,
        {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}}, where);
    o.wordWrap = j.value("wordWrap").toBool(true);
    o.stretch = j.value("stretch").toBool(false);
    const QJsonObject fmt = j.value("format").toObject();
    if (!fmt.isEmpty()) {
        o.format.kind = readEnum<DisplayFormat::Kind>(fmt.value("kind"), DisplayFormat::None,
                                                      {{"none", DisplayFormat::None},
                                                       {"number", DisplayFormat::Number},
                                                       {"money", DisplayFormat::Money},
                                                       {"date", DisplayFormat::Date}},
                                                      where);
        o.format.pattern = fmt.value("pattern").toString();
    }
    // An absent frame leaves all sides off, with the default width and colour.
    const QJsonObject fr = j.value("frame").toObject();
    if (!fr.isEmpty()) {
        const QString sides = fr.value("sides").toString();
        o.frame.left = sides.contains(u'l');
        o.frame.top = sides.contains(u't');
        o.frame.right = sides.contains(u'r');
        o.frame.bottom = sides.contains(u'b');
        o.frame.width = readNumber(fr, "width", o.frame.width, where);
        o.frame.color = readColor(fr.value("color"), o.frame.color, where);
    }
    o.field = j.value("field").toString();
    o.keepAspect = j.value("keepAspect").toBool(true);
    // An image is decoded for any kind. Text that does not decode to an image is Malformed.
    const QString image = j.value("image").toString();
    if (!image.isEmpty()) {
        o.picture = QImage::fromData(QByteArray::fromBase64(image.toLatin1()));
        if (o.picture.isNull())
            throw Refusal{TemplateFile::Status::Malformed, where + QStringLiteral(" 图片")};
        o.picture = o.picture.convertToFormat(QImage::Format_ARGB32);
    }
    // Symbology is read and checked only for barcodes; other kinds keep the default even when the
    // key is present.
    if (o.kind == ObjectKind::Barcode) {
        o.symbology = j.value("symbology").toString(o.symbology);
        if (o.symbology != "code128" && o.symbology != "ean13" && o.symbology != "qr" &&
            o.symbology != "auto")
            throw Refusal{TemplateFile::Status::Unknown,
                          where + QStringLiteral(" 条码类型 ") + o.symbology};
    }
    // These two keys are read for every kind, although writeObject emits them only for barcodes
    // and lines.
    o.showText = j.value("showText").toBool(true);
    o.lineWidth = readNumber(j, "lineWidth", o.lineWidth, where);
    return o;
}

} // namespace

// The root holds format, version, page and bands. rotate is left out when it is 0, which fromJson
// reads back as 0. Margins go in the order left, top, right, bottom, the order fromJson indexes.
QByteArray TemplateFile::toJson(const ReportTemplate &tpl) {
    QJsonObject root;
    root["format"] = kFormat;
    root["version"] = kVersion;
    QJsonObject page;
    page["paper"] = tpl.page.paper;
    page["width"] = mm(tpl.page.width);
    page["height"] = mm(tpl.page.height);
    page["margins"] = QJsonArray{mm(tpl.page.leftMargin), mm(tpl.page.topMargin),
                                 mm(tpl.page.rightMargin), mm(tpl.page.bottomMargin)};
    if (tpl.page.rotation != 0)
        page["rotate"] = tpl.page.rotation;
    root["page"] = page;
    QJsonArray bands;
    for (const ReportBand &b : tpl.bands) {
        QJsonObject jb;
        jb["type"] = bandTypeKey(b.type);
        jb["name"] = b.name;
        jb["height"] = mm(b.height);
        if (!b.dataset.isEmpty())
            jb["dataset"] = b.dataset;
        if (!b.condition.isEmpty())
            jb["condition"] = b.condition;
        if (b.stretch)
            jb["stretch"] = true;
        QJsonArray objects;
        for (const ReportObject &o : b.objects)
            objects.append(writeObject(o));
        jb["objects"] = objects;
        bands.append(jb);
    }
    root["bands"] = bands;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Checks run in this order: JSON parse, object root, format marker, version, body. A missing or
// non-integer version reads as 0 and is Malformed. A version of 2 against kVersion 1 gives Newer
// with "2" as detail, reported before any key check could call the file Unknown.
TemplateFile::Result TemplateFile::fromJson(const QByteArray &json, ReportTemplate *tpl) {
    *tpl = ReportTemplate();
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    if (doc.isNull() || !doc.isObject())
        return {Status::Malformed, perr.errorString()};
    const QJsonObject root = doc.object();
    if (root.value("format").toString() != kFormat)
        return {Status::Malformed, QStringLiteral("不是报表模板")};
    const int version = root.value("version").toInt(0);
    if (version > kVersion)
        return {Status::Newer, QString::number(version)};
    if (version < 1)
        return {Status::Malformed, QStringLiteral("版本号")};
    // The template is built in out and copied to *tpl only after every band is read, so any
    // refusal leaves *tpl empty.
    ReportTemplate out;
    try {
        checkKeys(root, {"format", "version", "page", "bands"}, QStringLiteral("报表"));
        const QJsonObject page = root.value("page").toObject();
        checkKeys(page, {"paper", "width", "height", "margins", "rotate"}, QStringLiteral("页面"));
        out.page.paper = page.value("paper").toString(out.page.paper);
        out.page.width = readNumber(page, "width", out.page.width, QStringLiteral("页面"));
        out.page.height = readNumber(page, "height", out.page.height, QStringLiteral("页面"));
        const QJsonArray margins = page.value("margins").toArray();
        // Margins are taken only as an array of exactly four; any other shape keeps the 10 mm
        // defaults.
        if (margins.size() == 4) {
            out.page.leftMargin = margins[0].toDouble();
            out.page.topMargin = margins[1].toDouble();
            out.page.rightMargin = margins[2].toDouble();
            out.page.bottomMargin = margins[3].toDouble();
        }
        // Each side of the page must be in (0, 5000] mm.
        if (out.page.width <= 0 || out.page.height <= 0 || out.page.width > 5000 ||
            out.page.height > 5000)
            throw Refusal{Status::Malformed, QStringLiteral("纸张大小")};
        // Rotation is read as a double, so 90.0 passes and 45 is refused as Unknown with its
        // value. After that check the int cast is exact.
        const double rotate = readNumber(page, "rotate", 0, QStringLiteral("页面"));
        if (rotate != 0 && rotate != 90 && rotate != 180 && rotate != 270)
            throw Refusal{Status::Unknown, QStringLiteral("页面旋转 ") + QString::number(rotate) +
                                               QStringLiteral("°")};
        out.page.rotation = int(rotate);
        // One set spans all bands, so object names are unique in the whole template. Band names
        // are not checked.
        QSet<QString> names;
        for (const QJsonValue &vb : root.value("bands").toArray()) {
            const QJsonObject jb = vb.toObject();
            ReportBand b;
            const QString where = QStringLiteral("区域 ") + jb.value("name").toString();
            if (!bandTypeFromKey(jb.value("type").toString(), &b.type))
                throw Refusal{Status::Unknown,
                              where + QStringLiteral(" 类型 ") + jb.value("type").toString()};
            checkKeys(jb, {"type", "name", "height", "dataset", "condition", "stretch", "objects"},
                      where);
            b.name = jb.value("name").toString();
            b.height = readNumber(jb, "height", b.height, where);
            // A band height of zero is allowed.
            if (b.height < 0 || b.height > 5000)
                throw Refusal{Status::Malformed, where + QStringLiteral(" 高度")};
            b.dataset = jb.value("dataset").toString();
            b.condition = jb.value("condition").toString();
            if (b.condition.size() > kMaxText)
                throw Refusal{Status::Malformed, where + QStringLiteral(" 条件太长")};
            b.stretch = jb.value("stretch").toBool();
            for (const QJsonValue &vo : jb.value("objects").toArray()) {
                // Bands and objects keep their file order; they are appended as read and not
                // re-sorted.
                ReportObject o = readObject(vo.toObject());
                if (names.contains(o.name))
                    throw Refusal{Status::Malformed, QStringLiteral("对象名称重复: ") + o.name};
                names.insert(o.name);
                b.objects.append(o);
            }
            out.bands.append(b);
        }
    } catch (const Refusal &r) {
        return {r.status, r.detail};
    }
    *tpl = out;
    return {};
}

// A missing file is checked first and gives Missing with an empty template. The size is checked
// after opening and before readAll, so a file over kMaxFileBytes is never read into memory.
TemplateFile::Result TemplateFile::load(const QString &path, ReportTemplate *tpl) {
    *tpl = ReportTemplate();
    QFile f(path);
    if (!f.exists())
        return {Status::Missing, {}};
    if (!f.open(QIODevice::ReadOnly))
        return {Status::IoError, f.errorString()};
    if (f.size() > kMaxFileBytes)
        return {Status::Malformed, QStringLiteral("文件太大")};
    return fromJson(f.readAll(), tpl);
}

// QSaveFile writes to a temporary file and replaces path only on commit, so a failed open or
// commit gives IoError and leaves the old file as it was.
TemplateFile::Result TemplateFile::save(const QString &path, const ReportTemplate &tpl) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {Status::IoError, f.errorString()};
    f.write(toJson(tpl));
    if (!f.commit())
        return {Status::IoError, f.errorString()};
    return {};
}

// Ok and Missing give empty text, so a caller can skip the dialog. Malformed, Newer and Unknown
// embed the file name and the detail; IoError embeds the file name and the system's error string.
QString TemplateFile::message(const Result &result, const QString &fileName) {
    switch (result.status) {
    case Status::Ok:
    case Status::Missing:
        return {};
    case Status::Malformed:
        return QStringLiteral("报表文件“%1”已损坏，无法读取（%2）。\r已打开空白报表。")
            .arg(fileName, result.detail);
    case Status::Newer:
        return QStringLiteral("报表文件“%1”由较新版本的程序保存（格式版本 %2），"
                              "本程序无法打开。\r已打开空白报表。")
            .arg(fileName, result.detail);
    case Status::Unknown:
        return QStringLiteral("报表文件“%1”含有本程序不认识的内容（%2）。\r已打开空白报表。")
            .arg(fileName, result.detail);
    case Status::IoError:
        return QStringLiteral("报表文件“%1”无法读写：%2").arg(fileName, result.detail);
    }
    return {};
}

} // namespace zentavo
