/*
 * Reads a comma-separated file into a SheetCollector: the file is size-checked, read whole,
 * decoded as UTF-8 or else as GB18030 through ICU, then split one character at a time into quoted
 * or plain fields and rows, each handed to out.addRow. The keep lambda limits a row to the
 * collector's width once that is known, and before then refuses a row of kMaxColumns fields or
 * more. Failures come back as ReadStatus::fail values; a default status means success.
 */
#include "bindings/csvreader.h"

#include <QFile>
#include <QStringDecoder>

#include <unicode/ucnv.h>

#include <memory>

namespace zentavo {

namespace {

// Far beyond a sheet of SheetCollector::kMaxCells cells, and small enough to hold decoded.
constexpr qint64 kMaxCsvBytes = 64LL * 1024 * 1024;

// The stop callback makes any invalid byte sequence an error rather than a substitute character,
// so text in neither encoding is refused instead of garbled.
bool decodeGb18030(const QByteArray &bytes, QString *text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter *)> conv(ucnv_open("GB18030", &status),
                                                             ucnv_close);
    if (U_FAILURE(status))
        return false;
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return false;
    // Every byte yields at most one UTF-16 unit.
    QString result(bytes.size() + 1, Qt::Uninitialized);
    const int32_t n =
        ucnv_toUChars(conv.get(), reinterpret_cast<UChar *>(result.data()), int32_t(result.size()),
                      bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return false;
    result.truncate(n);
    *text = result;
    return true;
}

} // namespace

bool CsvReader::decode(const QByteArray &bytes, QString *text)
{
    if (bytes.contains('\0'))
        return false; // binary data, or UTF-16, which no comma-separated export uses
    QByteArrayView view(bytes);
    const bool bom = view.startsWith("\xEF\xBB\xBF");
    if (bom)
        view = view.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(view);
    // Valid UTF-8 wins even if the same bytes would also be valid GB18030.
    if (!utf8.hasError()) {
        *text = decoded;
        return true;
    }
    // A byte order mark declares UTF-8, so invalid data after it is not retried as GB18030.
    if (bom)
        return false;
    return decodeGb18030(bytes, text);
}

ReadStatus CsvReader::read(const QString &path, SheetCollector &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadStatus::fail(SheetError::FileUnreadable, file.errorString());
    if (file.size() > kMaxCsvBytes)
        return ReadStatus::fail(SheetError::NotAWorkbook, QStringLiteral("file too large"));
    const QByteArray bytes = file.readAll();
    QString text;
    if (!decode(bytes, &text))
        return ReadStatus::fail(SheetError::NotAWorkbook, QStringLiteral("not UTF-8 or GBK text"));

    // RFC 4180 fields: quotes around a field allow commas, quotes ("") and line breaks in it.
    // A row keeps no more fields than the headings have, however many commas follow; a
    // heading row wider than a spreadsheet can be is refused.
    QStringList row;
    bool tooWide = false;
    // Example: with headings a,b,c the width is 3, so a later row "1,2,3,4,5" keeps 1,2,3, since
    // keep is false once the row holds 3 fields.
    const auto keep = [&out, &tooWide](const QStringList &r) {
        const int width = out.width();
        if (width >= 0)
            return r.size() < width;
        tooWide = tooWide || r.size() >= SheetCollector::kMaxColumns;
        return !tooWide;
    };
    QString field;
    bool quoted = false, fieldStarted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            if (keep(row))
                row.append(field);
            field.clear();
            fieldStarted = false;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one line break, not two rows.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            if (keep(row))
                row.append(field);
            out.addRow(std::move(row));
            // The size limits are checked after every row, so an oversized file stops early.
            if (out.tooLarge() || tooWide)
                return ReadStatus::fail(SheetError::Damaged, QStringLiteral("sheet too large"));
            row = QStringList();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted)
        return ReadStatus::fail(SheetError::Damaged, QStringLiteral("unterminated quote"));
    // A last line with no line break still becomes a row, while a file ending in a line break adds
    // no empty row.
    if (fieldStarted || !row.isEmpty()) {
        if (keep(row))
            row.append(field);
        out.addRow(std::move(row));
        if (tooWide)
            return ReadStatus::fail(SheetError::Damaged, QStringLiteral("sheet too large"));
    }
    return {};
}

} // namespace zentavo
