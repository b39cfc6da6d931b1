#pragma once
// Lists of note lines (shd joined with shdsp) read as they are shown: each row is told apart
// by a number, the line's rowid, or minus the note's rowid for a note without lines (which the
// join gives as one row with empty line columns).

#include "data/joinpages.h"

namespace zentavo::linepages {

// The notes and their lines.
joinpages::Join notes();

// How a list of note lines is read on demand (see joinpages::Paged).
struct Paged : joinpages::Paged {
    Paged() { join = notes(); }
};

// Opens rows with the statement (read on demand when paged says how).
void open(DataSet &rows, const QString &sql, const SqlParams &params, const Paged &paged);

// The number of a row of "shd LEFT JOIN shdsp".
QString rowNumber();

// The statement that reads the rows of some numbers: `select` is the list of columns,
// `moreJoins` what follows the join of shd and shdsp (another LEFT JOIN, or nothing).
QString pageSql(const QString &select, const QString &moreJoins, const QList<qint64> &numbers);

} // namespace zentavo::linepages
