/*
 * Reads one sheet of an .xlsx workbook into a SheetCollector. Workbook opens the zip and follows
 * the root relationships to the workbook part. From that part it reads the sheet names, their
 * relationship ids and the date1904 flag. It then resolves the requested sheet's part and reads
 * the shared strings and styles parts that the workbook lists, and only then streams the sheet.
 * m_shared and m_dateStyles must be filled before readSheet, because cellValue turns each raw
 * value into text through them. Every part goes through readPart, which bounds its size and
 * reports failure through m_detail.
 */
#include "bindings/xlsxreader.h"

#include "bindings/celltext.h"
#include "bindings/ziparchive.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>

namespace zentavo {

namespace {

// No part of a workbook this program reads comes near this; more is a decompression bomb.
constexpr qint64 kMaxPartBytes = 256LL * 1024 * 1024;
// Cell text nests a few elements deep (<si><r><t>); a file nesting further is refused rather
// than followed, and no cell's text grows past what a cell can show.
constexpr int kMaxNesting = 64;
// Characters of one cell's text; elementText and textOf both raise an error once their text grows
// past it.
constexpr qsizetype kMaxCellText = 1000000;
// Largest column and row numbers parseReference accepts; anything beyond is refused as malformed.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
// Caps the shared-string entries, and readStyles reuses it to cap the number of cellXfs entries.
constexpr int kMaxSharedStrings = 4 * 1024 * 1024;

using PartHandler = std::function<void(QXmlStreamReader &)>;

// One instance serves one read: it holds the open archive and the lookup tables built from its
// parts.
class Workbook {
public:
    explicit Workbook(const QString &path) : m_path(path) {}

    ReadStatus read(const QString &sheetName, SheetCollector &out);

private:
    // Lookup ignores case, because ZipArchive stores entry names lowercased.
    bool hasPart(const QString &name) const { return m_zip.contains(name); }
    // Streams a part through handler; false with m_detail set on any failure.
    bool readPart(const QString &name, const PartHandler &handler);
    QHash<QString, QString> relationships(const QString &partName); // id -> target part
    static QString resolve(const QString &basePart, const QString &target);
    static QString textOf(QXmlStreamReader &xml); // an <si> or <is>: its <t>s, phonetics left out
    static QString elementText(QXmlStreamReader &xml); // the text within, however nested

    bool readSharedStrings(const QString &name);
    bool readStyles(const QString &name);
    bool readSheet(const QString &name, SheetCollector &out);
    QString cellValue(const QString &type, int style, const QString &raw) const;

    QString m_path;
    ZipArchive m_zip;
    // Error text of the last failed readPart, handed on in the ReadStatus.
    QString m_detail;
    // Shared strings in file order; a cell of type s holds an index into this list.
    QStringList m_shared;
    QList<int> m_dateStyles; // per cellXfs index: 0 no date, 1 date, 2 time only
    // Set from workbookPr; passed to CellText::dateSerial for every date-styled number.
    bool m_date1904 = false;
};

bool Workbook::readPart(const QString &name, const PartHandler &handler)
{
    QByteArray content;
    QString error;
    // Besides maxBytes, ZipArchive applies its own per-entry cap.
    if (!m_zip.read(name, kMaxPartBytes, &content, &error)) {
        m_detail = QStringLiteral("part %1: %2").arg(name, error);
        return false;
    }
    // Read through a device, the reader decodes the part piece by piece instead of all at once.
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&buffer);
    // Handlers need only call raiseError and return. Their errors and malformed XML both surface
    // through hasError here.
    handler(xml);
    if (xml.hasError()) {
        m_detail = QStringLiteral("part %1: %2").arg(name, xml.errorString());
        return false;
    }
    return true;
}

// Resolves a target against its owning part like a relative path. For example, base
// "xl/workbook.xml" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml". A leading slash
// ignores the base, so "/xl/styles.xml" gives "xl/styles.xml". A ".." above the root is dropped
// rather than failing, so "../../a.xml" from "xl/workbook.xml" gives "a.xml".
QString Workbook::resolve(const QString &basePart, const QString &target)
{
    QString t = target;
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    if (!t.startsWith(QLatin1Char('/'))) {
        parts = basePart.split(QLatin1Char('/'));
        parts.removeLast();
    }
    for (const QString &p : t.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != QLatin1String("."))
            parts.append(p);
    }
    return parts.join(QLatin1Char('/'));
}

// Reads the .rels part beside partName: "xl/workbook.xml" maps to "xl/_rels/workbook.xml.rels",
// and an empty partName maps to "_rels/.rels", the package root. Each value joins the resolved
// target part and the relationship type with a newline; callers split them with section.
QHash<QString, QString> Workbook::relationships(const QString &partName)
{
    QHash<QString, QString> result;
    const int slash = int(partName.lastIndexOf(QLatin1Char('/')));
    const QString relsName = partName.left(slash + 1) + QStringLiteral("_rels/") +
                             partName.mid(slash + 1) + QStringLiteral(".rels");
    // A part without relationships gives an empty map, not an error.
    if (!hasPart(relsName))
        return result;
    readPart(relsName, [&](QXmlStreamReader &xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("Relationship")) {
                const auto a = xml.attributes();
                // External targets point outside the package, so they are never entered as part
                // names.
                if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                    continue;
                result.insert(a.value(QLatin1String("Id")).toString(),
                              resolve(partName, a.value(QLatin1String("Target")).toString()) +
                                  QLatin1Char('\n') + a.value(QLatin1String("Type")).toString());
            }
        }
    });
    return result;
}

QString Workbook::elementText(QXmlStreamReader &xml)
{
    // Called on a start element; returns at its end. Iterative: the reader's own
    // readElementText recurses once per nested element.
    QString text;
    // depth already counts the start element the caller stands on. The text of every nested
    // element is joined, so <t>a<x>b</x>c</t> gives "abc".
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            // After raiseError, atEnd becomes true, so the loop ends at its next check.
            if (++depth > kMaxNesting)
                xml.raiseError(QStringLiteral("elements nested too deep"));
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += xml.text();
            if (text.size() > kMaxCellText)
                xml.raiseError(QStringLiteral("cell text too long"));
            break;
        default: break;
        }
    }
    return text;
}

// Only <t> elements outside any <rPh> phonetic run contribute, so a string carrying phonetic
// guides keeps just its base text.
QString Workbook::textOf(QXmlStreamReader &xml)
{
    // Called on the start of <si> or <is>; returns at its end.
    QString text;
    int depth = 1, phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > kMaxNesting) {
                xml.raiseError(QStringLiteral("elements nested too deep"));
                break;
            }
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                text += elementText(xml);
                if (text.size() > kMaxCellText)
                    xml.raiseError(QStringLiteral("cell text too long"));
                // elementText consumed this <t> through its end element, which this loop therefore
                // never sees, so the depth is lowered here instead.
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
        }
    }
    return text;
}

bool Workbook::readSharedStrings(const QString &name)
{
    return readPart(name, [&](QXmlStreamReader &xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("si")) {
                // Each <si> adds exactly one entry, even an empty one, so positions stay aligned
                // with the indices that s-type cells hold.
                if (m_shared.size() >= kMaxSharedStrings) {
                    xml.raiseError(QStringLiteral("too many shared strings"));
                    return;
                }
                m_shared.append(textOf(xml));
            }
        }
    });
}

// First collects the custom number formats and each cellXfs xf's numFmtId, then classifies each xf
// as 0, 1 or 2. An entry's position in m_dateStyles equals the xf's position, which is what a
// cell's s attribute names. Because of inCellXfs, xf elements elsewhere, such as in cellStyleXfs,
// are ignored.
bool Workbook::readStyles(const QString &name)
{
    QHash<int, QString> customFormats;
    QList<int> xfFormats;
    const bool ok = readPart(name, [&](QXmlStreamReader &xml) {
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const auto a = xml.attributes();
                if (xml.name() == QLatin1String("numFmt")) {
                    customFormats.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                         a.value(QLatin1String("formatCode")).toString());
                } else if (xml.name() == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                    if (xfFormats.size() >= kMaxSharedStrings) {
                        xml.raiseError(QStringLiteral("too many styles"));
                        return;
                    }
                    xfFormats.append(a.value(QLatin1String("numFmtId")).toInt());
                }
            } else if (token == QXmlStreamReader::EndElement &&
                       xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
    });
    // A custom format with the same id takes the place of the built-in one when deciding whether a
    // style is a date.
    for (int id : std::as_const(xfFormats)) {
        bool timeOnly = false;
        bool isDate = customFormats.contains(id)
                          ? CellText::isDateFormat(customFormats.value(id), &timeOnly)
                          : CellText::isBuiltinDateFormat(id, &timeOnly);
        m_dateStyles.append(isDate ? (timeOnly ? 2 : 1) : 0);
    }
    return ok;
}

// "AB12" -> column 27 (0-based 27), row 12 (1-based); false when malformed or out of range.
bool parseReference(QStringView ref, int *column, int *row)
{
    // Letters form a base-26 number with A as 1: "AB" gives 1*26+2 = 28, stored 0-based as 27.
    // Each step is checked against kMaxColumns before it can grow further.
    int c = 0, r = 0;
    qsizetype i = 0;
    // isLetter also accepts non-ASCII letters, which the range check below rejects.
    while (i < ref.size() && ref[i].isLetter()) {
        const char16_t ch = ref[i].toUpper().unicode();
        if (ch < u'A' || ch > u'Z')
            return false;
        c = c * 26 + (ch - u'A' + 1);
        if (c > kMaxColumns)
            return false;
        ++i;
    }
    // When a column is asked for, letters are required. A row-only call, as for a <row r>, accepts
    // bare digits.
    if (i == 0 && column)
        return false;
    const qsizetype digitsStart = i;
    while (i < ref.size() && ref[i].isDigit()) {
        r = r * 10 + ref[i].digitValue();
        if (r > kMaxRows)
            return false;
        ++i;
    }
    // Nothing may follow the digits. When a row is asked for, there must be at least one digit and
    // the row must be at least 1, so "A0" and "A" both fail.
    if (i != ref.size() || (row && (i == digitsStart || r < 1)))
        return false;
    if (column)
        *column = c - 1;
    if (row)
        *row = r;
    return true;
}

// Picks the conversion by the t attribute. An s index outside the shared strings gives empty text,
// and an error cell (e) is dropped. A d value that is not ISO text comes back trimmed. Anything
// else is taken as a number; text that does not parse as one is returned trimmed.
QString Workbook::cellValue(const QString &type, int style, const QString &raw) const
{
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = raw.trimmed().toInt(&ok);
        return ok && index >= 0 && index < m_shared.size() ? m_shared.at(index) : QString();
    }
    if (type == QLatin1String("str") || type == QLatin1String("inlineStr"))
        return raw;
    if (type == QLatin1String("b"))
        return raw.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE")
                                                   : QStringLiteral("FALSE");
    if (type == QLatin1String("e"))
        return {};
    if (type == QLatin1String("d")) {
        QDateTime dt = QDateTime::fromString(raw.trimmed(), Qt::ISODate);
        if (!dt.isValid())
            return raw.trimmed();
        return CellText::trimMidnight(dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    bool ok = false;
    const double number = raw.trimmed().toDouble(&ok);
    if (!ok)
        return raw.trimmed();
    // A style outside m_dateStyles counts as not a date. If dateSerial gives empty text, the plain
    // number is used instead.
    const int dateKind = style >= 0 && style < m_dateStyles.size() ? m_dateStyles.at(style) : 0;
    if (dateKind != 0) {
        const QString text = CellText::dateSerial(number, m_date1904, dateKind == 2);
        if (!text.isEmpty())
            return text;
    }
    return CellText::number(number);
}

// Places each cell at its column, so gaps become empty strings: cells A1 and C1 give a row of
// three entries with the middle one empty. Row numbers and cell columns must strictly increase.
bool Workbook::readSheet(const QString &name, SheetCollector &out)
{
    return readPart(name, [&](QXmlStreamReader &xml) {
        int lastRow = 0;
        QStringList cells;
        bool inRow = false;
        int nextColumn = 0;
        // Hands an open row to out, then stops the read once the collector reports it is too
        // large. Running it again at the next row start adds nothing, because inRow is already
        // cleared.
        auto flush = [&] {
            if (inRow)
                out.addRow(std::move(cells));
            if (out.tooLarge())
                xml.raiseError(QStringLiteral("sheet too large"));
            cells = QStringList();
            inRow = false;
        };
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("row")) {
                flush();
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("row")) {
                flush();
                // A row without an r attribute follows the previous one.
                int r = lastRow + 1;
                if (a.hasAttribute(QLatin1String("r"))) {
                    if (!parseReference(a.value(QLatin1String("r")), nullptr, &r)) {
                        xml.raiseError(QStringLiteral("bad row number"));
                        return;
                    }
                }
                // Skipped row numbers add no rows, so the collector receives rows 2 and 5 as
                // consecutive rows.
                if (r <= lastRow) {
                    xml.raiseError(QStringLiteral("rows out of order"));
                    return;
                }
                // Rows left out of the file are empty; they carry no value to keep.
                lastRow = r;
                inRow = true;
                nextColumn = 0;
            } else if (xml.name() == QLatin1String("c") && inRow) {
                // A cell without r takes the column after the previous cell, and a cell reference
                // must name the current row.
                int column = nextColumn;
                if (a.hasAttribute(QLatin1String("r"))) {
                    int r = 0;
                    const auto ref = a.value(QLatin1String("r"));
                    if (!parseReference(ref, &column, &r) || r != lastRow) {
                        xml.raiseError(QStringLiteral("bad cell reference"));
                        return;
                    }
                }
                if (column < nextColumn) {
                    xml.raiseError(QStringLiteral("cells out of order"));
                    return;
                }
                nextColumn = column + 1;
                const QString type = a.value(QLatin1String("t")).toString();
                // A missing or non-numeric s reads as 0, the first cellXfs entry.
                const int style = a.value(QLatin1String("s")).toInt();
                QString raw;
                bool hasValue = false;
                // Reads to the cell's end; <v> holds the value and <is> an inline string.
                while (!xml.atEnd()) {
                    const auto t = xml.readNext();
                    if (t == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                        break;
                    if (t != QXmlStreamReader::StartElement)
                        continue;
                    if (xml.name() == QLatin1String("v")) {
                        raw = elementText(xml);
                        hasValue = true;
                    } else if (xml.name() == QLatin1String("is")) {
                        raw = textOf(xml);
                        hasValue = true;
                    } else {
                        xml.skipCurrentElement(); // formulas and extensions
                    }
                }
                const int width = out.width();
                // Cells with no value, past the collector's width, or whose text comes out empty
                // add no entry. A row therefore ends at its last non-empty cell.
                if (!hasValue || (width >= 0 && column >= width))
                    continue;
                const QString text = cellValue(type, style, raw);
                if (text.isEmpty())
                    continue;
                if (cells.size() <= column)
                    cells.resize(column + 1);
                cells[column] = text;
            } else if (xml.name() == QLatin1String("sheetData")) {
                lastRow = 0;
            }
        }
        // Closes a row still open when the part ends without its end tag.
        flush();
    });
}

ReadStatus Workbook::read(const QString &sheetName, SheetCollector &out)
{
    QString error;
    if (!m_zip.open(m_path, &error))
        return ReadStatus::fail(SheetError::NotAWorkbook, error);

    // This default part is used unless a root relationship of a type ending in /officeDocument
    // names another.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    const auto rootRels = relationships(QString());
    for (const QString &value : rootRels) {
        if (value.endsWith(QLatin1String("/officeDocument")))
            workbookPart = value.section(QLatin1Char('\n'), 0, 0);
    }
    if (!hasPart(workbookPart))
        return ReadStatus::fail(SheetError::NotAWorkbook, QStringLiteral("no workbook part"));

    // Sheet names with their relationship ids, in workbook order.
    QList<std::pair<QString, QString>> sheets;
    // The sheet's relationship id is the namespaced id attribute; the plain name attribute is the
    // title that is matched.
    if (!readPart(workbookPart, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                const auto a = xml.attributes();
                if (xml.name() == QLatin1String("workbookPr")) {
                    const auto v = a.value(QLatin1String("date1904"));
                    m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
                } else if (xml.name() == QLatin1String("sheet")) {
                    QString id;
                    for (const auto &attr : a) {
                        if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty())
                            id = attr.value().toString();
                    }
                    sheets.append({a.value(QLatin1String("name")).toString(), id});
                }
            }
        }))
        return ReadStatus::fail(SheetError::Damaged, m_detail);

    // An exact name match is tried first, then a match ignoring case.
    QString relId;
    for (const auto &s : std::as_const(sheets)) {
        if (s.first == sheetName) {
            relId = s.second;
            break;
        }
    }
    if (relId.isEmpty()) {
        for (const auto &s : std::as_const(sheets)) {
            if (s.first.compare(sheetName, Qt::CaseInsensitive) == 0) {
                relId = s.second;
                break;
            }
        }
    }
    if (relId.isEmpty())
        return ReadStatus::fail(SheetError::SheetMissing, sheetName);

    // The workbook's relationships map the sheet id to its part and also list the shared strings
    // and styles parts.
    const auto rels = relationships(workbookPart);
    const QString sheetPart = rels.value(relId).section(QLatin1Char('\n'), 0, 0);
    if (sheetPart.isEmpty())
        return ReadStatus::fail(SheetError::Damaged, QStringLiteral("sheet part not listed"));
    // Shared strings and styles are read before the sheet because cellValue needs both. A listed
    // part that the archive lacks is skipped.
    for (const QString &value : rels) {
        const QString part = value.section(QLatin1Char('\n'), 0, 0);
        const QString type = value.section(QLatin1Char('\n'), 1);
        if (type.endsWith(QLatin1String("/sharedStrings")) && hasPart(part) &&
            !readSharedStrings(part))
            return ReadStatus::fail(SheetError::Damaged, m_detail);
        if (type.endsWith(QLatin1String("/styles")) && hasPart(part) && !readStyles(part))
            return ReadStatus::fail(SheetError::Damaged, m_detail);
    }
    if (!readSheet(sheetPart, out))
        return ReadStatus::fail(SheetError::Damaged, m_detail);
    return {};
}

} // namespace

// A fresh Workbook for each call, so tables from an earlier file never carry over.
ReadStatus XlsxReader::read(const QString &path, const QString &sheetName, SheetCollector &out)
{
    Workbook workbook(path);
    return workbook.read(sheetName, out);
}

} // namespace zentavo
