#pragma once
// "发票打印设置": the print buffer as a window, 67 boxes Edit1..Edit67 in eight rows of eight
// (one row per invoice line) and a ninth row with the three totals. Created once and kept for
// the run: the invoice print items fill it and the templates read its texts; the settings
// item shows it so that a user can look at or retype the texts. Enter moves to the next box.

#include "invoice/printbuffer.h"

#include <QDialog>
#include <QList>

class QLineEdit;

namespace zentavo {

class TsetfpForm : public QDialog {
    Q_OBJECT
public:
    explicit TsetfpForm(QWidget *parent = nullptr);

    // Box 1..67.
    QLineEdit *box(int box) const { return m_boxes.value(box - 1); }
    QStringList texts() const;
    void setTexts(const QStringList &texts);
    // Fills the boxes from the lines in the given format.
    void fill(const QList<BufferLine> &lines, PrintBuffer::Format format);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QLineEdit *> m_boxes;
};

} // namespace zentavo
