#pragma once
// Feeds a data set to the report engine. The cursor keeps its own position, so that a report
// walking the rows neither moves the windows' current row nor posts or re-runs anything; it
// starts on the data set's current row, which is what a dataset no band walks prints.

#include "bindings/report/reportcursor.h"

#include <QPointer>

namespace zentavo {

class DataSet;

class DataSetCursor : public ReportCursor {
public:
    explicit DataSetCursor(DataSet &rows);

    void first() override { m_pos = 0; }
    void next() override { ++m_pos; }
    bool eof() const override;
    // The stored value as it is: Null stays invalid, a picture column stays a QByteArray.
    QVariant value(const QString &column) const override;
    QStringList columns() const override;

    // Back onto the data set's current row.
    void rewind();

private:
    QPointer<DataSet> m_rows;
    int m_pos = 0;
};

} // namespace zentavo
