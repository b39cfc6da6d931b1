#pragma once
// The purchase window: entering purchase notes (head and lines), entry by code, posting to
// stock, copying and deleting notes, and browsing the notes with a smart search.

#include "core/documentnumbering.h"
#include "stock/purchasenotes.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QWidget;

namespace zentavo {

class DataGrid;
class DataSet;
class DataStore;
class FieldLink;

class TJhForm : public QDialog {
    Q_OBJECT
public:
    explicit TJhForm(DataStore &store, QWidget *parent = nullptr);
    ~TJhForm() override;

    // Opens the product catalogue to pick a product into target's current row ("jhxz");
    // returns whether a product was picked.
    using Picker = std::function<bool(DataSet &target)>;
    void setPicker(Picker picker) { m_picker = std::move(picker); }
    // Today's date; by default the system date (the numbering follows it too).
    void setClock(std::function<QDate()> clock);

    // Maximised and modal.
    int exec() override;

    DataSet *heads() const { return m_heads; }
    DataSet *lines() const { return m_lines; }
    DocumentNumbering &numbering() { return m_numbering; }
    QTabWidget *tabs() const { return m_tabs; }
    DataGrid *linesGrid() const { return m_linesGrid; }
    DataGrid *headsGrid() const { return m_headsGrid; }
    DataGrid *browseLinesGrid() const { return m_browseLines; }
    QLineEdit *entryEdit() const { return m_entry; }
    QLineEdit *searchEdit() const { return m_search; }
    QLineEdit *numberEdit() const { return m_number; }
    QLineEdit *operatorEdit() const { return m_operator; }
    QLineEdit *dateEdit() const { return m_date; }
    QDateEdit *datePicker() const { return m_datePicker; }
    QComboBox *warehouseBox() const { return m_warehouse; }
    QComboBox *supplierBox() const { return m_supplier; }
    QWidget *headPanel() const { return m_headPanel; }
    QLineEdit *stateEdit() const { return m_state; }
    QMenu *linesMenu() const { return m_menu; }
    QPushButton *button(const QString &caption) const; // by caption, "&" included
    bool isPosted() const;

public slots:
    void addNote();    // "增加 &A"
    void copyNote();   // "复制 &C"
    void editNote();   // "修改 &E"
    void deleteNote(); // "删除 &D"
    void saveNote();   // "保存 &S"
    void postNote();   // "过账 &U"
    void addLine();    // lines menu "增加 &A"
    void editLine();   // lines menu "修改 &E"
    void deleteLine(); // lines menu "删除 &D"
    void pickProduct();
    void runEntry();
    void search(const QString &text);
    void reloadLists();
    // Closing asks about a pending edit first.
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildEntryTab();
    QWidget *buildBrowseTab();
    void buildLineColumns(DataGrid *grid, bool ellipsis);
    void openData();
    void reloadLines();
    void showLock();
    QString number() const;
    QDate today() const;
    void writeHead();
    bool guarded(const std::function<void()> &f);

    DataStore &m_store;
    PurchaseNotes m_notes;
    DocumentNumbering m_numbering;
    Picker m_picker;
    std::function<QDate()> m_clock;
    DataSet *m_heads;
    DataSet *m_lines;
    bool m_entering = false;
    bool m_lockShown = false;
    bool m_lockPosted = false;

    QTabWidget *m_tabs;
    QWidget *m_headPanel = nullptr;
    QLineEdit *m_entry = nullptr;
    QLineEdit *m_state = nullptr;
    QLineEdit *m_number = nullptr;
    QComboBox *m_warehouse = nullptr;
    QComboBox *m_supplier = nullptr;
    QLineEdit *m_operator = nullptr;
    QLineEdit *m_date = nullptr;
    QDateEdit *m_datePicker = nullptr;
    QList<FieldLink *> m_links;
    DataGrid *m_linesGrid = nullptr;
    DataGrid *m_headsGrid = nullptr;
    DataGrid *m_browseLines = nullptr;
    QLineEdit *m_search = nullptr;
    QMenu *m_menu = nullptr;
    QList<QPushButton *> m_buttons;
};

} // namespace zentavo
