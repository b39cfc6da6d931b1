#pragma once
// The application's style with the frames of text boxes drawn once per size and look and then
// copied: a window shows dozens of boxes, and each repaint of one (its text changed) drew its
// rounded, anti-aliased frame again, which cost more than the text. Over Fusion, the fill of
// an item view's row is drawn without the colours Fusion works out for every element, and a
// scroll bar's groove is drawn once per size and look, its handle and arrows on it.

#include <QProxyStyle>

namespace zentavo {

class FrameCacheStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Wraps the style named (as QStyleFactory knows it), or the platform's default.
    explicit FrameCacheStyle(const QString &base = QString());

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;

    // Sets it over the application's current style (once; later calls keep the one set).
    static void install();

private:
    const bool m_fusion; // the style underneath is Fusion
};

} // namespace zentavo
