/*
 * Writes an ExportTable into a single-sheet workbook with libxlsxwriter: the title at row 0,
 * column 2, the headings in row 1, and data from row 2 on. Numeric columns go through numberOf,
 * which accepts numeric QVariants or number texts as grids show them, and each decimal count gets
 * one cached number format. The first write error stops the rows. A failure or cancellation frees
 * the workbook and removes the partial file.
 */
#include "bindings/workbookwriter.h"

#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <cmath>

namespace zentavo {

namespace {

constexpr int kMaxDecimals = 15;
constexpr int kMaxCellChars = 32767; // the most a spreadsheet cell holds

// Texts longer than a cell allows are cut; when the cut ends on a high surrogate that half is
// dropped, so no lone surrogate reaches the UTF-8 output.
QByteArray cellBytes(const QString &text)
{
    if (text.size() <= kMaxCellChars)
        return text.toUtf8();
    QString cut = text.left(kMaxCellChars);
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut.toUtf8();
}

} // namespace

// Removes every whitespace character, not only the ends: "Unit price" becomes "Unitprice".
QString WorkbookWriter::headingText(const QString &title)
{
    QString text;
    text.reserve(title.size());
    for (const QChar c : title) {
        if (!c.isSpace())
            text += c;
    }
    return text;
}

bool WorkbookWriter::numberOf(const QVariant &value, double *number, int *decimals)
{
    *decimals = -1;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: {
        bool ok = false;
        *number = value.toDouble(&ok);
        // NaN and infinities are rejected, so such values are written as text.
        return ok && std::isfinite(*number);
    }
    default:
        break;
    }
    if (!value.canConvert<QString>())
        return false;
    // Texts as grids show numbers: optional sign, digits with optional thousands separators,
    // optional decimals. Anything else ("12%", "1e5", codes with letters) stays text.
    static const QRegularExpression numberText(
        QStringLiteral("^\\s*([+-]?)(\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.(\\d*))?\\s*$"));
    const QString text = value.toString();
    const auto m = numberText.match(text);
    if (!m.hasMatch())
        return false;
    // "+1,234.50" gives plain "+1234.50" and decimals 2; "7." gives decimals 0; "1,23" fails
    // because groups need three digits.
    QString plain = m.captured(1) + m.captured(2).remove(QLatin1Char(','));
    const QString fraction = m.captured(3);
    if (!fraction.isEmpty())
        plain += QLatin1Char('.') + fraction;
    bool ok = false;
    *number = plain.toDouble(&ok);
    *decimals = int(fraction.size());
    return ok && std::isfinite(*number);
}

WorkbookWriter::Result WorkbookWriter::write(const ExportTable &table, const QString &path,
                                             const ExportProgress &progress, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return Result::Failed;
    };
    const int columns = int(table.columns.size());
    // Two rows are reserved for the title and headings.
    if (table.rowCount > LXW_ROW_MAX - 2)
        return fail(QStringLiteral("表格有%1行，超过工作表的上限").arg(table.rowCount));
    if (columns > LXW_COL_MAX)
        return fail(QStringLiteral("表格有%1列，超过工作表的上限").arg(columns));

    lxw_workbook_options options = {};
    // Rows go out in order, so the sheet can stream to disk instead of growing in memory.
    options.constant_memory = LXW_TRUE;
    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook *workbook = workbook_new_opt(fileName.constData(), &options);
    if (!workbook)
        return fail(QStringLiteral("无法创建工作簿"));
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    if (!sheet) {
        lxw_workbook_free(workbook);
        return fail(QStringLiteral("无法创建工作表"));
    }

    // One format per decimal count from 1 to 15, created on first use.
    lxw_format *numberFormats[kMaxDecimals + 1] = {};
    auto formatFor = [&](int decimals) -> lxw_format * {
        // Decimals of 0 or -1 use the default format.
        if (decimals <= 0)
            return nullptr; // General shows whole numbers as they are
        decimals = qMin(decimals, kMaxDecimals);
        if (!numberFormats[decimals]) {
            numberFormats[decimals] = workbook_add_format(workbook);
            const QByteArray code = "0." + QByteArray(decimals, '0');
            format_set_num_format(numberFormats[decimals], code.constData());
        }
        return numberFormats[decimals];
    };

    lxw_error rc = LXW_NO_ERROR;
    // Keeps only the first error; later ones are ignored.
    auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && rc == LXW_NO_ERROR)
            rc = e;
    };
    check(worksheet_write_string(sheet, 0, 2, cellBytes(table.title).constData(), nullptr));
    for (int c = 0; c < columns; ++c) {
        const QByteArray heading = cellBytes(headingText(table.columns.at(c).title));
        // A heading that is empty after removing blanks leaves its cell empty.
        if (!heading.isEmpty())
            check(worksheet_write_string(sheet, 1, lxw_col_t(c), heading.constData(), nullptr));
    }

    const int total = table.rowCount;
    for (int r = 0; r < total && rc == LXW_NO_ERROR; ++r) {
        // Progress is reported every 256 rows, starting before row 0; on cancellation the workbook
        // is freed without being closed and the file is removed.
        if (progress && r % 256 == 0 && !progress(r, total)) {
            lxw_workbook_free(workbook);
            QFile::remove(path);
            return Result::Cancelled;
        }
        const lxw_row_t row = lxw_row_t(r + 2);
        for (int c = 0; c < columns; ++c) {
            const ExportColumn &column = table.columns.at(c);
            const QVariant value = table.cell ? table.cell(r, c) : QVariant();
            if (value.isNull())
                continue;
            double number = 0;
            int shownDecimals = -1;
            if (column.numeric && numberOf(value, &number, &shownDecimals)) {
                // A fixed column setting overrides the decimals the text shows.
                const int decimals = column.decimals >= 0 ? column.decimals : shownDecimals;
                check(
                    worksheet_write_number(sheet, row, lxw_col_t(c), number, formatFor(decimals)));
                continue;
            }
            const QString text = value.toString();
            // Empty text leaves the cell blank.
            if (!text.isEmpty())
                check(worksheet_write_string(sheet, row, lxw_col_t(c), cellBytes(text).constData(),
                                             nullptr));
        }
    }
    if (rc != LXW_NO_ERROR) {
        lxw_workbook_free(workbook);
        QFile::remove(path);
        return fail(QString::fromUtf8(lxw_strerror(rc)));
    }
    // Closing writes the file; a failure here also removes whatever was written.
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR) {
        QFile::remove(path);
        return fail(QString::fromUtf8(lxw_strerror(closed)));
    }
    if (progress)
        progress(total, total);
    return Result::Written;
}

} // namespace zentavo
