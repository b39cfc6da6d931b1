#pragma once
// The report engine reads its data through this cursor, never through SQL: data sets, item
// models and plain tables can all feed a report.

#include <QList>
#include <QStringList>
#include <QVariant>

namespace zentavo {

class ReportCursor {
public:
    virtual ~ReportCursor() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The value of the current row; an invalid QVariant at eof or for an unknown column.
    virtual QVariant value(const QString &column) const = 0;
    virtual QStringList columns() const = 0;
};

// Rows held in memory. A QByteArray cell of a picture column carries the image file's bytes.
class TableCursor : public ReportCursor {
public:
    TableCursor() = default;
    TableCursor(const QStringList &columns, const QList<QVariantList> &rows);

    void setColumns(const QStringList &columns);
    void addRow(const QVariantList &row);
    int rowCount() const { return int(m_rows.size()); }

    void first() override { m_pos = 0; }
    void next() override { ++m_pos; }
    bool eof() const override { return m_pos >= m_rows.size(); }
    QVariant value(const QString &column) const override;
    QStringList columns() const override { return m_columns; }

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
    qsizetype m_pos = 0;
};

} // namespace zentavo
