/*
 * Works on the product table sp. It offers a search over eight text columns, a quick add by code,
 * a spreadsheet import with a check on each cell, pinyin initials for 拼音码, and hooks that fill
 * that code before a post and log price changes. smartSearchSql and smartSearchParams build
 * matching SQL and parameters from one text, and smartSearch installs them in a product data set.
 * importFile reads the sheet, keeps the file name for the log, and passes the headings and rows to
 * importRows, which inserts new codes in one transaction and stops at the first bad cell.
 */
#include "stock/catalogue.h"

#include "core/operationlog.h"

#include "data/columnlengths.h"
#include "bindings/spreadsheetexchange.h"
#include "data/dataset.h"

#include <QFileInfo>
#include <QLocale>
#include <memory>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

namespace zentavo {

namespace {

const QString kCode = QStringLiteral("商品编号");
const QString kPinyin = QStringLiteral("拼音码");

// The searched columns with their parameter names.
const QList<QPair<QString, QString>> &searchedColumns()
{
    // Shared by smartSearchSql and smartSearchParams, so every parameter named in the SQL gets
    // exactly one value.
    static const QList<QPair<QString, QString>> cols = {
        {QStringLiteral("商品编号"), QStringLiteral("bm")},
        {QStringLiteral("名称"), QStringLiteral("mc")},
        {QStringLiteral("出片尺寸"), QStringLiteral("cc")},
        {QStringLiteral("类别"), QStringLiteral("lb")},
        {QStringLiteral("规格型号"), QStringLiteral("xh")},
        {QStringLiteral("单位"), QStringLiteral("dw")},
        {QStringLiteral("拼音码"), QStringLiteral("pym")},
        {QStringLiteral("五笔码"), QStringLiteral("wbm")},
    };
    return cols;
}

bool isNumericColumn(const QString &column)
{
    // Only these three columns are parsed as numbers on import; every other column is inserted as
    // text.
    return column == QStringLiteral("出片费") || column == QStringLiteral("制作费") ||
           column == QStringLiteral("设计费");
}

} // namespace

QString Catalogue::smartSearchSql(const QString &text)
{
    QString sql = QStringLiteral("select * from sp\n");
    // Empty text adds no where clause, so the search lists every product.
    if (!text.isEmpty()) {
        QStringList terms;
        for (const auto &[column, param] : searchedColumns())
            terms << column + QStringLiteral(" like :") + param + QStringLiteral(" escape '\\'");
        sql += QStringLiteral("where ") + terms.join(QStringLiteral(" or ")) + QLatin1Char('\n');
    }
    return sql + QStringLiteral("ORDER BY 编号");
}

SqlParams Catalogue::smartSearchParams(const QString &text)
{
    SqlParams p;
    if (text.isEmpty())
        return p;
    const QString pattern = DataStore::likePattern(text);
    for (const auto &[column, param] : searchedColumns())
        p[param] = pattern;
    return p;
}

void Catalogue::smartSearch(DataSet &products, const QString &text)
{
    // The data set is closed first so that the new SQL and parameters take effect when it opens.
    products.close();
    products.setSql(smartSearchSql(text));
    products.setParams(smartSearchParams(text));
    products.open();
}

bool Catalogue::productExists(const QString &text)
{
    const QString p = DataStore::likePattern(text);
    // Looks in code, name, 拼音码 and 五笔码 with the same pattern the search uses. An invalid scalar
    // means no row matched.
    return m_store
        .scalar(QStringLiteral("select 1 from sp\n"
                               "where (商品编号 like :bh escape '\\') or (名称 like :mc escape "
                               "'\\') or (拼音码 like :pym escape '\\') or (五笔码 like :wbm "
                               "escape '\\') limit 1"),
                {{QStringLiteral("bh"), p},
                 {QStringLiteral("mc"), p},
                 {QStringLiteral("pym"), p},
                 {QStringLiteral("wbm"), p}})
        .isValid();
}

Catalogue::Entry Catalogue::quickEntry(DataSet &products, const QString &text)
{
    // Empty text does nothing. Text that any product already matches is not added. Otherwise a new
    // row with only 商品编号 set is appended and posted.
    if (text.isEmpty())
        return Entry::Ignored;
    if (productExists(text))
        return Entry::Exists;
    products.open();
    products.append();
    products.setValue(kCode, text);
    products.post();
    return Entry::Added;
}

const QStringList &Catalogue::importHeadings()
{
    static const QStringList headings = {QStringLiteral("商品编号"), QStringLiteral("客户"),
                                         QStringLiteral("出片尺寸"), QStringLiteral("产品规格"),
                                         QStringLiteral("出片费"),   QStringLiteral("制作费"),
                                         QStringLiteral("设计费"),   QStringLiteral("备注"),
                                         QStringLiteral("拼音码"),   QStringLiteral("五笔码")};
    return headings;
}

QString Catalogue::importColumn(const QString &heading)
{
    // Maps the 客户 heading to 名称 and 产品规格 to 规格型号. Other import headings name their own column, and
    // an unknown heading gives empty text.
    if (heading == QStringLiteral("客户"))
        return QStringLiteral("名称");
    if (heading == QStringLiteral("产品规格"))
        return QStringLiteral("规格型号");
    return importHeadings().contains(heading) ? heading : QString();
}

bool Catalogue::codeExists(const QString &code)
{
    // A row without a code counts as the one product without a code.
    if (code.isEmpty())
        return m_store
            .scalar(
                QStringLiteral("select 1 from sp where 商品编号 is null or 商品编号='' limit 1"))
            .isValid();
    return m_store
        .scalar(QStringLiteral("select 1 from sp where 商品编号=:bh limit 1"),
                {{QStringLiteral("bh"), code}})
        .isValid();
}

Catalogue::ImportResult Catalogue::importRows(const QStringList &headings,
                                              const QList<QStringList> &rows,
                                              const Progress &progress)
{
    ImportResult result;
    // Heading positions, surrounding blanks ignored as a spreadsheet user would expect.
    QList<int> at;
    QStringList columns;
    // at[k] is the sheet position of importHeadings()[k]. The fixed indexes below follow that
    // list's order: 0 is the code, 1 客户, 3 产品规格 and 8 拼音码. Reordering the list means changing them
    // too.
    for (const QString &h : importHeadings()) {
        int found = -1;
        for (int i = 0; i < headings.size(); ++i)
            if (headings[i].trimmed() == h) {
                found = i;
                break;
            }
        // The first heading not found ends the import before any write, with that heading in
        // detail.
        if (found < 0) {
            result.status = ImportStatus::BadHeadings;
            result.detail = h;
            return result;
        }
        at << found;
        columns << importColumn(h);
    }
    const int codeAt = at[0];
    const int nameAt = at[1];
    const int specAt = at[3];
    const int pinyinAt = at[8];

    QStringList names, values;
    for (int i = 0; i < columns.size(); ++i) {
        // Column names are quoted and the values named :p0 to :p9 in heading order, so p8 is the
        // 拼音码 value that a blank cell gets replaced with below.
        names << QLatin1Char('"') + columns[i] + QLatin1Char('"');
        values << QStringLiteral(":p%1").arg(i);
    }
    const QString insert = QStringLiteral("insert into sp(%1) values(%2)")
                               .arg(names.join(QLatin1Char(',')), values.join(QLatin1Char(',')));

    // One transaction for speed; whatever was written before a failure is committed, so the
    // rows before it stay as they would row by row.
    Transaction tx(m_store);
    int done = 0;
    // The count starts at 1 for the heading row and rises before each data row, so the first data
    // row is reported as row 2.
    int sheetRow = 1;
    // One row per import with its counts, in the import's transaction; a stopped import says
    // where it stopped (the rows before stay).
    const auto logImport = [this, total = rows.size()](const ImportResult &r, int stoppedAt) {
        QString text = QStringLiteral("产品资料: 共 %1 行, 新增 %2 行, 跳过 %3 行")
                           .arg(total)
                           .arg(r.added)
                           .arg(r.skipped);
        if (stoppedAt > 0)
            text += QStringLiteral(", 停在第 %1 行").arg(stoppedAt);
        OperationLog::write(m_store, oplog::kImport, QStringLiteral("sp"), m_importSource, text);
    };
    // Stops at the first bad cell. It records the status, the heading, the sheet row and the
    // length limit, logs where the import stopped, and commits the rows inserted before it.
    const auto refuse = [&](ImportStatus status, int i, int maxLength, const QString &v) {
        result.status = status;
        result.detail = QStringLiteral("%1: %2").arg(importHeadings()[i], v);
        result.row = sheetRow;
        result.heading = importHeadings()[i];
        result.maxLength = maxLength;
        logImport(result, sheetRow);
        tx.commit();
        return result;
    };
    try {
        for (const QStringList &row : rows) {
            ++sheetRow;
            // In a short row, the missing cells read as empty.
            auto cell = [&row](int i) { return i < row.size() ? row[i] : QString(); };
            const QString code = cell(codeAt);
            // An empty code is skipped once sp holds a product without a code. The first such row
            // is inserted, and later ones in the same import then find it.
            if (codeExists(code)) {
                ++result.skipped;
            } else {
                SqlParams p;
                for (int i = 0; i < columns.size(); ++i) {
                    const QString v = cell(at[i]);
                    QVariant value;
                    if (v.trimmed().isEmpty()) {
                        value = QVariant();
                    } else if (isNumericColumn(columns[i])) {
                        bool ok = false;
                        // Numbers are read with the C locale, so 12.5 is accepted, while 12,5 or a
                        // thousands separator stops the import as BadValue.
                        const double d = QLocale::c().toDouble(v.trimmed(), &ok);
                        if (!ok)
                            return refuse(ImportStatus::BadValue, i, 0, v);
                        value = d;
                    } else {
                        // Nothing is cut to fit: a longer text stops the import.
                        const int most = schema::maxLength(QStringLiteral("sp"), columns[i]);
                        // A limit of 0 or less means the column has no length check.
                        if (most > 0 && v.size() > most)
                            return refuse(ImportStatus::TooLong, i, most, v);
                        value = v;
                    }
                    p[QStringLiteral("p%1").arg(i)] = value;
                }
                // A blank 拼音码 cell is filled from the initials of the 客户 and 产品规格 cells joined
                // together. When there are no initials, NULL is stored.
                if (cell(pinyinAt).trimmed().isEmpty()) {
                    const QString initials = pinyinInitials(cell(nameAt) + cell(specAt));
                    p[QStringLiteral("p8")] = initials.isEmpty() ? QVariant() : initials;
                }
                m_store.exec(insert, p);
                ++result.added;
            }
            ++done;
            if (progress)
                progress(done);
        }
    } catch (const DbError &) {
        // On a database error the rows already inserted are kept and committed. A log row is
        // written only if something was added, and the error is passed on.
        if (result.added > 0)
            logImport(result, sheetRow);
        tx.commit();
        throw;
    }
    logImport(result, 0);
    tx.commit();
    return result;
}

QString Catalogue::ImportResult::cellText() const
{
    // Only the two cell-level statuses have a message; every other status gives empty text.
    if (status == ImportStatus::TooLong)
        return QStringLiteral("第%1行“%2”的内容超过%3个字符。").arg(row).arg(heading).arg(maxLength);
    if (status == ImportStatus::BadValue)
        return QStringLiteral("第%1行“%2”的内容不是数字。").arg(row).arg(heading);
    return {};
}

Catalogue::ImportResult Catalogue::importFile(const QString &path, const Started &started,
                                              const Progress &progress)
{
    const SheetResult sheet = SpreadsheetExchange::ImportSheet(path, importHeadings());
    if (!sheet) {
        ImportResult r;
        // Only a missing heading maps to BadHeadings; any other sheet failure is BadFile.
        r.status = sheet.error == SheetError::HeadingMissing ? ImportStatus::BadHeadings
                                                             : ImportStatus::BadFile;
        r.detail = sheet.detail;
        return r;
    }
    if (started)
        started(sheet.sheet->rowCount());
    // Clears m_importSource when importFile returns or throws, so a later call to importRows alone
    // logs no file name.
    struct Source {
        QString &name;
        ~Source() { name.clear(); }
    } source{m_importSource};
    m_importSource = QFileInfo(path).fileName();
    return importRows(sheet.sheet->headings, sheet.sheet->rows, progress);
}

// ASCII letters and digits are kept, uppercased, and other ASCII is dropped. Other characters go
// through an ICU Han-Latin then Latin-ASCII transliterator. A Han character gives only the first
// letter or digit of its reading, while other scripts keep every ASCII letter or digit. For
// example, 照片A gives ZPA. If the transliterator cannot be created, non-ASCII characters are
// dropped.
QString Catalogue::pinyinInitials(const QString &text)
{
    struct Holder {
        std::unique_ptr<icu::Transliterator> t;
        Holder()
        {
            UErrorCode status = U_ZERO_ERROR;
            t.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD,
                                                        status));
            if (U_FAILURE(status))
                t.reset();
        }
    };
    // Each thread builds its own transliterator once, on first use.
    static thread_local Holder holder;
    QString out;
    const icu::UnicodeString all(reinterpret_cast<const UChar *>(text.utf16()),
                                 int32_t(text.size()));
    // Steps one code point at a time, one or two UTF-16 units, so characters outside the BMP are
    // handled whole.
    for (int32_t i = 0; i < all.length();) {
        const UChar32 c = all.char32At(i);
        const int32_t len = U16_LENGTH(c);
        i += len;
        if (c < 0x80) {
            if (QChar::isLetterOrNumber(char16_t(c)))
                out += QChar(char16_t(c)).toUpper();
            continue;
        }
        if (!holder.t)
            continue;
        icu::UnicodeString one(c);
        holder.t->transliterate(one);
        UErrorCode err = U_ZERO_ERROR;
        const bool han = uscript_getScript(c, &err) == USCRIPT_HAN;
        for (int32_t k = 0; k < one.length(); ++k) {
            const UChar d = one.charAt(k);
            if (d >= 0x80 || !QChar::isLetterOrNumber(d))
                continue;
            out += QChar(d).toUpper();
            if (han)
                break; // a reading gives its first letter only
        }
    }
    return out;
}

void Catalogue::fillPinyinCode(DataSet &products)
{
    // Does nothing without a current row, without a 拼音码 column, or when the code already has text,
    // so a code typed by the user is never overwritten.
    if (products.currentRow() < 0 || !products.hasColumn(kPinyin))
        return;
    if (!products.text(kPinyin).trimmed().isEmpty())
        return;
    const QString initials = pinyinInitials(products.text(QStringLiteral("名称")) +
                                            products.text(QStringLiteral("规格型号")));
    if (!initials.isEmpty())
        products.setValue(kPinyin, initials);
}

void Catalogue::fillPinyinOnSave(DataSet &products)
{
    // Fills the code just before each post. The data set itself is the connection's context, so
    // the connection ends along with it.
    QObject::connect(&products, &DataSet::aboutToPost, &products,
                     [ds = &products] { fillPinyinCode(*ds); });
}

} // namespace zentavo

namespace zentavo {

const QStringList &Catalogue::priceColumns()
{
    // The columns whose changes logPriceChanges records, each against the product's 商品编号.
    static const QStringList columns = {
        QStringLiteral("出片单价"), QStringLiteral("加P单价"), QStringLiteral("出片费"),
        QStringLiteral("制作费"),   QStringLiteral("设计费"),  QStringLiteral("进价"),
        QStringLiteral("售价"),     QStringLiteral("含税单价"), QStringLiteral("折扣")};
    return columns;
}

void Catalogue::logPriceChanges(DataSet &products)
{
    OperationLog::watch(products, oplog::kPrice, QStringLiteral("商品编号"), priceColumns());
}

} // namespace zentavo
