#pragma once
// The barcode label window: prints a sheet of labels for the catalogue's current product
// through the template "sptm.fr3" and opens that template in the designer.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zentavo {

class DataSet;

class TtmForm : public QDialog {
    Q_OBJECT
public:
    // products: the catalogue's shared product list; its current row is printed.
    TtmForm(const QString &dataFolder, DataSet *products, QWidget *parent = nullptr);

    QLineEdit *countEdit() const { return m_count; }
    QPushButton *button(const QString &caption) const;

public slots:
    void printLabels();  // "打印条码&P"
    void designLabels(); // "条码设置&S"

protected:
    void showEvent(QShowEvent *e) override;

private:
    QString m_folder;
    DataSet *m_products;
    QLineEdit *m_count;
    QList<QPushButton *> m_buttons;
};

} // namespace zentavo
