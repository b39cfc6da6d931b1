#pragma once
// The page drawn to scale with its bands stacked top to bottom, each below a caption strip.
// Objects are selected, moved and resized with the mouse (0.5 mm steps) and the arrow keys
// (1 mm, Shift 0.1 mm; Ctrl resizes).

#include <QHash>
#include <QRectF>
#include <QWidget>

namespace zentavo {

class DesignerDocument;

class DesignerCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCaption = 5.0; // mm of caption strip above each band
    static constexpr int kOffset = 20;      // px around the page
    // Drag payload of the field list: the text of the object to create ("[sdbst."金额"]").
    static constexpr const char *kFieldMime = "application/x-zentavo-report-field";

    explicit DesignerCanvas(DesignerDocument *doc, QWidget *parent = nullptr);

    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    double pxPerMm() const;
    // Top of a band's area in page millimetres (below its caption).
    double bandTop(int band) const;
    // An object's rectangle in widget pixels.
    QRectF objectRect(const QString &name) const;
    QRectF bandRect(int band) const;
    QSize sizeHint() const override;
    // Creates a text object with the given text where a field was dropped; the name used,
    // or nothing when the point lies outside every band.
    QString dropField(const QString &text, const QPointF &pos);

signals:
    void objectDoubleClicked(const QString &name);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    enum class Mode { None, Move, Resize, BandHeight };
    QRectF objectRectMm(int band, const QRectF &rect) const;
    double contentHeight() const;
    int handleAt(const QPointF &pos) const;
    QString objectAt(const QPointF &pos) const;
    int bandAt(const QPointF &pos) const;
    QRectF currentRect(const QString &name) const;

    DesignerDocument *m_doc;
    double m_zoom = 1.0;
    Mode m_mode = Mode::None;
    QPointF m_pressPos;
    int m_handle = -1;
    int m_dragBand = -1;
    double m_bandHeight = 0;
    QHash<QString, QRectF> m_start; // rects in mm when the drag began
    QHash<QString, QRectF> m_drag;  // rects in mm while dragging
};

} // namespace zentavo
