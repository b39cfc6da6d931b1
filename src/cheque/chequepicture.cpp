/*
 * Draws the cheque picture from an SVG resource at kPxPerMm pixels per picture unit, and turns
 * named SVG elements into widget-pixel rectangles so the form can lay its entry boxes over them.
 */
#include "cheque/chequepicture.h"

#include <QPainter>
#include <QSvgRenderer>

// Resources of a static library are registered by hand.
static void initChequeResources() {
    Q_INIT_RESOURCE(cheque);
}

namespace zentavo {

ChequePicture::ChequePicture(QWidget *parent) : QWidget(parent) {
    initChequeResources();
    m_svg = new QSvgRenderer(QStringLiteral(":/cheque/cheque.svg"), this);
    // The fixed size keeps the rendering at exactly kPxPerMm, which is the scale fieldRect
    // assumes.
    setFixedSize(sizeHint());
}

QSize ChequePicture::sizeHint() const {
    const QRectF box = m_svg->viewBoxF();
    // Adding 0.5 before truncating rounds to the nearest pixel: a width of 100.3 gives 441.32,
    // then 441.
    return {int(box.width() * kPxPerMm + 0.5), int(box.height() * kPxPerMm + 0.5)};
}

QRectF ChequePicture::fieldRect(const QString &objectName) const {
    const QString id = QStringLiteral("box-") + objectName;
    if (!m_svg->elementExists(id))
        return {};
    const QRectF mm = m_svg->boundsOnElement(id);
    return {mm.x() * kPxPerMm, mm.y() * kPxPerMm, mm.width() * kPxPerMm, mm.height() * kPxPerMm};
}

void ChequePicture::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Because the widget's size equals sizeHint, filling rect() draws at the same scale fieldRect
    // uses.
    m_svg->render(&p, QRectF(rect()));
}

} // namespace zentavo
