#pragma once
// The product catalogue's behaviour without its window: smart search, quick entry, the rules
// of the product import and the pinyin search code.

#include "data/datastore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zentavo {

class DataSet;

class Catalogue {
public:
    explicit Catalogue(DataStore &store) : m_store(store) {}

    // The statement of the smart search over the eight searched columns, ordered by 编号.
    // An empty text gives every product, also one whose searched columns are all empty.
    static QString smartSearchSql(const QString &text);
    // Each parameter is the text as a literal pattern ("%" stays a wildcard).
    static SqlParams smartSearchParams(const QString &text);
    // Reopens the product list with the smart search for text.
    static void smartSearch(DataSet &products, const QString &text);

    // Whether text is contained in any product's code, name, pinyin or wubi code.
    bool productExists(const QString &text);

    enum class Entry {
        Ignored, // empty text
        Exists,  // "已存在此商品!"
        Added    // a new product with the text as its code, written at once
    };
    // The quick entry: appends to products (the shared product list) unless the text exists.
    Entry quickEntry(DataSet &products, const QString &text);

    // The headings an import sheet must have, and the product column each one fills.
    static const QStringList &importHeadings();
    static QString importColumn(const QString &heading);

    enum class ImportStatus { Done, BadFile, BadHeadings, BadValue, TooLong };
    struct ImportResult {
        ImportStatus status = ImportStatus::Done;
        int added = 0;
        int skipped = 0; // rows whose code already existed
        QString detail;  // what failed, for diagnostics
        // For a bad or too long value: its sheet row (the headings are row 1), its heading and
        // the most characters its column holds.
        int row = 0;
        QString heading;
        int maxLength = 0;
        // The line naming the refused cell, for the message; empty for other failures.
        QString cellText() const;
    };
    // Called after each row with the rows handled so far.
    using Progress = std::function<void(int done)>;
    // Imports rows of text under headings. Rows are taken in order; a row whose 商品编号
    // already exists (an earlier row of the same sheet included) is skipped, existing
    // products are never changed. A bad value (a text in a number column, or a text longer than
    // its column holds) stops the import; rows written before it stay.
    ImportResult importRows(const QStringList &headings, const QList<QStringList> &rows,
                            const Progress &progress = {});

    // Imports the sheet named like the file (see ImportSheet). started gets the sheet's row
    // count before the first row is written; a file that cannot be read is BadFile.
    using Started = std::function<void(int rows)>;
    ImportResult importFile(const QString &path, const Started &started = {},
                            const Progress &progress = {});

    // The pinyin initials of text: the first letter of each Chinese character's reading,
    // Latin letters (upper case) and digits as they stand; other characters are dropped.
    static QString pinyinInitials(const QString &text);
    // When the current product of products has an empty 拼音码, fills it from 名称 +
    // 规格型号. A code already there is kept.
    static void fillPinyinCode(DataSet &products);
    // Fills 拼音码 on every write of products from now on.
    static void fillPinyinOnSave(DataSet &products);
    // The price columns of a product; a change of any of them goes into the operations log.
    static const QStringList &priceColumns();
    static void logPriceChanges(DataSet &products);

private:
    bool codeExists(const QString &code);

    DataStore &m_store;
    QString m_importSource; // the file an import reads, its key in the operations log
};

} // namespace zentavo
