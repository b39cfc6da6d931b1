#pragma once
// "操作日志": the operations log for a manager, newest first, filtered by days, user, action and
// a text, read as the grid shows it, and exported to a workbook.

#include "core/operationlog.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zentavo {

class DataGrid;
class DataSet;
class DataStore;

class OperationLogForm : public QDialog {
    Q_OBJECT
public:
    // The window opens on the last 30 days up to `today`.
    explicit OperationLogForm(DataStore &store, QWidget *parent = nullptr,
                              const QDate &today = QDate::currentDate());

    OperationLogFilter filter() const;
    DataSet &rows() const { return *m_rows; }
    DataGrid *grid() const { return m_grid; }

    // Runs the query of the filter as the boxes stand.
    void search();
    // "导出Excel": the rows as listed, into a workbook.
    void exportRows();

private:
    DataStore &m_store;
    DataSet *m_rows;
    DataGrid *m_grid;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QComboBox *m_user;
    QComboBox *m_action;
    QLineEdit *m_text;
    QLabel *m_count;
};

} // namespace zentavo
