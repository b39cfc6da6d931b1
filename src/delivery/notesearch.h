#pragma once
// The search of the records page: one statement over the stored notes built from the filter
// boxes that hold text, re-run on every change of any box.

#include "core/datetext.h"
#include "data/datastore.h"

#include <QDate>
#include <QString>
#include <optional>

namespace zentavo {

class DataSet;

// The filter boxes as they stand. A box counts as filled when its text is not empty; blanks
// are text and are not trimmed.
struct NoteFilter {
    QString smart;    // "智能查询：", searched in twelve columns at once
    QString dateFrom; // "日期从："
    QString dateTo;   // "日期到："
    QString customer; // 客户名称
    QString plate;    // 送货车牌
    QString status;   // 状态
    QString signer;   // 签回人员
    QString issuer;   // 开单人员
    QString salesman; // 业务员
    QString payment;  // 收款方式
};

struct NoteQuery {
    QString sql;
    SqlParams params;
    // Set when a date bound cannot be read as a date; sql is then empty.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

class NoteSearch {
public:
    // The form the date pickers write, and the one the stored 日期2 has.
    static QString dateFormat() { return datetext::storedFormat(); }

    // Reads a typed date: 2010-03-07, 2010-3-7, 2010/03/07, 2010.3.7, 2010年3月7日 or
    // 20100307; blanks around it are ignored. Nothing for a text that is no date.
    static std::optional<QDate> parseDate(const QString &text);

    static NoteQuery build(const NoteFilter &filter);

    // The same search over shd_find, the notes' compact search copy: the rowid and 总金额 of
    // every note the statement of build() finds, in its order. Empty sql (and no error) for a
    // filter only shd itself can answer.
    static NoteQuery keys(const NoteFilter &filter);
    // The same for the store's engine: a database server keeps a copy of its own (its free
    // text and the columns of the other boxes apart), searched with the server's operators.
    static NoteQuery keys(const NoteFilter &filter, const DataStore &store);

    // Opens the notes with the statement of the filter (read on demand through keys() when the
    // data set loads that way). A filter that cannot be searched leaves the notes as they were
    // and returns the reason; an empty text means it ran.
    static QString run(DataSet &notes, const NoteFilter &filter);

private:
    // keys() for a filter whose statement is already built.
    static NoteQuery keys(const NoteFilter &filter, const NoteQuery &built);
    static NoteQuery serverKeys(const NoteFilter &filter, const NoteQuery &built);
};

} // namespace zentavo
