/*
 * Builds the print-buffer dialog as line edits kept in m_boxes in creation order, so list index i
 * is box i+1, whose object name comes from PrintBuffer::boxName. texts and setTexts move the whole
 * buffer in and out as one list in that same order. fill sends lines through PrintBuffer::fill and
 * writes the returned list back. Every box's key presses pass through the dialog's event filter,
 * which turns Enter into a step to the next box.
 */
#include "invoice/tsetfpform.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace zentavo {

namespace {

const QStringList kColumns = {QStringLiteral("货物应税名称"), QStringLiteral("规格型号"),
                              QStringLiteral("单位"),         QStringLiteral("数量"),
                              QStringLiteral("单价"),         QStringLiteral("金额"),
                              QStringLiteral("税率"),         QStringLiteral("税额")};
const QStringList kTotals = {QStringLiteral("合计数量"), QStringLiteral("合计金额"),
                             QStringLiteral("合计税额")};

} // namespace

TsetfpForm::TsetfpForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("setfpForm"));
    setWindowTitle(QStringLiteral("发票打印设置"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(899, 287);
    const int left = 8, top = 8, rowStep = 24, columnStep = 96, height = 21;
    // Boxes are created row by row, so the box for line L and column C is number L*kPerLine+C+1.
    // kColumns is indexed by C to give each box its accessible name.
    for (int line = 0; line < PrintBuffer::kLines; ++line)
        for (int c = 0; c < PrintBuffer::kPerLine; ++c) {
            auto *e = new QLineEdit(this);
            e->setGeometry(left + c * columnStep, top + line * rowStep, 100, height);
            e->setAccessibleName(QStringLiteral("第%1行%2").arg(line + 1).arg(kColumns[c]));
            m_boxes << e;
        }
    // The totals under the amount, rate and tax columns.
    for (int t = 0; t < 3; ++t) {
        auto *e = new QLineEdit(this);
        // The totals start under column 5 (金额) and are 121 wide, so x is 488, 609 and 730 for t =
        // 0, 1 and 2.
        e->setGeometry(left + 5 * columnStep + t * 121, top + PrintBuffer::kLines * rowStep, 121,
                       height);
        e->setAccessibleName(kTotals[t]);
        m_boxes << e;
    }
    for (int i = 0; i < m_boxes.size(); ++i) {
        m_boxes[i]->setObjectName(PrintBuffer::boxName(i + 1));
        m_boxes[i]->installEventFilter(this);
        // Tab order follows creation order, which is the same order the Enter handler walks.
        if (i > 0)
            setTabOrder(m_boxes[i - 1], m_boxes[i]);
    }
}

QStringList TsetfpForm::texts() const {
    QStringList out;
    for (const QLineEdit *e : m_boxes)
        out << e->text();
    return out;
}

void TsetfpForm::setTexts(const QStringList &texts) {
    for (int i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setText(texts.value(i));
}

void TsetfpForm::fill(const QList<BufferLine> &lines, PrintBuffer::Format format) {
    setTexts(PrintBuffer::fill(lines, format, texts()));
}

bool TsetfpForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const int i = int(m_boxes.indexOf(static_cast<QLineEdit *>(watched)));
            if (i >= 0) {
                // The modulo wraps Enter on the last box back to box 1. Returning true keeps the
                // key from reaching the box itself.
                m_boxes[(i + 1) % m_boxes.size()]->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zentavo
