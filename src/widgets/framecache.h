#pragma once
// The application's style with the frames of text boxes drawn once per size and look and then
// copied: a window shows dozens of boxes, and each repaint of one (its text changed) drew its
// rounded, anti-aliased frame again, which cost more than the text. Over Fusion, the fill of
// an item view's row is drawn without the colours Fusion works out for every element, and a
// scroll bar's groove is drawn once per size and look, its handle and arrows on it. A text
// box that shows its text plainly (no focus, no selection, the text fits) copies its frame
// and its text, kept once drawn: a window's boxes show the same few values again and again.

#include <QProxyStyle>
#include <QSet>

class QLineEdit;
class QStyleOptionFrame;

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

    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;

    // Sets it over the application's current style (once; later calls keep the one set).
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Frame;
    const Frame *frameOf(const QStyleOptionFrame *frame, qreal ratio, const QWidget *widget) const;
    bool paintBox(QLineEdit *box);
    bool drawKept(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                  const QWidget *widget) const;

    const bool m_fusion; // the style underneath is Fusion
    // Boxes the line edit last painted itself in a way that may have scrolled its text: it
    // keeps that scroll for placing the cursor under a click, so it paints once more itself
    // before its text is copied again. A box's address only, never dereferenced: an entry
    // left by a deleted box costs its successor at that address one paint of its own.
    QSet<const QObject *> m_scrolled;
};

} // namespace zentavo
