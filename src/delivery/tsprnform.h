#pragma once
// The delivery-note format chooser "选择送货单打印格式": the register of formats, with
// printing (preview) and the designer for the chosen one.

#include "delivery/formatregister.h"
#include "delivery/noteprinting.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zentavo {

class DataStore;
class ReportCursor;

class TSprnForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { NewNote, StoredNote };

    explicit TSprnForm(DataStore &store, QWidget *parent = nullptr);

    // The mode and the note's texts stay until the caller sets them again.
    void setNote(Mode mode, const NoteTexts &texts);
    Mode mode() const { return m_mode; }
    const NoteTexts &noteTexts() const { return m_note; }
    // Datasets given to every template printed or designed from here (not owned); the
    // caller replaces them before each showing.
    void bindDataset(const QString &userName, ReportCursor *cursor);
    void clearDatasets() { m_datasets.clear(); }

    // Reads the register, puts the company's default format (when set) into the top box and
    // shows the chooser modally (through ModalRunner, so that tests can drive it).
    int showModal();

    QLineEdit *formatBox() const { return m_format; }
    QListWidget *formatList() const { return m_list; }
    QLineEdit *newNameBox() const { return m_newName; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *designButton() const { return m_design; }
    QPushButton *closeButton() const { return m_close; }
    // "打印机：" the queue the chosen format prints on directly; "默认打印机" first.
    QComboBox *printerBox() const { return m_printer; }
    // The register row the list stands on; 0 when the register is empty.
    qint64 currentId() const;

public slots:
    // Reads the register again and puts the list on its first entry.
    void reload();
    void addFormat();
    void deleteFormat();
    // "打印 &P": the chosen format, filled, in the preview window.
    void printFormat();
    // "报表设置&S": the chosen format in the designer.
    void designFormat();

private:
    void run(bool design);
    void fillPrinters(const QString &chosen);
    void choosePrinter(int index);

    DataStore &m_store;
    FormatRegister m_register;
    Mode m_mode = Mode::NewNote;
    NoteTexts m_note;
    QHash<QString, ReportCursor *> m_datasets;
    QLineEdit *m_format;
    QListWidget *m_list;
    QLineEdit *m_newName;
    QPushButton *m_add;
    QPushButton *m_delete;
    QPushButton *m_print;
    QPushButton *m_design;
    QPushButton *m_close;
    QComboBox *m_printer;
};

} // namespace zentavo
