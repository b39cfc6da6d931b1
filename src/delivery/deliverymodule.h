#pragma once
// The delivery subsystem on the main window: the pages "客户送货清单" (note header, delivery
// list, the print commands) and "客户送货单记录" (stored notes), and the note-format chooser
// both pages share.

#include "widgets/modulehost.h"

#include <QDate>

namespace zentavo {

class CompanyProfile;
class DataStore;
class DeliveryListView;
class DeliveryPage;
class DocumentNumbering;
class MainData;
class NoteHeaderPanel;
class RecordsPage;
class TSpForm;
class TSprnForm;

class DeliveryModule : public SubsystemModule {
    Q_OBJECT
public:
    // company and numbering are the main window's; products is the catalogue window the
    // list's product picker opens.
    DeliveryModule(DataStore &store, MainData &data, CompanyProfile &company,
                   DocumentNumbering &numbering, TSpForm &products);

    void install(ModuleHost &host) override;
    // Each return to the main window resets the header's date picker; the date text stays.
    void activated() override;

    DeliveryPage *page() const { return m_page; }
    NoteHeaderPanel *header() const { return m_header; }
    DeliveryListView *list() const { return m_list; }
    RecordsPage *records() const { return m_records; }
    TSprnForm *printForm() const { return m_printForm; }

    // Before the first activation: the records page's default range, so that the activation
    // finds the note list open and does not read every stored note first.
    void prepareStart();
    // After the first activation: the drop-down lists of the records page.
    void loadLists();
    // A new note: today's date and the next number in the header.
    void startNewNote();
    // The customer the tree stands on changed: the list's 规格型号 choices follow.
    void customerSelected();

public slots:
    // "以后打印&L": stores the note without printing.
    void storeForLater();
    // "送货单预览打印&V" and "送货单直接打印&P": print the note, then store it as printed.
    void previewPrint();
    void directPrint();

private:
    DataStore &m_store;
    MainData &m_data;
    CompanyProfile &m_company;
    DocumentNumbering &m_numbering;
    TSpForm &m_products;
    DeliveryPage *m_page = nullptr;
    DeliveryListView *m_list = nullptr;
    RecordsPage *m_records = nullptr;
    NoteHeaderPanel *m_header = nullptr;
    TSprnForm *m_printForm = nullptr;
};

} // namespace zentavo
