#pragma once
// A data set: the rows of an SQL text kept in memory with a current row, as the windows and
// grids use them. A data set declared over a table (TableQuery) is updatable: a posted row is
// written at once through the statements the table's definition in the schema makes. A data set
// over any other SQL text is read-only. Reading or setting a column the data set does not have
// throws DbError, so that a misspelt name fails instead of reading Null.

#include "data/datastore.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zentavo {

// The rows of one table an updatable data set holds: every column, the rows `where` selects
// (empty: all) in `order` (empty: the table's own order). Both may name parameters (:name).
struct TableQuery {
    QString table;
    QString where;
    QString order;

    // The statement that reads the rows.
    QString sql() const;
    // "select * from <table> [where ...] [order by ...]" as a declaration; nothing for any other
    // text (a join, a list of columns, a sub-select, a table the schema does not know).
    static std::optional<TableQuery> fromSql(const QString &sql);
};

// One row a data set wrote, as a write recorder sees it.
struct RowWrite {
    enum class Kind { Insert, Update, Delete };
    Kind kind = Kind::Update;
    QString table;
    qint64 rowid = 0;
    QStringList columns;          // the columns written; every column of the row for a delete
    std::vector<QVariant> before; // per column: the value as read (Null for an insert)
    std::vector<QVariant> after;  // per column: the value written (Null for a delete)
};

class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit DataSet(DataStore &store, QObject *parent = nullptr);
    // Updatable when sql has the shape TableQuery::fromSql takes; read-only otherwise.
    DataSet(DataStore &store, const QString &sql, QObject *parent = nullptr);
    DataSet(DataStore &store, const TableQuery &query, QObject *parent = nullptr);
    ~DataSet() override;

    DataStore &store() const { return m_store; }

    // As the constructors: a table declaration when the text has its shape.
    void setSql(const QString &sql);
    void setQuery(const TableQuery &query);
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value);
    void setParams(const SqlParams &params) { m_params = params; }
    const SqlParams &params() const { return m_params; }

    // Opening an open data set does nothing; reopen runs the text again (dropping an edit that
    // was not posted) and keeps the current row on the same record when it is still there.
    void open();
    void close();
    void reopen();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    // A detail data set re-runs whenever the master's current row changes; each parameter
    // takes the master's column of the same name.
    void setMaster(DataSet *master);

    // Navigation. currentRow is -1 on an empty set.
    int rowCount() const { return int(m_rows.size()); }
    int currentRow() const { return m_current; }
    void setCurrentRow(int row); // posts a pending edit first
    void first() { setCurrentRow(0); }
    void next();
    bool eof() const { return m_eof; }
    bool isEmpty() const { return m_rows.empty(); }
    // Moves to the first row whose column equals value (texts compared ignoring case).
    bool locate(const QString &column, const QVariant &value);

    QStringList columns() const { return m_columns; }
    int columnIndex(const QString &name) const;
    bool hasColumn(const QString &name) const { return columnIndex(name) >= 0; }

    // The current row's values; Null reads as 0 and as "". A column the data set does not have
    // throws (once the data set knows its columns, that is, once it was opened).
    QVariant value(const QString &column) const;
    QString text(const QString &column) const;
    double number(const QString &column) const;
    bool isNull(const QString &column) const;
    QVariant valueAt(int row, int column) const;
    QVariant valueAt(int row, const QString &column) const;
    // A stored value as text, the one way every reader and editor shows it unformatted: Null
    // is "", a real number has up to 15 significant digits and no trailing zeros.
    static QString textOf(const QVariant &v);
    // Sum of a column over every row.
    double sum(const QString &column) const;

    // Editing. setValue starts an edit of the current row when browsing.
    void edit();
    void append();
    void setValue(const QString &column, const QVariant &value);
    void setValueAt(int row, int column, const QVariant &value); // makes row current first
    void post();
    void cancel();
    void save() { post(); }
    void remove();

    // The table a one-table data set writes to; empty when it is read-only.
    QString tableName() const { return m_table; }
    bool isUpdatable() const { return !m_table.isEmpty(); }
    // Called for every row the data set writes, inside the transaction that writes it, while
    // the row is still the current one. An exception from the recorder undoes the write and
    // leaves the edit pending, so a row is never stored without its record.
    using WriteRecorder = std::function<void(const RowWrite &)>;
    void setWriteRecorder(WriteRecorder recorder) { m_recorder = std::move(recorder); }

    // Rows marked read-only stay in memory; a window may still compute into them.
    void setReadOnly(bool ro) { m_readOnly = ro; }

    // Sorts the loaded rows by a column without a new query; the current record stays current.
    void sortBy(const QString &column, Qt::SortOrder order);

    // Rows read as they are shown, for lists that may hold every note: a load reads only each
    // row's rowid and its value of `keyColumn` (so that sum() of it needs nothing more); the
    // other values are read a page at a time when first asked for. Only a data set over one
    // table loads this way; any other loads whole as before. An empty name turns it off.
    void setFetchOnDemand(const QString &keyColumn);
    // The statement such a load runs instead of the one made from sql(): it returns the rowid
    // and the key column of every row, in the list's order. setSql clears it.
    void setKeyStatement(const QString &sql, const SqlParams &params);
    QString keyStatement() const { return m_keySql; }

    // Rows of any statement (several tables joined) read as they are shown. The key statements
    // return, one after the other and each in the list's order, a number per row that tells it
    // apart from every other row, followed by columns that are only added up: sum() of such a
    // column answers from the load, without reading the rows. pageSql(numbers) gives the
    // statement that reads the rows of some of those numbers: the number first, then the
    // list's columns, in any order. setSql clears it; such a data set is read-only.
    using PageStatement = std::function<QString(const QList<qint64> &numbers)>;
    void setPagedStatement(const QStringList &keySql, const SqlParams &params,
                           PageStatement pageSql);
    bool isPaged() const { return bool(m_pageSql); }

signals:
    void fieldChanged(const QString &column);
    // A value was set on a column of the current row, also one equal to what it held.
    void valueAssigned(const QString &column);
    void currentRowChanged(int row);
    void rowChanged(int row);
    void rowsReset();
    void rowInserted(int row);
    void rowRemoved(int row);
    void stateChanged();
    // Before a pending edit is written; a handler may still set values of the current row.
    void aboutToPost();
    void posted();

private:
    struct Row {
        std::vector<QVariant> values; // empty until read, for a load on demand
        qint64 rowid = 0;
        QVariant key; // the key column as the load read it
    };
    void load();
    void loadKeys();
    void loadPaged();
    // The row with its values read.
    Row &rowAt(int row) const;
    void fetchPage(int row) const;
    void fetchAll() const;
    void fillRows(const std::vector<size_t> &wanted, bool wholeTable) const;
    void readNumberedRows(const QString &sql, const std::unordered_map<qint64, size_t> &at) const;
    QString pageSql(const QString &rowids) const;
    template <typename Key> std::vector<Key> sortKeys(int column) const;
    void declare(const std::optional<TableQuery> &query);
    // The index of a column the data set must have.
    int requiredColumn(const QString &name) const;
    void setState(State s);
    void onMasterMoved();
    QVariant normalised(int column, const QVariant &v) const;

    DataStore &m_store;
    QString m_sql;
    QString m_loadSql;
    // The parts of a table declaration a load on demand puts together again: the quoted
    // table and the where and order by clauses.
    QString m_fromTable, m_tail;
    SqlParams m_params;
    QString m_keyColumn;
    QString m_keySql;
    SqlParams m_keyParams;
    bool m_onDemand = false; // the last load read keys only
    PageStatement m_pageSql;
    QStringList m_pagedKeySql;
    QHash<QString, double> m_totals; // of a paged load, by column name in lower case
    struct TextShare;
    mutable std::unique_ptr<TextShare> m_share; // texts of the rows read since
    QString m_table;
    bool m_readOnly = false;
    QStringList m_columns;
    mutable std::vector<Row> m_rows;
    int m_current = -1;
    bool m_eof = true;
    State m_state = State::Inactive;
    Row m_original;
    std::vector<bool> m_dirty;
    QPointer<DataSet> m_master;
    WriteRecorder m_recorder;
};

} // namespace zentavo
