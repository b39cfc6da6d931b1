#pragma once
// The note header of the issue page: number, date and the customer's delivery data. All
// boxes but the number and the date show the current customer's row and write to it, so
// that what is typed is offered again for the customer's next note.

#include "delivery/notestore.h"

#include <QHash>
#include <QWidget>

class QDateEdit;
class QLineEdit;
class QToolButton;

namespace zentavo {

class DataSet;
class MainData;

class NoteHeaderPanel : public QWidget {
    Q_OBJECT
public:
    // customer: the current customer row (sele_qry); values: the distinct past values of
    // a drop-down list by its name (MainData::values).
    NoteHeaderPanel(DataSet &customer, std::function<QStringList(const QString &)> values,
                    QWidget *parent = nullptr);
    explicit NoteHeaderPanel(MainData &data, QWidget *parent = nullptr);

    // The boxes as they stand, for storing or printing the note.
    NoteHeader header() const;

    QLineEdit *numberBox() const { return m_shdno; }
    QLineEdit *dateBox() const { return m_kpdate; }
    QDateEdit *datePicker() const { return m_kp; }
    QLineEdit *customerNameBox() const { return m_boxes.value(QStringLiteral("客户名称")); }
    QLineEdit *prepaidBox() const { return m_boxes.value(QStringLiteral("预存金额")); }
    // The box bound to a column of the customer row.
    QLineEdit *box(const QString &column) const { return m_boxes.value(column); }

    void setNumber(const QString &number);
    // Shows DateText of the date in the date box and the picker.
    void setDate(const QDate &date);
    // Where Enter in "备  注：" goes: the product entry box of the list.
    void setEntryBox(QWidget *w) { m_entry = w; }

    // Writes a pending change of the customer row (the list grid calls it on focus).
    // Returns false, after showing the engine's message, when the row cannot be written.
    bool saveCustomer();

signals:
    void entryRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *addBound(const QString &column, const QString &objectName);
    QToolButton *addDropDown(QLineEdit *box, const QString &list, const QString &objectName,
                             int width);
    // otherRow: the row itself changed, so every box shows it again.
    void showRow(bool otherRow);
    void boxEdited(QLineEdit *box, const QString &text);
    void focusNext(QWidget *from);

    DataSet &m_customer;
    std::function<QStringList(const QString &)> m_values;
    QLineEdit *m_shdno;
    QLineEdit *m_kpdate;
    QDateEdit *m_kp;
    QHash<QString, QLineEdit *> m_boxes; // column -> box
    QHash<QLineEdit *, QString> m_columns;
    QList<QWidget *> m_chain;
    QWidget *m_entry = nullptr;
    bool m_showing = false;
};

} // namespace zentavo
