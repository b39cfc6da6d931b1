#include "bindings/xlsreader.h"

#include "bindings/celltext.h"

#include <QFile>

#include <freexl.h>

namespace zentavo {

namespace {

class FreeXlHandle {
public:
    ~FreeXlHandle()
    {
        if (handle)
            freexl_close(handle);
    }
    const void *handle = nullptr;
};

QString cellText(const FreeXL_CellValue &v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return CellText::number(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
        return v.value.text_value ? CellText::trimMidnight(QString::fromUtf8(v.value.text_value))
                                  : QString();
    case FREEXL_CELL_TIME:
        return v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
    default:
        return {};
    }
}

} // namespace

ReadStatus XlsReader::read(const QString &path, const QString &sheetName, SheetCollector &out)
{
    FreeXlHandle xl;
    const QByteArray name = QFile::encodeName(path);
    int rc = freexl_open(name.constData(), &xl.handle);
    if (rc != FREEXL_OK)
        return ReadStatus::fail(SheetError::Damaged, QStringLiteral("FreeXL open error %1").arg(rc));

    unsigned int info = 0;
    if (freexl_get_info(xl.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK
        && info != FREEXL_BIFF_PLAIN)
        return ReadStatus::fail(SheetError::Damaged, QStringLiteral("workbook is encrypted"));

    unsigned int sheets = 0;
    if (freexl_get_info(xl.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return ReadStatus::fail(SheetError::Damaged, QStringLiteral("no sheet list"));
    int found = -1;
    for (unsigned int i = 0; i < sheets && found < 0; ++i) {
        const char *utf8 = nullptr;
        if (freexl_get_worksheet_name(xl.handle, (unsigned short)i, &utf8) != FREEXL_OK || !utf8)
            continue;
        const QString n = QString::fromUtf8(utf8);
        if (n == sheetName)
            found = int(i);
    }
    for (unsigned int i = 0; i < sheets && found < 0; ++i) {
        const char *utf8 = nullptr;
        if (freexl_get_worksheet_name(xl.handle, (unsigned short)i, &utf8) != FREEXL_OK || !utf8)
            continue;
        if (QString::fromUtf8(utf8).compare(sheetName, Qt::CaseInsensitive) == 0)
            found = int(i);
    }
    if (found < 0)
        return ReadStatus::fail(SheetError::SheetMissing, sheetName);

    if (freexl_select_active_worksheet(xl.handle, (unsigned short)found) != FREEXL_OK)
        return ReadStatus::fail(SheetError::Damaged, QStringLiteral("cannot select sheet"));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(xl.handle, &rows, &cols) != FREEXL_OK)
        return ReadStatus::fail(SheetError::Damaged, QStringLiteral("no sheet dimensions"));

    for (unsigned int r = 0; r < rows; ++r) {
        const int width = out.width() < 0 ? int(cols) : qMin(int(cols), out.width());
        QStringList cells;
        cells.reserve(width);
        for (int c = 0; c < width; ++c) {
            FreeXL_CellValue v;
            rc = freexl_get_cell_value(xl.handle, r, (unsigned short)c, &v);
            if (rc != FREEXL_OK)
                return ReadStatus::fail(SheetError::Damaged,
                                        QStringLiteral("cell %1,%2: error %3").arg(r).arg(c).arg(rc));
            cells.append(cellText(v));
        }
        out.addRow(std::move(cells));
    }
    return {};
}

} // namespace zentavo
