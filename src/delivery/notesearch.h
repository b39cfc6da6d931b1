#pragma once
// The search of the records page: one statement over the stored notes built from the filter
// boxes that hold text, re-run on every change of any box.

#include "core/typeddate.h"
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
    static QString dateFormat() { return typeddate::format(); }
    // Reads a typed date (see typeddate::parse).
    static std::optional<QDate> parseDate(const QString &text) { return typeddate::parse(text); }

    static NoteQuery build(const NoteFilter &filter);

    // The same search over shd_find, the notes' compact search copy: the rowid and 总金额 of
    // every note the statement of build() finds, in its order. Empty sql (and no error) for a
    // filter only shd itself can answer.
    static NoteQuery keys(const NoteFilter &filter);

    // Opens the notes with the statement of the filter (read on demand through keys() when the
    // data set loads that way). A filter that cannot be searched leaves the notes as they were
    // and returns the reason; an empty text means it ran.
    static QString run(DataSet &notes, const NoteFilter &filter);

private:
    // keys() for a filter whose statement is already built.
    static NoteQuery keys(const NoteFilter &filter, const NoteQuery &built);
};

} // namespace zentavo
