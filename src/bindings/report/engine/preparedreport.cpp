/*
 * Reads and writes prepared reports as a QDataStream file. The file holds a magic number and a
 * format version, the page count, then each page's size, rotation and items, in a fixed field
 * order that the two stream operators here must keep identical. Saving goes through QSaveFile, so
 * the target is replaced only on a successful commit. Loading accepts versions 1 up to kVersion,
 * fills a fresh report and assigns it only when the whole stream read without error, so a failed
 * load leaves the existing pages untouched.
 */
#include "bindings/report/engine/preparedreport.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace zentavo {

namespace {
// Files whose first word differs are rejected by load as not being prepared reports.
const quint32 kMagic = 0x5a525052; // "ZRPR"
// Version 2 adds each page's rotation.
const quint32 kVersion = 2;

QDataStream &operator<<(QDataStream &s, const PreparedItem &i) {
    s << qint32(i.kind) << i.name << i.rect << i.text << i.font.family << i.font.size << i.font.bold
      << i.font.italic << i.font.underline << i.color << i.fill << qint32(i.hAlign)
      << qint32(i.vAlign) << i.wordWrap << i.frame.left << i.frame.top << i.frame.right
      << i.frame.bottom << i.frame.width << i.frame.color << i.image << i.keepAspect << i.symbology
      << i.error << i.lineWidth << i.line;
    return s;
}

QDataStream &operator>>(QDataStream &s, PreparedItem &i) {
    qint32 kind, h, v;
    s >> kind >> i.name >> i.rect >> i.text >> i.font.family >> i.font.size >> i.font.bold >>
        i.font.italic >> i.font.underline >> i.color >> i.fill >> h >> v >> i.wordWrap >>
        i.frame.left >> i.frame.top >> i.frame.right >> i.frame.bottom >> i.frame.width >>
        i.frame.color >> i.image >> i.keepAspect >> i.symbology >> i.error >> i.lineWidth >> i.line;
    // Enum values read from disk are clamped into their enum's range, so a bad number becomes the
    // first or last value instead of an undefined one; e.g. a kind of 9 reads as Rect and -1 as
    // Text.
    i.kind = PreparedItem::Kind(qBound(0, int(kind), int(PreparedItem::Rect)));
    i.hAlign = HAlign(qBound(0, int(h), int(HAlign::Justify)));
    i.vAlign = VAlign(qBound(0, int(v), int(VAlign::Bottom)));
    return s;
}
} // namespace

QStringList PreparedPage::texts() const {
    QStringList out;
    for (const PreparedItem &i : items)
        if (i.kind == PreparedItem::Text)
            out << i.text;
    return out;
}

// Each page is listed at most once, on its first matching text item.
QList<int> PreparedReport::pagesWithText(const QString &text) const {
    QList<int> out;
    for (int p = 0; p < pages.size(); ++p) {
        for (const PreparedItem &i : pages[p].items) {
            if (i.kind == PreparedItem::Text && i.text.contains(text)) {
                out << p;
                break;
            }
        }
    }
    return out;
}

const PreparedItem *PreparedReport::item(int page, const QString &name) const {
    const auto all = items(page, name);
    return all.isEmpty() ? nullptr : all.first();
}

// A page number out of range gives an empty list; the pointers point into pages and stay valid
// only while pages is unchanged.
QList<const PreparedItem *> PreparedReport::items(int page, const QString &name) const {
    QList<const PreparedItem *> out;
    if (page < 0 || page >= pages.size())
        return out;
    for (const PreparedItem &i : pages[page].items)
        if (i.name == name)
            out << &i;
    return out;
}

bool PreparedReport::save(const QString &path, QString *error) const {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QDataStream s(&f);
    // Both save and load fix the stream version, so QRectF, QColor, QImage and the other values
    // are encoded the same way on both sides.
    s.setVersion(QDataStream::Qt_6_4);
    s << kMagic << kVersion << qint32(pages.size());
    for (const PreparedPage &p : pages) {
        s << p.width << p.height << qint32(p.rotation) << qint32(p.items.size());
        for (const PreparedItem &i : p.items)
            s << i;
    }
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool PreparedReport::load(const QString &path, QString *error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QDataStream s(&f);
    s.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, version = 0;
    qint32 count = 0;
    s >> magic >> version;
    // Version 0, or a version newer than kVersion, is refused; a wrong magic takes precedence in
    // the message.
    if (magic != kMagic || version == 0 || version > kVersion) {
        if (error)
            *error = magic != kMagic ? QStringLiteral("不是已生成的报表文件")
                                     : QStringLiteral("文件由较新版本的程序保存");
        return false;
    }
    s >> count;
    PreparedReport out;
    for (qint32 p = 0; p < count && s.status() == QDataStream::Ok; ++p) {
        PreparedPage page;
        qint32 n = 0;
        s >> page.width >> page.height;
        // Version 1 files carry no rotation, so their pages keep the default 0. A value that
        // isPageRotation rejects marks the stream corrupt, which stops both loops.
        if (version >= 2) {
            qint32 rotation = 0;
            s >> rotation;
            if (!isPageRotation(rotation))
                s.setStatus(QDataStream::ReadCorruptData);
            page.rotation = rotation;
        }
        s >> n;
        for (qint32 k = 0; k < n && s.status() == QDataStream::Ok; ++k) {
            PreparedItem item;
            s >> item;
            page.items.append(item);
        }
        out.pages.append(page);
    }
    // A negative count skips the loop while the stream is still Ok, so the count is checked here
    // separately.
    if (s.status() != QDataStream::Ok || count < 0) {
        if (error)
            *error = QStringLiteral("文件已损坏");
        return false;
    }
    *this = out;
    return true;
}

} // namespace zentavo
