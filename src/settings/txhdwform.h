#pragma once
// The company profile window: the studio's identity (read-only here, filled at first run), its
// logo, and the options for numbering, printing and the delivery list. It binds to the main
// window's company data set and lives as long as the main window, because the numbering reads
// the custom-prefix edit and note printing takes the logo from the picture view.

#include <QDialog>
#include <QImage>
#include <QList>
#include <QMap>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace zentavo {

class CompanyProfile;
class DataGrid;
class DataSet;
class DocumentNumbering;

class Txhdwform : public QDialog {
    Q_OBJECT
public:
    explicit Txhdwform(CompanyProfile &company, QWidget *parent = nullptr);

    // The text of the custom-prefix edit zdgs, saved or not.
    QString customPrefixText() const;
    // The picture shown in gsbz (the current row's logo), at its full size; null without one.
    QImage logoImage() const;
    // Makes numbering take its mode from the company data set and its custom prefix from zdgs.
    void attachNumbering(DocumentNumbering &numbering);

    // Writes the pending edit; on a database error shows it and returns false.
    bool saveChanges();

    void done(int result) override;

    // The seller units beside the company row, and "&I导入销货单位".
    DataGrid *sellerGrid() const { return m_sellerGrid; }
    void importSellers();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void refresh();
    void loadReportNames();
    void bindText(QLineEdit *edit, const QString &column);
    void setColumn(const QString &column, const QVariant &value);
    void addLogo();
    void removeLogo();
    void chooseReport(int index);
    void saveClicked();

    CompanyProfile &m_company;
    QMap<QString, QLineEdit *> m_edits; // column -> edit
    QList<QLineEdit *> m_identity;      // the edits read-only once the identity is saved
    QButtonGroup *m_modes = nullptr;
    QLineEdit *m_zdgs = nullptr;
    QLineEdit *m_defaultFormat = nullptr;
    QComboBox *m_reports = nullptr;
    QLineEdit *m_pages = nullptr;
    QMap<QString, QCheckBox *> m_checks; // column -> check box
    QLabel *m_gsbz = nullptr;
    QProgressBar *m_progress = nullptr;
    DataSet *m_sellers = nullptr;
    DataGrid *m_sellerGrid = nullptr;
    bool m_refreshing = false;
};

} // namespace zentavo
