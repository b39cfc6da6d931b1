#include "bindings/report/engine/reportexporter.h"

#include "bindings/report/engine/reportpainter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRawFont>
#include <algorithm>
#include <xlsxwriter.h>

namespace zentavo {

namespace {

// Pages go out as their sheets: a page turned for the printer's feed is as wide as the page
// is high, and the painter turns its content.
QPageLayout layoutFor(const PreparedPage &page) {
    // QPageSize is portrait; the orientation turns it for wide sheets such as continuous forms.
    const QSizeF sheet = page.sheetSize();
    const bool landscape = sheet.width() > sheet.height();
    const QSizeF portrait = landscape ? sheet.transposed() : sheet;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// On a printer, a page that is no standard sheet is a form loaded as it is (continuous
// delivery-note paper 241 mm wide and 140 mm long): it goes to the queue with its real width
// and length, unturned, or the printer would print it across two forms; so does a cheque fed
// short edge first, as an 80 x 225 mm form whose content the painter has turned. Standard
// sheets keep their size and are turned for wide pages.
QPageLayout printLayoutFor(const PreparedPage &page) {
    const QSizeF size = page.sheetSize();
    if (QPageSize::id(size, QPageSize::Millimeter, QPageSize::FuzzyOrientationMatch) !=
        QPageSize::Custom)
        return layoutFor(page);
    return QPageLayout(QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Code points that CJK fonts draw with the glyph of a unified ideograph: Kangxi radicals
// and radical supplements (U+2E80..U+2FDF) mapped to that ideograph.
const QHash<ushort, ushort> &radicalTwins() {
    static const QHash<ushort, ushort> twins = [] {
        QHash<ushort, ushort> map;
        for (const QString &family :
             {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")}) {
            QFont font(family);
            font.setPixelSize(64);
            const QRawFont raw = QRawFont::fromFont(font);
            if (!raw.isValid())
                continue;
            QString unified;
            for (char16_t c = 0x4E00; c <= 0x9FFF; ++c)
                unified += QChar(c);
            QString radicals;
            for (char16_t c = 0x2E80; c <= 0x2FDF; ++c)
                radicals += QChar(c);
            const QList<quint32> ug = raw.glyphIndexesForString(unified);
            const QList<quint32> rg = raw.glyphIndexesForString(radicals);
            QHash<quint32, ushort> byGlyph;
            for (qsizetype i = ug.size() - 1; i >= 0; --i)
                if (ug[i])
                    byGlyph.insert(ug[i], ushort(0x4E00 + i));
            for (qsizetype i = 0; i < rg.size(); ++i) {
                const ushort r = ushort(0x2E80 + i);
                if (rg[i] && byGlyph.contains(rg[i]) && !map.contains(r))
                    map.insert(r, byGlyph.value(rg[i]));
            }
        }
        // Kangxi radicals fold to their ideographs by compatibility decomposition.
        for (char16_t c = 0x2F00; c <= 0x2FD5; ++c) {
            const QString d = QString(QChar(c)).normalized(QString::NormalizationForm_KC);
            if (!map.contains(c) && d.size() == 1 && d[0].unicode() >= 0x4E00)
                map.insert(c, d[0].unicode());
        }
        return map;
    }();
    return twins;
}

// Qt's PDF writer builds the text layer of an embedded font by taking, for every glyph, the
// lowest code point the font maps to it. Noto CJK maps 心, 日, 人, 民, ... and their radical
// twins to the same glyphs, so copied or extracted text would come out as radicals. The
// ToUnicode maps are plain text of fixed-width hex codes, so they are corrected in place.
void fixTextLayer(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return;
    QByteArray pdf = f.readAll();
    const QHash<ushort, ushort> &twins = radicalTwins();
    bool changed = false;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype begin = pdf.indexOf("begincmap", pos);
        if (begin < 0)
            break;
        const qsizetype end = pdf.indexOf("endcmap", begin);
        if (end < 0)
            break;
        for (qsizetype i = begin; i + 5 < end; ++i) {
            if (pdf[i] != '<' || pdf[i + 5] != '>')
                continue;
            bool ok = false;
            const ushort code = pdf.mid(i + 1, 4).toUShort(&ok, 16);
            if (!ok || code < 0x2E80 || code > 0x2FDF || !twins.contains(code))
                continue;
            const QByteArray hex = QByteArray::number(twins.value(code), 16).toUpper();
            pdf.replace(i + 1, 4, hex.rightJustified(4, '0'));
            changed = true;
        }
        pos = end;
    }
    if (changed) {
        f.seek(0);
        f.write(pdf);
    }
}

} // namespace

bool ReportExporter::toPdf(const PreparedReport &report, const QString &path, QString *error) {
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Zentavo"));
    const PreparedPage blank;
    const QList<PreparedPage> &pages = report.pages;
    writer.setPageLayout(layoutFor(pages.isEmpty() ? blank : pages.first()));
    QPainter p;
    if (!p.begin(&writer)) {
        if (error)
            *error = QStringLiteral("无法写入文件 ") + path;
        return false;
    }
    const double s = writer.resolution() / 25.4;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(layoutFor(pages[i]));
            writer.newPage();
        }
        ReportPainter::paintPage(p, pages[i], s);
    }
    p.end();
    fixTextLayer(path);
    if (!QFileInfo(path).exists() || QFileInfo(path).size() == 0) {
        if (error)
            *error = QStringLiteral("无法写入文件 ") + path;
        return false;
    }
    return true;
}

QStringList ReportExporter::toImages(const PreparedReport &report, const QString &prefix,
                                     const QString &format, int dpi, QString *error) {
    QStringList files;
    const QString fmt =
        format.toUpper() == QLatin1String("JPG") ? QStringLiteral("JPEG") : format.toUpper();
    const QString ext =
        fmt == QLatin1String("JPEG") ? QStringLiteral("jpg") : QStringLiteral("png");
    QString base = prefix;
    if (base.endsWith(u'.' + ext, Qt::CaseInsensitive))
        base.chop(ext.size() + 1);
    for (int i = 0; i < report.pages.size(); ++i) {
        const QString file = QStringLiteral("%1_%2.%3").arg(base).arg(i + 1).arg(ext);
        const QImage img = ReportPainter::renderPage(report.pages[i], dpi);
        if (!img.save(file, fmt.toLatin1().constData(), fmt == QLatin1String("JPEG") ? 92 : -1)) {
            if (error)
                *error = QStringLiteral("无法写入文件 ") + file;
            return {};
        }
        files << file;
    }
    return files;
}

QList<QStringList> ReportExporter::textRows(const PreparedReport &report) {
    QList<QStringList> rows;
    for (const PreparedPage &page : report.pages) {
        QList<const PreparedItem *> texts;
        for (const PreparedItem &it : page.items)
            if (it.kind == PreparedItem::Text && !it.text.trimmed().isEmpty())
                texts << &it;
        std::stable_sort(texts.begin(), texts.end(),
                         [](auto *a, auto *b) { return a->rect.top() < b->rect.top(); });
        // Items whose tops lie within 1 mm of the line's first item share a line.
        for (qsizetype i = 0; i < texts.size();) {
            const double top = texts[i]->rect.top();
            qsizetype j = i;
            while (j < texts.size() && texts[j]->rect.top() - top < 1.0)
                ++j;
            QList<const PreparedItem *> line(texts.begin() + i, texts.begin() + j);
            std::stable_sort(line.begin(), line.end(),
                             [](auto *a, auto *b) { return a->rect.left() < b->rect.left(); });
            QStringList row;
            for (const PreparedItem *it : line)
                row << it->text;
            rows << row;
            i = j;
        }
    }
    return rows;
}

bool ReportExporter::toXlsx(const PreparedReport &report, const QString &path, QString *error) {
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb) {
        if (error)
            *error = QStringLiteral("无法写入文件 ") + path;
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    const QList<QStringList> rows = textRows(report);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString t = rows[r][c];
            const QString tt = t.trimmed();
            bool ok = false;
            const double d = tt.toDouble(&ok);
            // Codes such as "0012" stay text; amounts become numbers the sheet can add up.
            const bool leadingZero = tt.size() > 1 && tt.startsWith(u'0') && tt[1] != u'.';
            if (ok && !leadingZero) {
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), d, nullptr);
            } else {
                const QByteArray utf8 = t.toUtf8();
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), utf8.constData(), nullptr);
            }
        }
    }
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QStringLiteral("无法写入文件 ") + path + QStringLiteral("：") +
                     QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    return true;
}

bool ReportExporter::printerReady(const QPrinterInfo &printer, QString *error) {
    QString reason;
    if (printer.isNull() || !QPrinterInfo::availablePrinterNames().contains(printer.printerName()))
        reason = QStringLiteral("打印机“%1”已不存在");
    else if (printer.state() == QPrinter::Error || printer.state() == QPrinter::Aborted)
        reason = QStringLiteral("打印机“%1”已停用或出错");
    if (reason.isEmpty())
        return true;
    if (error)
        *error = reason.arg(printer.printerName());
    return false;
}

bool ReportExporter::print(const PreparedReport &report, QPrinter &printer, int first, int last,
                           QString *error) {
    const int count = report.pageCount();
    if (first <= 0)
        first = 1;
    if (last <= 0 || last > count)
        last = count;
    if (count == 0 || first > last)
        return true;
    printer.setFullPage(true);
    printer.setPageLayout(printLayoutFor(report.pages[first - 1]));
    QPainter p;
    if (!p.begin(&printer)) {
        if (error)
            *error = QStringLiteral("打印机无法开始打印");
        return false;
    }
    const double s = printer.resolution() / 25.4;
    for (int i = first - 1; i < last; ++i) {
        if (i > first - 1) {
            printer.setPageLayout(printLayoutFor(report.pages[i]));
            printer.newPage();
        }
        ReportPainter::paintPage(p, report.pages[i], s);
    }
    p.end();
    return true;
}

} // namespace zentavo
