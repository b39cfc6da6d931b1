/*
 * A line edit that keeps ordinary typed text but paints itself as cheque digit cells. The
 * validator limits input to whole yuan digits with at most two decimals, and every text change
 * schedules a repaint. paintEvent draws the symbol, then one character of cellText() per cell,
 * then the separators and a caret fixed at the right edge. amount() and setAmount() convert
 * between the text and an optional number.
 */
#include "widgets/currencycellbox.h"

#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyleOptionFrame>
#include <cmath>

namespace zentavo {

namespace {
// Part of the width given to the symbol, in cells.
constexpr double kSymbolCells = 1.4;
} // namespace

CurrencyCellBox::CurrencyCellBox(int cells, QWidget *parent) : QLineEdit(parent), m_cells(cells) {
    // Whole yuan fill all cells but the two for 角 and 分.
    const QString pattern = QStringLiteral("^\\d{0,%1}(\\.\\d{0,2})?$").arg(std::max(1, cells - 2));
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::textChanged, this, [this] { update(); });
}

void CurrencyCellBox::setSymbol(const QString &symbol) {
    m_symbol = symbol;
    update();
}

std::optional<double> CurrencyCellBox::amount() const {
    bool ok = false;
    const double v = text().toDouble(&ok);
    // A lone "." passes the validator but does not parse, so it also counts as no amount.
    if (text().trimmed().isEmpty() || !ok)
        return std::nullopt;
    return v;
}

void CurrencyCellBox::setAmount(std::optional<double> amount) {
    if (!amount) {
        setText(QString());
        return;
    }
    // For example, 0 becomes "0.00", then "0.", then "0"; and 10 becomes "10.", then "10".
    QString t = QString::number(*amount, 'f', 2);
    // 1234.50 is shown as typed would be: 1234.5; whole amounts without a point.
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    setText(t);
}

QString CurrencyCellBox::cellText() const {
    const std::optional<double> v = amount();
    if (!v)
        return QString(m_cells, u' ');
    // Rounding to whole cents keeps 0.1 + 0.2 from showing as 29 cents.
    const qint64 cents = std::llround(*v * 100.0);
    QString digits = QString::number(cents);
    // Cents too long for the cells lose their leftmost digits.
    if (digits.size() > m_cells)
        digits = digits.right(m_cells);
    // For example, 1234.5 gives "123450", so 11 cells show five spaces and then those six digits.
    return QString(m_cells - digits.size(), u' ') + digits;
}

QSize CurrencyCellBox::sizeHint() const {
    const int h = fontMetrics().height() + 10;
    return {int((m_cells + kSymbolCells) * h * 0.7), h};
}

void CurrencyCellBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillRect(rect(), hasFocus() ? QColor(255, 255, 236) : palette().base().color());
    // The symbol takes 1.4 cell widths at the left, and the digit cells end at the right edge.
    const double cell = r.width() / (m_cells + kSymbolCells);
    const double left = r.right() - cell * m_cells;
    QFont f = font();
    f.setPixelSize(std::max(8, int(r.height() * 0.62)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(20, 40, 120));
    p.drawText(QRectF(r.left(), r.top(), left - r.left() - 1, r.height()),
               Qt::AlignRight | Qt::AlignVCenter, m_symbol);
    const QString cells = cellText();
    for (int i = 0; i < m_cells; ++i) {
        const QRectF c(left + i * cell, r.top(), cell, r.height());
        p.drawText(c, Qt::AlignCenter, QString(cells[i]));
    }
    // Separators: heavier before 角 and at each group of three yuan digits.
    for (int i = 0; i <= m_cells; ++i) {
        const int fromRight = m_cells - i;
        // With 11 cells, the heavy lines fall at i = 9, 6, 3 and 0.
        const bool heavy = fromRight == 2 || (fromRight > 2 && (fromRight - 2) % 3 == 0);
        p.setPen(QPen(heavy ? QColor(180, 60, 60) : QColor(120, 150, 130), heavy ? 1.2 : 0.6));
        const double x = left + i * cell;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }
    p.setPen(QPen(QColor(120, 150, 130), 0.8));
    p.drawRect(r);
    if (hasFocus()) {
        // The caret stays after the last cell, where typed digits come in.
        p.setPen(QPen(Qt::black, 1.5));
        const double x = r.right() - 2;
        p.drawLine(QPointF(x, r.top() + 3), QPointF(x, r.bottom() - 3));
    }
}

} // namespace zentavo
