#pragma once
// The product catalogue window: editing the shared product list, smart search, quick entry,
// import and export, product pictures, and picking a product for a caller's row.

#include "stock/catalogue.h"
#include "stock/productpicker.h"

#include <QByteArray>
#include <QDialog>
#include <QSize>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace zentavo {

class DataGrid;
class DataSet;
class DataStore;

class TSpForm : public QDialog {
    Q_OBJECT
public:
    // products: the main window's shared product list; customer: its current customer row.
    TSpForm(DataStore &store, DataSet *products, DataSet *customer, QWidget *parent = nullptr);
    ~TSpForm() override;

    // The mode of the next opening: "xg", "xz" or "jhxz" (ProductPicker).
    void setMode(const QString &mode);
    QString mode() const;

    // Sets mode and target and shows the window without waiting (tests, embedding);
    // execAs waits and returns whether a product was picked into target.
    void openAs(const QString &mode, DataSet *target = nullptr);
    bool execAs(const QString &mode, DataSet *target = nullptr);
    // Plain editing, from the main window's "产品资料".
    void openForEditing() { execAs(ProductPicker::editMode()); }
    bool picked() const { return m_picked; }

    // The barcode label window, opened by "&B打印条码"; without one the button is disabled.
    void setBarcodeOpener(std::function<void()> opener);

    DataGrid *grid() const { return m_grid; }
    DataSet *products() const { return m_products; }
    QLineEdit *quickEntryEdit() const { return m_entry; }
    QLineEdit *searchEdit() const { return m_search; }
    QPlainTextEdit *memo() const { return m_memo; }
    QLabel *pictureView() const { return m_picture; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *button(const QString &caption) const; // by caption, "&" included

public slots:
    void addProduct();     // "&A增加"
    void editProduct();    // "&E修改"
    void saveProducts();   // "&S保存"
    void deleteProduct();  // "&D删除"
    void importProducts(); // "&I导入产品"
    void exportProducts(); // "&I导出Excel"
    void loadPicture();    // "商品图片"
    void clearPicture();   // "删除图片"
    void runQuickEntry();
    void search(const QString &text);
    void pickRow(int row);
    // Closing asks about a pending edit first.
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void buildGrid();
    void prepare(const QString &mode, DataSet *target);
    void refreshList();
    void setEditable(bool editable);
    void showCurrent();
    void showPicture();
    void onMemoEdited();

    DataStore &m_store;
    DataSet *m_products;
    Catalogue m_catalogue;
    ProductPicker m_picker;
    bool m_picked = false;
    bool m_entering = false;
    bool m_showing = false;
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    std::function<void()> m_barcodeOpener;
    QByteArray m_pictureBytes; // the picture shown, at m_pictureSize
    QSize m_pictureSize;

    QLineEdit *m_entry;
    QLineEdit *m_search;
    DataGrid *m_grid;
    QPlainTextEdit *m_memo;
    QLabel *m_picture;
    QProgressBar *m_progress;
    QStatusBar *m_status;
    QList<QPushButton *> m_buttons;
};

} // namespace zentavo
