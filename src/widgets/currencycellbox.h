#pragma once
// A money entry box drawn as the amount field of a cheque: a row of digit cells (亿 down to
// 分) with the currency symbol in front. Typing works as in any line edit; the cells show
// the amount in cents, right-aligned, whatever is being typed.

#include <QLineEdit>
#include <optional>

namespace zentavo {

class CurrencyCellBox : public QLineEdit {
    Q_OBJECT
public:
    // cells: digit cells including the two for 角 and 分.
    explicit CurrencyCellBox(int cells = 11, QWidget *parent = nullptr);

    int cellCount() const { return m_cells; }
    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }

    // None when the box is empty.
    std::optional<double> amount() const;
    // Shows an amount (none: empty) without marking it as typed.
    void setAmount(std::optional<double> amount);
    // The digits the cells show, one per cell from the left, blank cells as spaces.
    QString cellText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    int m_cells;
    QString m_symbol = QStringLiteral("￥");
};

} // namespace zentavo
