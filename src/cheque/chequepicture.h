#pragma once
// The picture of a blank cheque with its counterfoil, drawn to scale; the entry boxes of the
// window sit on the fields the picture names ("box-" + the field's object name).

#include <QRectF>
#include <QWidget>

class QSvgRenderer;

namespace zentavo {

class ChequePicture : public QWidget {
    Q_OBJECT
public:
    explicit ChequePicture(QWidget *parent = nullptr);

    static constexpr double kPxPerMm = 4.4;
    // The field's rectangle in the widget's pixels; invalid when the picture lacks it.
    QRectF fieldRect(const QString &objectName) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QSvgRenderer *m_svg;
};

} // namespace zentavo
