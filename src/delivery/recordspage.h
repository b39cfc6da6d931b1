#pragma once
// Page "客户送货单记录": the stored notes above the lines of the selected note, the filter
// row whose every change searches again, the note menu and the line menu.

#include "delivery/notesearch.h"
#include "delivery/notestatus.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace zentavo {

class DataGrid;
class DataSet;

class RecordsPage : public QWidget {
    Q_OBJECT
public:
    // notes: the stored notes (shdTqry); lines: their detail (shdDqry).
    RecordsPage(DataSet &notes, DataSet &lines, QWidget *parent = nullptr);

    // Fills the drop-downs once from the value lists, by their names (MainData::values).
    void loadDropDowns(const std::function<QStringList(const QString &)> &values);
    // Writes both date bounds and searches once.
    void setDateRange(const QDate &from, const QDate &to);
    // Sets the date pickers only; the date boxes and the list stay as they are.
    void setPickerDates(const QDate &from, const QDate &to);
    // "送货单打印&P" calls this with the selected note current.
    void setPrintHook(std::function<void()> hook) { m_print = std::move(hook); }

    NoteFilter filter() const;
    // Runs the search of the boxes as they stand.
    void search();

    // The filter boxes by the column they feed ("智能查询", "日期从", "日期到", or the column
    // name), and their drop-downs.
    QLineEdit *box(const QString &key) const { return m_boxes.value(key); }
    QComboBox *dropDown(const QString &key) const { return m_drops.value(key); }
    QDateEdit *fromPicker() const { return m_fromPicker; }
    QDateEdit *toPicker() const { return m_toPicker; }
    // Why the last search could not run; empty when it ran.
    QLabel *messageLabel() const { return m_message; }

    DataGrid *notesGrid() const { return m_notesGrid; }
    DataGrid *linesGrid() const { return m_linesGrid; }
    QPushButton *operationButton() const { return m_operate; }
    QPushButton *printButton() const { return m_printButton; }
    QMenu *noteMenu() const { return m_noteMenu; }
    QMenu *lineMenu() const { return m_lineMenu; }
    NoteStatus &status() const { return *m_status; }

    // The note menu's entry and the line menu's "增加" / "修改" / "删除", as the menus run them.
    void runEntry(NoteStatus::Entry entry);
    void runLineCommand(const QString &caption);

private:
    QLineEdit *addBox(const QString &key, const QString &label, const char *name, QWidget *row,
                      QWidget *dropDown = nullptr);
    void buildGrids();

    DataSet &m_notes;
    DataSet &m_lines;
    NoteStatus *m_status;
    QHash<QString, QLineEdit *> m_boxes;
    QHash<QString, QComboBox *> m_drops;
    QDateEdit *m_fromPicker;
    QDateEdit *m_toPicker;
    QLabel *m_message;
    DataGrid *m_notesGrid;
    DataGrid *m_linesGrid;
    QPushButton *m_operate;
    QPushButton *m_printButton;
    QMenu *m_noteMenu;
    QMenu *m_lineMenu;
    std::function<void()> m_print;
    bool m_quiet = false; // boxes being written together search once afterwards
};

} // namespace zentavo
