#pragma once
// The buyer window: the buyer units in an editable grid, their import from a workbook, and
// the question on close when an edit is pending.

#include <QDialog>

class QProgressBar;
class QPushButton;

namespace zentavo {

class DataGrid;
class DataSet;

class Tghdwform : public QDialog {
    Q_OBJECT
public:
    // buyers: the main window's buyer list.
    explicit Tghdwform(DataSet &buyers, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QPushButton *button(const QString &objectName) const;
    QProgressBar *progressBar() const { return m_progress; }

    void addBuyer();
    void saveBuyers();
    void deleteBuyer();
    void importBuyers();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool guarded(const std::function<void()> &f);
    void reopenList();

    DataSet &m_buyers;
    DataGrid *m_grid;
    QProgressBar *m_progress;
};

} // namespace zentavo
