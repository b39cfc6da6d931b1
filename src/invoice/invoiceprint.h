#pragma once
// Printing an invoice and its sales lists: the items of the invoice print menu, and the report
// datasets every run hands to the templates, read afresh for the invoice being printed:
//
//   "hdbst"   the invoice head (title) of the invoice;
//   "ddbst"   its lines (detail) in id order;
//   "sumdbst" one row with the totals zsl (quantity), zje (amount), zse (tax) of its lines;
//
// and, for the invoice templates, the print buffer's texts as the variables Edit1..Edit67.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace zentavo {

class DataSet;
class DataSetCursor;
class DataStore;
class ReportEngine;

struct InvoicePrintItem {
    enum Action {
        OverlayPrint,  // fill the buffer, preview the template
        OverlayDesign, // fill the buffer, design the template
        SalesList,     // preview a list template
        DirectPrint,   // nothing (hidden)
        BufferWindow,  // fill the buffer in settings format and show it (hidden)
        PaymentSummary,
    };
    QString caption;
    bool visible = true;
    Action action = OverlayPrint;
    QString templateFile;
    bool totals = false; // a list with a totals row
};

class InvoicePrint : public QObject {
    Q_OBJECT
public:
    explicit InvoicePrint(DataStore &store, QObject *parent = nullptr);
    ~InvoicePrint() override;

    // The menu's items in menu order, hidden ones included.
    static const QList<InvoicePrintItem> &items();
    static QString headSql();
    static QString linesSql();
    static QString totalsSql();

    // Re-reads the three datasets for the invoice cid (Null: none) and binds them to the
    // engine under their report names.
    void bind(ReportEngine &engine, const QVariant &cid);
    // The buffer's texts as the variables Edit1..Edit67.
    static void bindBuffer(ReportEngine &engine, const QStringList &texts);
    // After a run: the head and lines are closed (the totals stay as read).
    void release();

    DataSet &head() const { return *m_head; }
    DataSet &lines() const { return *m_lines; }
    DataSet &totals() const { return *m_totals; }

private:
    DataSet *m_head;
    DataSet *m_lines;
    DataSet *m_totals;
    std::unique_ptr<DataSetCursor> m_headCursor;
    std::unique_ptr<DataSetCursor> m_linesCursor;
    std::unique_ptr<DataSetCursor> m_totalsCursor;
};

} // namespace zentavo
