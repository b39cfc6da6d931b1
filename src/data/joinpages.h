#pragma once
// Lists of lines joined to their notes (a head table LEFT JOIN its line table) read as they
// are shown: each row is told apart by a number, the line's rowid, or minus the head's rowid
// for a head without lines (which the join gives as one row with empty line columns).

#include "data/datastore.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zentavo {
class DataSet;
}

namespace zentavo::joinpages {

// The head table, the line table and the column that joins them (the same name on both).
struct Join {
    QString head;
    QString lines;
    QString key;
};

// How a list of lines is read on demand: the key statements give every row's number in the
// list's order (one after the other), then the columns the footer adds up; select is the list
// of columns a page reads, moreJoins what follows the join of head and lines. No key statement
// reads the list whole.
// A key statement that orders by a column of the head first (splitColumn) and holds
// kHalfMark in its WHERE clause may be read as two halves at once: below the middle value of
// the column (Null included) and from it on.
struct Paged {
    Join join;
    QStringList keySql;
    QString select;
    QString moreJoins;
    QString splitColumn; // "head.column", or nothing: the key statements are read as they are
    qint64 splitFrom = 20000; // below this many heads one pass reads the list quickly enough
};

// Where a key statement may take the condition of its half (an SQL comment otherwise).
inline const QString kHalfMark = QStringLiteral(" /*half*/ ");

// The number of a row of "head LEFT JOIN lines".
QString rowNumber(const Join &join);

// The statement that reads the rows of some numbers: `select` is the list of columns,
// `moreJoins` what follows the join of head and lines (another LEFT JOIN, or nothing).
QString pageSql(const Join &join, const QString &select, const QString &moreJoins,
                const QList<qint64> &numbers);

// Opens rows with the statement, read on demand when paged holds key statements.
void open(DataSet &rows, const QString &sql, const SqlParams &params, const Paged &paged);

} // namespace zentavo::joinpages
