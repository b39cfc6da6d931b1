/*
 * Shows a data set's rows as a Qt table model whose columns are the grid columns. Each grid column
 * is matched to a data-set column by field name, and to the schema to learn whether it is numeric.
 * Cells are read from the data set on demand through value() and formatted by formatValue(). Edits
 * in setData() are parsed, compared with the stored value and written back through setValueAt().
 * The data set's row signals become single-row insert, remove or change notices, with a full reset
 * whenever the counts disagree with m_rows, which must change only inside begin/end pairs.
 */
#include "widgets/datasetmodel.h"

#include "data/dataset.h"
#include "data/schema.h"

#include <QLocale>
#include <cmath>

namespace zentavo {

namespace {

// True only for the integer and floating-point variant types; a string holding digits is not a
// number here.
bool isNumberType(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int
           || t == QMetaType::Float || t == QMetaType::ULongLong;
}

// The text an editor starts with: the stored value without display format.
QString rawText(const QVariant &v) { return DataSet::textOf(v); }

} // namespace

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

DataSet *DataSetModel::dataSet() const { return m_dataSet; }

void DataSetModel::setDataSet(DataSet *dataSet)
{
    // The reset brackets the disconnect and the remapping, so views never pair the new data set
    // with the old column map or row count.
    beginResetModel();
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        connect(dataSet, &DataSet::rowChanged, this, &DataSetModel::onRowChanged);
        connect(dataSet, &DataSet::rowInserted, this, &DataSetModel::onRowInserted);
        connect(dataSet, &DataSet::rowRemoved, this, &DataSetModel::onRowRemoved);
        connect(dataSet, &DataSet::rowsReset, this, &DataSetModel::onRowsReset);
        // A deleted data set leaves the model with no rows, told to the views as a reset.
        connect(dataSet, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_rows = 0;
            endResetModel();
        });
    }
    mapColumns();
    m_rows = dataSet ? dataSet->rowCount() : 0;
    endResetModel();
}

void DataSetModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    mapColumns();
    endResetModel();
}

// A linear search that ignores case; with duplicate fields the first one wins.
int DataSetModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Unknown fields are ignored, and no view is notified: the new list is used the next time it is
// read.
void DataSetModel::setPickList(const QString &field, const QStringList &items)
{
    const int c = columnOf(field);
    if (c >= 0)
        m_columns[c].pickList = items;
}

void DataSetModel::setColumnVisible(const QString &field, bool visible)
{
    const int c = columnOf(field);
    if (c >= 0)
        m_columns[c].visible = visible;
}

// Only the background role of every cell is repainted; this is skipped when there are no rows or
// columns, since the last index would be invalid.
void DataSetModel::setRowColor(RowColor f)
{
    m_rowColor = std::move(f);
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1),
                         {Qt::BackgroundRole});
}

void DataSetModel::mapColumns()
{
    // Both tables are sized to m_columns even without a data set, so value() and setData() can
    // index them; each column starts unmapped (-1) and not numeric.
    m_map.assign(size_t(m_columns.size()), -1);
    m_numericKind.assign(size_t(m_columns.size()), 0);
    if (!m_dataSet)
        return;
    // With no table name, or a table the schema lacks, no schema kinds apply; columns are numeric
    // only by their own flag.
    const TableDef *def =
        m_dataSet->tableName().isEmpty() ? nullptr : schema::table(m_dataSet->tableName());
    for (int i = 0; i < m_columns.size(); ++i) {
        m_map[size_t(i)] = m_dataSet->columnIndex(m_columns[i].field);
        const ColumnDef *col = def ? def->column(m_columns[i].field) : nullptr;
        if (!col)
            continue;
        switch (col->kind) {
        case ColumnKind::Number:
        case ColumnKind::Currency:
        case ColumnKind::Long:
        case ColumnKind::AutoNumber:
        // YesNo counts as numeric, so typed text in such a column is parsed as a number.
        case ColumnKind::YesNo: m_numericKind[size_t(i)] = 1; break;
        default: break;
        }
    }
}

bool DataSetModel::isNumeric(int c) const
{
    if (c < 0 || c >= m_columns.size())
        return false;
    // m_numericKind is bounds-checked too, because only mapColumns resizes it.
    return m_columns[c].numeric || (size_t(c) < m_numericKind.size() && m_numericKind[size_t(c)]);
}

QVariant DataSetModel::value(int row, int c) const
{
    if (!m_dataSet || c < 0 || size_t(c) >= m_map.size() || row < 0 || row >= m_rows)
        return {};
    const QVariant v = m_dataSet->valueAt(row, m_map[size_t(c)]);
    // A Null of any type becomes a plain invalid QVariant, so Null reads the same whatever type
    // the data set stored.
    return v.isNull() ? QVariant() : v;
}

QString DataSetModel::formatValue(const QVariant &v, const QString &format)
{
    if (!v.isValid() || v.isNull())
        return {};
    // Binary values show no text.
    if (v.typeId() == QMetaType::QByteArray)
        return {};
    if (format.isEmpty())
        return rawText(v);
    bool ok = isNumberType(v);
    const double d = ok ? v.toDouble() : v.toString().toDouble(&ok);
    if (!ok)
        return v.toString();
    // The format only gives the decimal count, from the characters after the point. Example
    // "#,##0.00": point 5, size 8, so 2 decimals; the comma selects English grouping, so 1234.5
    // gives "1,234.50".
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : int(format.size() - point - 1);
    QString out = format.contains(QLatin1Char(','))
                      ? QLocale(QLocale::English).toString(d, 'f', decimals)
                      : QString::number(d, 'f', decimals);
    // "#" decimals show only when they are not zero ("##.##": 12.5 -> "12.5", 12 -> "12").
    const int required = point < 0 ? 0 : int(format.mid(point + 1).count(QLatin1Char('0')));
    // Example "0.0#": 2 decimals and 1 required. 12.5 gives "12.50", and one zero is dropped to
    // leave "12.5"; 12 gives "12.00" and becomes "12.0".
    if (decimals > required) {
        qsizetype end = out.size();
        int dropped = 0;
        while (dropped < decimals - required && out.at(end - 1) == QLatin1Char('0')) {
            --end;
            ++dropped;
        }
        // Reached only when no decimal is required and all were zero, e.g. "#.##" with 3: "3.00"
        // becomes "3".
        if (dropped == decimals)
            --end; // the point itself
        out.truncate(end);
    }
    return out;
}

QVariant DataSetModel::parseNumber(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    *ok = true;
    if (t.isEmpty())
        return {};
    bool good = false;
    // Whole numbers are tried first, so "42" is stored as qlonglong 42 rather than 42.0.
    const qlonglong n = t.toLongLong(&good);
    if (good)
        return QVariant(n);
    // The C locale is tried before the user's, so "1.5" parses everywhere and "1,5" also parses
    // where the user's locale uses a decimal comma.
    double d = QLocale::c().toDouble(t, &good);
    if (!good)
        d = QLocale().toDouble(t, &good);
    // Infinite or NaN results count as not a number.
    if (!good || !std::isfinite(d)) {
        *ok = false;
        return {};
    }
    return QVariant(d);
}

QString DataSetModel::text(int row, int c) const
{
    if (c < 0 || c >= m_columns.size())
        return {};
    return formatValue(value(row, c), m_columns[c].format);
}

int DataSetModel::alignment(int row, int c) const
{
    const GridColumn &col = m_columns[c];
    // An explicit column alignment wins; otherwise numeric columns, and cells holding a number,
    // align right.
    if (col.alignment)
        return int(col.alignment);
    const bool right = isNumeric(c) || isNumberType(value(row, c));
    return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

QColor DataSetModel::background(int row, int c) const
{
    // A valid row colour overrides the column's background; an invalid column background makes
    // data() return nothing, leaving the view's own.
    if (m_rowColor) {
        const QColor rc = m_rowColor(row);
        if (rc.isValid())
            return rc;
    }
    return m_columns[c].background;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataSet ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const int c = index.column();
    const GridColumn &col = m_columns[c];
    switch (role) {
    case Qt::DisplayRole:
        // Check-box cells show no text, only their check state.
        if (col.editor == GridColumn::Editor::CheckBox)
            return {};
        return text(index.row(), c);
    case Qt::EditRole: return value(index.row(), c);
    case Qt::CheckStateRole:
        if (col.editor != GridColumn::Editor::CheckBox)
            return {};
        // Null and any value converting to 0 show unchecked; everything else shows checked.
        return value(index.row(), c).toDouble() != 0 ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: return alignment(index.row(), c);
    case Qt::BackgroundRole: {
        const QColor colour = background(index.row(), c);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    default: return {};
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_dataSet || index.row() >= m_rows)
        return false;
    const int c = index.column();
    const GridColumn &col = m_columns[c];
    const int dsColumn = m_map[size_t(c)];
    // flags() applies the same rule, so editors do not normally open on these cells.
    if (m_readOnly || col.readOnly || dsColumn < 0)
        return false;

    const QVariant old = this->value(index.row(), c);
    QVariant v = value;
    if (role == Qt::CheckStateRole) {
        if (col.editor != GridColumn::Editor::CheckBox)
            return false;
        // A toggle is stored as qlonglong 1 or 0, whatever type the incoming value has.
        v = QVariant(qlonglong(value.toInt() == Qt::Checked ? 1 : 0));
    } else if (role != Qt::EditRole) {
        return false;
    } else if (v.typeId() == QMetaType::QString) {
        const QString typed = v.toString();
        if (isNumeric(c)) {
            bool ok = false;
            v = parseNumber(typed, &ok);
            // Refused text leaves the cell as it was; listeners learn of it through inputRefused,
            // and the commit returns false.
            if (!ok) {
                emit inputRefused(col.field, typed);
                return false;
            }
            // Opening and leaving an editor without a change must not start an edit.
            if (v.isNull() == old.isNull() && (v.isNull() || v.toDouble() == old.toDouble()))
                return true;
        } else if (typed == rawText(old)) {
            // Unchanged text in a non-numeric column also returns true with no write, so no
            // cellEdited follows.
            return true;
        }
    }

    // A database failure is reported through writeFailed and the edit refused, so the exception
    // does not reach Qt's view code.
    try {
        m_dataSet->setValueAt(index.row(), dsColumn, v);
    } catch (const DbError &e) {
        emit writeFailed(e.text());
        return false;
    }
    // Emitted only after a successful write.
    emit cellEdited(col.field);
    return true;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn &col = m_columns[index.column()];
    // Cells that cannot be edited stay enabled and selectable, so they can still be current and be
    // clicked.
    if (m_readOnly || col.readOnly || m_map[size_t(index.column())] < 0)
        return f;
    if (col.editor == GridColumn::Editor::CheckBox)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers are 1-based row numbers.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].shownTitle();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

void DataSetModel::onRowChanged(int row)
{
    if (row < 0 || row >= m_rows || m_columns.isEmpty())
        return;
    // The whole row is repainted in every role.
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void DataSetModel::onRowInserted(int row)
{
    // A single insert is told only when the data set grew by exactly one at a valid position; any
    // other case re-reads all rows.
    if (!m_dataSet || row < 0 || row > m_rows || m_dataSet->rowCount() != m_rows + 1) {
        onRowsReset();
        return;
    }
    beginInsertRows({}, row, row);
    ++m_rows;
    endInsertRows();
}

void DataSetModel::onRowRemoved(int row)
{
    // Likewise, a single removal needs the data set to have shrunk by exactly one.
    if (!m_dataSet || row < 0 || row >= m_rows || m_dataSet->rowCount() != m_rows - 1) {
        onRowsReset();
        return;
    }
    beginRemoveRows({}, row, row);
    --m_rows;
    endRemoveRows();
}

void DataSetModel::onRowsReset()
{
    // A re-read in place needs the callback to allow it, and remapping must give the same column
    // map and numeric kinds; otherwise the model resets below.
    if (m_dataSet && !m_columns.isEmpty() && m_inPlace && m_inPlace()) {
        const std::vector<int> map = m_map;
        const std::vector<char> kinds = m_numericKind;
        mapColumns();
        if (map == m_map && kinds == m_numericKind) {
            const int rows = m_dataSet->rowCount();
            // Rows are added or removed only at the end, then every row is marked changed.
            // Example: 10 rows told and 7 now removes rows 7-9 and repaints rows 0-6.
            if (rows < m_rows) {
                beginRemoveRows({}, rows, m_rows - 1);
                m_rows = rows;
                endRemoveRows();
            } else if (rows > m_rows) {
                beginInsertRows({}, m_rows, rows - 1);
                m_rows = rows;
                endInsertRows();
            }
            if (m_rows > 0)
                emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
            emit rowsRereadInPlace();
            return;
        }
    }
    // A full reset: views drop their rows, and the columns are mapped again for the current data
    // set.
    beginResetModel();
    mapColumns();
    m_rows = m_dataSet ? m_dataSet->rowCount() : 0;
    endResetModel();
}

} // namespace zentavo
