/*
 * Draws and edits a report template on screen: the page at m_zoom scale with each band stacked
 * below a caption strip, its objects painted by ReportPainter, and handles around selected
 * objects. A mouse press picks a drag mode (resize handle, band bottom edge or move); moves keep
 * provisional rectangles in m_drag or a height in m_bandHeight, which painting and hit-testing use
 * before the stored values; release commits them to DesignerDocument as one named change. Arrow
 * keys nudge or resize the selection, Delete removes it, and a dropped field becomes a new text
 * object. Geometry is in millimetres; pxPerMm scales it and kOffset adds a pixel border round the
 * page.
 */
#include "bindings/report/designer/designercanvas.h"

#include "bindings/report/designer/designerdocument.h"
#include "bindings/report/engine/barcodeencoder.h"
#include "bindings/report/engine/reportpainter.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace zentavo {

namespace {
// Drag deltas and drop positions are rounded to this grid.
const double kSnap = 0.5; // mm
const double kHandle = 3; // px, half size

// E.g. 1.3 gives round(2.6) = 3, then 1.5.
double snap(double v) {
    return std::round(v / kSnap) * kSnap;
}

// The object as the designer shows it: its own text, expressions unevaluated.
PreparedItem designItem(const ReportObject &o, const QRectF &rect) {
    PreparedItem it = itemLike(o, rect);
    it.text = o.text;
    it.keepAspect = o.keepAspect;
    it.lineWidth = o.lineWidth;
    switch (o.kind) {
    case ObjectKind::Text:
        it.kind = PreparedItem::Text;
        break;
    case ObjectKind::Picture:
        it.kind = PreparedItem::Picture;
        it.image = o.picture;
        break;
    case ObjectKind::Barcode: {
        it.kind = PreparedItem::Barcode;
        it.symbology = o.symbology;
        const bool expression = o.text.contains(u'[');
        const BarcodeSymbol sym = BarcodeEncoder::encode(
            o.symbology, expression ? QStringLiteral("12345678") : o.text, o.showText);
        it.image = sym.image;
        it.error = sym.error;
        break;
    }
    case ObjectKind::Line:
        it.kind = PreparedItem::Line;
        // The line runs corner to corner of its rectangle, so a zero-height rectangle gives a
        // horizontal line.
        it.line = QLineF(rect.topLeft(), rect.bottomRight());
        break;
    case ObjectKind::Rect:
        it.kind = PreparedItem::Rect;
        break;
    }
    return it;
}
} // namespace

DesignerCanvas::DesignerCanvas(DesignerDocument *doc, QWidget *parent)
    : QWidget(parent), m_doc(doc) {
    setObjectName(QStringLiteral("designerCanvas"));
    setAccessibleName(QStringLiteral("设计页面"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    // Resizing to the size hint after each change lets the widget grow or shrink with the
    // template.
    connect(doc, &DesignerDocument::changed, this, [this] {
        updateGeometry();
        resize(sizeHint());
        update();
    });
    connect(doc, &DesignerDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    resize(sizeHint());
}

void DesignerCanvas::setZoom(double zoom) {
    m_zoom = std::clamp(zoom, 0.25, 8.0);
    updateGeometry();
    resize(sizeHint());
    update();
}

double DesignerCanvas::pxPerMm() const {
    // 96 pixels per inch over 25.4 mm, about 3.78 px per mm at zoom 1.
    return 96.0 / 25.4 * m_zoom;
}

// Top of a band in mm from the page top: each band sits under its own caption, so band 2 starts at
// topMargin + 3 captions + the heights of bands 0 and 1.
double DesignerCanvas::bandTop(int band) const {
    const ReportTemplate &t = m_doc->reportTemplate();
    double y = t.page.topMargin + kCaption;
    for (int i = 0; i < band && i < t.bands.size(); ++i)
        y += t.bands[i].height + kCaption;
    return y;
}

double DesignerCanvas::contentHeight() const {
    const ReportTemplate &t = m_doc->reportTemplate();
    // Asking for the band after the last and removing its caption gives the bottom of the last
    // band.
    const double bands = bandTop(int(t.bands.size())) - kCaption;
    return std::max(t.page.height, bands + t.page.bottomMargin);
}

QSize DesignerCanvas::sizeHint() const {
    const double s = pxPerMm();
    return {int(m_doc->reportTemplate().page.width * s) + 2 * kOffset,
            int(contentHeight() * s) + 2 * kOffset};
}

QRectF DesignerCanvas::objectRectMm(int band, const QRectF &rect) const {
    return rect.translated(m_doc->reportTemplate().page.leftMargin, bandTop(band));
}

// A drag in progress overrides the stored rectangle.
QRectF DesignerCanvas::currentRect(const QString &name) const {
    auto it = m_drag.constFind(name);
    if (it != m_drag.constEnd())
        return *it;
    const ReportObject *o = m_doc->object(name);
    return o ? o->rect : QRectF();
}

QRectF DesignerCanvas::objectRect(const QString &name) const {
    const int band = m_doc->bandOf(name);
    if (band < 0)
        return {};
    const double s = pxPerMm();
    const QRectF mm = objectRectMm(band, currentRect(name)).normalized();
    // At least 3 px each way keeps zero-width or zero-height objects such as lines visible and
    // clickable.
    return {kOffset + mm.x() * s, kOffset + mm.y() * s, std::max(mm.width() * s, 3.0),
            std::max(mm.height() * s, 3.0)};
}

QRectF DesignerCanvas::bandRect(int band) const {
    const ReportTemplate &t = m_doc->reportTemplate();
    if (band < 0 || band >= t.bands.size())
        return {};
    const double s = pxPerMm();
    const double w = t.page.width - t.page.leftMargin - t.page.rightMargin;
    // The band whose edge is being dragged shows its live height.
    const double h = band == m_dragBand ? m_bandHeight : t.bands[band].height;
    return {kOffset + t.page.leftMargin * s, kOffset + bandTop(band) * s, w * s, h * s};
}

void DesignerCanvas::paintEvent(QPaintEvent *) {
    const ReportTemplate &t = m_doc->reportTemplate();
    const double s = pxPerMm();
    QPainter p(this);
    p.fillRect(rect(), QColor(0x90, 0x90, 0x90));
    const QRectF page(kOffset, kOffset, t.page.width * s, contentHeight() * s);
    p.fillRect(page, Qt::white);
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DashLine));
    p.drawRect(page.adjusted(t.page.leftMargin * s, t.page.topMargin * s, -t.page.rightMargin * s,
                             -t.page.bottomMargin * s));
    for (int b = 0; b < t.bands.size(); ++b) {
        const ReportBand &band = t.bands[b];
        const QRectF area = bandRect(b);
        const QRectF caption(area.x(), area.y() - kCaption * s, area.width(), kCaption * s);
        // A band caption is highlighted only when it is the selected band and no object is
        // selected.
        const bool current = m_doc->selection().isEmpty() && m_doc->selectedBand() == b;
        p.fillRect(caption, current ? QColor(0x9c, 0xc3, 0xf0) : QColor(0xdd, 0xe8, 0xf5));
        QString label = bandTypeCaption(band.type) + QStringLiteral(": ") + band.name;
        if (!band.dataset.isEmpty())
            label += QStringLiteral(" (") + band.dataset + u')';
        if (!band.condition.isEmpty())
            label += QStringLiteral(" [") + band.condition + u']';
        QFont f = ReportPainter::font(ReportFont{QStringLiteral("黑体"), 8});
        p.setFont(f);
        p.setPen(QColor(0x30, 0x30, 0x60));
        p.drawText(caption.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
        p.setPen(QPen(QColor(0xc0, 0xc8, 0xd8), 1, Qt::DotLine));
        p.drawRect(area);
        p.save();
        // Objects are painted relative to the page corner; objectRectMm already adds the margins
        // and band top.
        p.translate(kOffset, kOffset);
        for (const ReportObject &o : band.objects) {
            const QRectF mm = objectRectMm(b, currentRect(o.name));
            PreparedItem it = designItem(o, mm);
            if (o.kind == ObjectKind::Picture && o.picture.isNull())
                it.text = o.field.isEmpty() ? QStringLiteral("图片") : o.field;
            ReportPainter::paintItem(p, it, s);
            if (!o.visible || (o.kind == ObjectKind::Picture && o.picture.isNull()) ||
                (o.kind != ObjectKind::Line && !o.frame.any())) {
                // Outline objects that would otherwise be invisible while designing.
                p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(mm.x() * s, mm.y() * s, mm.width() * s, mm.height() * s));
                if (o.kind == ObjectKind::Picture && o.picture.isNull()) {
                    p.setPen(Qt::gray);
                    p.drawText(QRectF(mm.x() * s, mm.y() * s, mm.width() * s, mm.height() * s),
                               Qt::AlignCenter, it.text);
                }
            }
        }
        p.restore();
    }
    // Selection handles.
    p.setPen(QPen(QColor(0x20, 0x60, 0xd0), 1));
    for (const QString &name : m_doc->selection()) {
        const QRectF r = objectRect(name);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.setBrush(QColor(0x20, 0x60, 0xd0));
        // Handles run clockwise from top-left; handleAt and mouseMoveEvent use the same index
        // order.
        const QPointF pts[8] = {r.topLeft(),     QPointF(r.center().x(), r.top()),
                                r.topRight(),    QPointF(r.right(), r.center().y()),
                                r.bottomRight(), QPointF(r.center().x(), r.bottom()),
                                r.bottomLeft(),  QPointF(r.left(), r.center().y())};
        for (const QPointF &pt : pts)
            p.drawRect(QRectF(pt.x() - kHandle, pt.y() - kHandle, 2 * kHandle, 2 * kHandle));
    }
}

int DesignerCanvas::handleAt(const QPointF &pos) const {
    // Handles are offered only when exactly one object is selected.
    if (m_doc->selection().size() != 1)
        return -1;
    const QRectF r = objectRect(m_doc->selection().first());
    const QPointF pts[8] = {r.topLeft(),     QPointF(r.center().x(), r.top()),
                            r.topRight(),    QPointF(r.right(), r.center().y()),
                            r.bottomRight(), QPointF(r.center().x(), r.bottom()),
                            r.bottomLeft(),  QPointF(r.left(), r.center().y())};
    for (int i = 0; i < 8; ++i)
        if (std::fabs(pos.x() - pts[i].x()) <= kHandle + 1 &&
            std::fabs(pos.y() - pts[i].y()) <= kHandle + 1)
            return i;
    return -1;
}

QString DesignerCanvas::objectAt(const QPointF &pos) const {
    const ReportTemplate &t = m_doc->reportTemplate();
    // Later bands and objects are painted last, so searching backwards finds the topmost hit; 2 px
    // of slack makes thin objects easier to hit.
    for (int b = int(t.bands.size()) - 1; b >= 0; --b) {
        const auto &objects = t.bands[b].objects;
        for (int i = int(objects.size()) - 1; i >= 0; --i)
            if (objectRect(objects[i].name).adjusted(-2, -2, 2, 2).contains(pos))
                return objects[i].name;
    }
    return {};
}

int DesignerCanvas::bandAt(const QPointF &pos) const {
    const double s = pxPerMm();
    for (int b = 0; b < m_doc->reportTemplate().bands.size(); ++b) {
        // The caption strip above a band counts as part of it.
        const QRectF r = bandRect(b).adjusted(0, -kCaption * s, 0, 0);
        if (r.contains(pos))
            return b;
    }
    return -1;
}

void DesignerCanvas::mousePressEvent(QMouseEvent *e) {
    setFocus();
    if (e->button() != Qt::LeftButton)
        return;
    m_pressPos = e->position();
    m_mode = Mode::None;
    m_start.clear();
    m_drag.clear();
    m_handle = handleAt(m_pressPos);
    if (m_handle >= 0) {
        m_mode = Mode::Resize;
    } else {
        // The bottom edge of a band drags its height.
        const ReportTemplate &t = m_doc->reportTemplate();
        for (int b = 0; b < t.bands.size(); ++b) {
            const QRectF r = bandRect(b);
            // A press within 2 px of a band's bottom edge drags its height, unless an object is
            // under the pointer.
            if (std::fabs(m_pressPos.y() - r.bottom()) <= 2 && m_pressPos.x() >= r.left() &&
                m_pressPos.x() <= r.right() && objectAt(m_pressPos).isEmpty()) {
                m_mode = Mode::BandHeight;
                m_dragBand = b;
                m_bandHeight = t.bands[b].height;
                m_doc->selectBand(b);
                return;
            }
        }
        const QString hit = objectAt(m_pressPos);
        if (hit.isEmpty()) {
            m_doc->selectBand(bandAt(m_pressPos));
            return;
        }
        QStringList sel = m_doc->selection();
        // Ctrl or Shift toggles the hit object; a plain click on an already selected object keeps
        // the selection so the whole group moves.
        if (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
            if (sel.contains(hit))
                sel.removeAll(hit);
            else
                sel << hit;
        } else if (!sel.contains(hit)) {
            sel = {hit};
        }
        m_doc->select(sel);
        // Toggling an object off leaves no drag mode.
        m_mode = sel.contains(hit) ? Mode::Move : Mode::None;
    }
    // Start rectangles for every selected object; moves and resizes are applied to these, not to
    // the previous move's result.
    for (const QString &n : m_doc->selection())
        if (const ReportObject *o = m_doc->object(n))
            m_start.insert(n, o->rect);
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent *e) {
    if (m_mode == Mode::None) {
        const int h = handleAt(e->position());
        const Qt::CursorShape shapes[8] = {
            Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
            Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        setCursor(h >= 0 ? shapes[h] : Qt::ArrowCursor);
        return;
    }
    const double s = pxPerMm();
    // Deltas are measured from the press point in mm and snapped, so rounding never accumulates
    // over a drag.
    const double dx = snap((e->position().x() - m_pressPos.x()) / s);
    const double dy = snap((e->position().y() - m_pressPos.y()) / s);
    if (m_mode == Mode::BandHeight) {
        // The band cannot be dragged below zero height.
        m_bandHeight = std::max(0.0, m_doc->reportTemplate().bands[m_dragBand].height + dy);
        update();
        return;
    }
    m_drag.clear();
    for (auto it = m_start.begin(); it != m_start.end(); ++it) {
        QRectF r = it.value();
        if (m_mode == Mode::Move) {
            r.translate(dx, dy);
        } else {
            // Handles clockwise from top-left.
            if (m_handle == 0 || m_handle == 6 || m_handle == 7)
                r.setLeft(std::min(r.left() + dx, r.right() - kSnap));
            if (m_handle == 0 || m_handle == 1 || m_handle == 2)
                r.setTop(std::min(r.top() + dy, r.bottom() - (r.height() > 0 ? kSnap : 0)));
            if (m_handle == 2 || m_handle == 3 || m_handle == 4)
                r.setRight(std::max(r.right() + dx, r.left() + kSnap));
            if (m_handle == 4 || m_handle == 5 || m_handle == 6)
                r.setBottom(std::max(r.bottom() + dy, r.top()));
        }
        m_drag.insert(it.key(), r);
    }
    update();
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent *) {
    if (m_mode == Mode::BandHeight) {
        const int band = m_dragBand;
        m_dragBand = -1;
        // Only a changed height is sent to the document.
        if (m_bandHeight != m_doc->reportTemplate().bands[band].height)
            m_doc->setBandHeight(band, m_bandHeight);
        update();
    } else if (!m_drag.isEmpty()) {
        // m_drag is cleared before committing so painting falls back to the document's values.
        const QHash<QString, QRectF> rects = m_drag;
        m_drag.clear();
        bool moved = false;
        for (auto it = rects.begin(); it != rects.end(); ++it)
            moved = moved || it.value() != m_start.value(it.key());
        if (moved)
            m_doc->setGeometries(rects, m_mode == Mode::Move ? QStringLiteral("移动")
                                                             : QStringLiteral("改变大小"));
    }
    m_mode = Mode::None;
    m_start.clear();
    update();
}

void DesignerCanvas::keyPressEvent(QKeyEvent *e) {
    // Steps are 0.1 with Shift, otherwise 1; Ctrl turns the step into a resize.
    const double step = (e->modifiers() & Qt::ShiftModifier) ? 0.1 : 1.0;
    const bool resize = e->modifiers() & Qt::ControlModifier;
    double dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    case Qt::Key_Delete:
        m_doc->deleteSelection();
        return;
    default:
        // Any other key keeps the widget's default handling.
        QWidget::keyPressEvent(e);
        return;
    }
    if (m_doc->selection().isEmpty())
        return;
    if (resize)
        m_doc->resizeSelection(dx, dy);
    else
        m_doc->moveSelection(dx, dy);
}

void DesignerCanvas::mouseDoubleClickEvent(QMouseEvent *e) {
    const QString hit = objectAt(e->position());
    if (!hit.isEmpty())
        emit objectDoubleClicked(hit);
}

// Creates a 30 by 6 text object at the snapped drop point relative to the band, clamped at zero;
// returns its name, or empty when the point is over no band or the text is empty.
QString DesignerCanvas::dropField(const QString &text, const QPointF &pos) {
    const int band = bandAt(pos);
    if (band < 0 || text.isEmpty())
        return {};
    const double s = pxPerMm();
    const QRectF area = bandRect(band);
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.rect = QRectF(std::max(0.0, snap((pos.x() - area.left()) / s)),
                    std::max(0.0, snap((pos.y() - area.top()) / s)), 30, 6);
    o.text = text;
    return m_doc->addObject(o, band);
}

void DesignerCanvas::dragEnterEvent(QDragEnterEvent *e) {
    if (e->mimeData()->hasFormat(QLatin1String(kFieldMime)))
        e->acceptProposedAction();
}

void DesignerCanvas::dragMoveEvent(QDragMoveEvent *e) {
    // Accepting only over a band lets the drag cursor show that other places refuse the drop.
    if (e->mimeData()->hasFormat(QLatin1String(kFieldMime)) && bandAt(e->position()) >= 0)
        e->acceptProposedAction();
    else
        e->ignore();
}

void DesignerCanvas::dropEvent(QDropEvent *e) {
    const QString text = QString::fromUtf8(e->mimeData()->data(QLatin1String(kFieldMime)));
    if (!dropField(text, e->position()).isEmpty())
        e->acceptProposedAction();
}

} // namespace zentavo
