/*
 * Holds the report template under design, the selected objects and band, and the undo history,
 * where each edit is one whole-template undo step. An editing method copies the template, changes
 * the copy and passes it to apply, which pushes a TemplateCommand. QUndoStack::push runs redo at
 * once, so the new template reaches m_tpl through restore, which emits changed and
 * selectionChanged. Undo and redo take the same path with the stored snapshots, so listeners treat
 * an edit and an undo alike. Object names are kept unique because objects are looked up by name.
 */
#include "bindings/report/designer/designerdocument.h"

#include <QUndoCommand>
#include <QUndoStack>
#include <cmath>

namespace zentavo {

namespace {

// Keeps the template before and after one user action. Templates are small value types and
// their pictures are shared, so whole snapshots are cheap and always exact.
class TemplateCommand : public QUndoCommand {
public:
    // The selection and band are stored on both sides, so undoing an action also restores what was
    // selected when it was made.
    TemplateCommand(DesignerDocument *doc, const ReportTemplate &before,
                    const QStringList &selBefore, int bandBefore, const ReportTemplate &after,
                    const QStringList &selAfter, int bandAfter, const QString &text)
        : QUndoCommand(text), m_doc(doc), m_before(before), m_after(after), m_selBefore(selBefore),
          m_selAfter(selAfter), m_bandBefore(bandBefore), m_bandAfter(bandAfter) {}
    void undo() override { m_doc->restore(m_before, m_selBefore, m_bandBefore); }
    void redo() override { m_doc->restore(m_after, m_selAfter, m_bandAfter); }

private:
    DesignerDocument *m_doc;
    ReportTemplate m_before, m_after;
    QStringList m_selBefore, m_selAfter;
    int m_bandBefore, m_bandAfter;
};

const double kMinSize = 0.5; // mm; smaller objects cannot be picked any more

// Positions are kept to 1/1000 mm so that 0.1 mm nudges do not collect binary noise.
double tidy(double v) {
    // Example: 0.1 added three times gives 0.30000000000000004; times 1000 it rounds to 300, and
    // dividing back gives the same double as the literal 0.3.
    return std::round(v * 1000.0) / 1000.0;
}

QRectF tidy(const QRectF &r) {
    return {tidy(r.x()), tidy(r.y()), tidy(r.width()), tidy(r.height())};
}

// Only the first character is upper-cased, e.g. "text" becomes "Text"; an empty key comes back
// unchanged.
QString capitalised(const QString &key) {
    return key.isEmpty() ? key : key.left(1).toUpper() + key.mid(1);
}

} // namespace

// The first band is selected when there is one, otherwise -1. The undo stack is a child QObject,
// so it is destroyed with the document.
DesignerDocument::DesignerDocument(const ReportTemplate &tpl, QObject *parent)
    : QObject(parent), m_tpl(tpl), m_undo(new QUndoStack(this)) {
    if (!m_tpl.bands.isEmpty())
        m_band = 0;
}

DesignerDocument::~DesignerDocument() = default;

// Modified means the stack is away from its clean index, so undoing back to the saved state counts
// as unmodified again.
bool DesignerDocument::isModified() const {
    return !m_undo->isClean();
}

void DesignerDocument::setSaved() {
    m_undo->setClean();
}

// Unknown names and repeats are dropped before comparing. The band moves to the band of the first
// valid name even when the list is unchanged, but only a changed list emits. A list with no valid
// names clears the selection and keeps the band.
void DesignerDocument::select(const QStringList &names) {
    QStringList valid;
    for (const QString &n : names)
        if (m_tpl.findObject(n) && !valid.contains(n))
            valid << n;
    if (!valid.isEmpty())
        m_band = bandOf(valid.first());
    if (valid == m_selection)
        return;
    m_selection = valid;
    emit selectionChanged();
}

// An index below -1 or past the end becomes -1. Selecting a band always clears the object
// selection and always emits.
void DesignerDocument::selectBand(int index) {
    if (index < -1 || index >= m_tpl.bands.size())
        index = -1;
    m_band = index;
    m_selection.clear();
    emit selectionChanged();
}

int DesignerDocument::bandOf(const QString &name) const {
    for (int b = 0; b < m_tpl.bands.size(); ++b)
        for (const ReportObject &o : m_tpl.bands[b].objects)
            if (o.name == name)
                return b;
    return -1;
}

// A band past the end is pulled back to the last band: band 4 with three bands gives 2, and with
// no bands it gives -1.
void DesignerDocument::restore(const ReportTemplate &tpl, const QStringList &selection, int band) {
    m_tpl = tpl;
    m_selection = selection;
    m_band = band < m_tpl.bands.size() ? band : int(m_tpl.bands.size()) - 1;
    emit changed();
    emit selectionChanged();
}

// When neither the template nor the selection changes, nothing is pushed, so no empty undo step
// appears and the clean state is kept.
void DesignerDocument::apply(const ReportTemplate &after, const QString &text,
                             const QStringList &selection, int band) {
    if (after == m_tpl && selection == m_selection)
        return;
    m_undo->push(
        new TemplateCommand(this, m_tpl, m_selection, m_band, after, selection, band, text));
}

void DesignerDocument::moveSelection(double dx, double dy) {
    ReportTemplate t = m_tpl;
    for (const QString &n : m_selection)
        if (ReportObject *o = t.findObject(n))
            o->rect = tidy(o->rect.translated(dx, dy));
    apply(t, QStringLiteral("移动"), m_selection, m_band);
}

void DesignerDocument::resizeSelection(double dw, double dh) {
    ReportTemplate t = m_tpl;
    for (const QString &n : m_selection) {
        if (ReportObject *o = t.findObject(n)) {
            // Lines may run in any direction; other objects keep a pickable size.
            const bool line = o->kind == ObjectKind::Line;
            // Example: a 1.0 mm wide box shrunk by 2 mm stays at 0.5 mm. A 50 mm line becomes 48
            // mm and can go negative, which flips its direction.
            o->rect.setWidth(line ? o->rect.width() + dw
                                  : std::max(kMinSize, o->rect.width() + dw));
            o->rect.setHeight(line ? o->rect.height() + dh
                                   : std::max(kMinSize, o->rect.height() + dh));
            o->rect = tidy(o->rect);
        }
    }
    apply(t, QStringLiteral("改变大小"), m_selection, m_band);
}

// All given rects go into one undo step. Unknown names are skipped and the selection is kept.
void DesignerDocument::setGeometries(const QHash<QString, QRectF> &rects, const QString &text) {
    ReportTemplate t = m_tpl;
    for (auto it = rects.begin(); it != rects.end(); ++it)
        if (ReportObject *o = t.findObject(it.key()))
            o->rect = tidy(it.value());
    apply(t, text, m_selection, m_band);
}

bool DesignerDocument::updateObject(const QString &name, const ReportObject &changed) {
    ReportTemplate t = m_tpl;
    ReportObject *o = t.findObject(name);
    if (!o)
        return false;
    ReportObject next = changed;
    // A blank new name, or a name held by another object, is refused and nothing is pushed.
    if (next.name.trimmed().isEmpty() || (next.name != name && t.findObject(next.name)))
        return false; // names stay unique: callers address objects by them
    *o = next;
    // Rewriting the name in the selection keeps a renamed object selected.
    QStringList sel = m_selection;
    const qsizetype i = sel.indexOf(name);
    if (i >= 0)
        sel[i] = next.name;
    apply(t, QStringLiteral("修改 ") + next.name, sel, m_band);
    return true;
}

// -1 means the selected band. A band that is still out of range, including when no band is
// selected, returns an empty name and changes nothing. Otherwise the new object becomes the only
// selection.
QString DesignerDocument::addObject(const ReportObject &object, int band) {
    if (band < 0)
        band = m_band;
    if (band < 0 || band >= m_tpl.bands.size())
        return {};
    ReportTemplate t = m_tpl;
    ReportObject o = object;
    if (o.name.isEmpty() || t.findObject(o.name))
        o.name = t.uniqueName(capitalised(objectKindKey(o.kind)));
    t.bands[band].objects.append(o);
    apply(t, QStringLiteral("插入 ") + o.name, {o.name}, band);
    return o.name;
}

QString DesignerDocument::insertObject(ObjectKind kind, int band, const QPointF &at) {
    ReportObject o;
    o.kind = kind;
    switch (kind) {
    case ObjectKind::Text:
        // Defaults are in mm from the given top-left corner. A line is 50 long and 0 high, i.e.
        // horizontal.
        o.rect = QRectF(at, QSizeF(30, 6));
        o.text = QStringLiteral("文本");
        break;
    case ObjectKind::Picture:
        o.rect = QRectF(at, QSizeF(25, 20));
        break;
    case ObjectKind::Barcode:
        o.rect = QRectF(at, QSizeF(40, 15));
        o.text = QStringLiteral("1234567890");
        break;
    case ObjectKind::Line:
        o.rect = QRectF(at, QSizeF(50, 0));
        break;
    case ObjectKind::Rect:
        o.rect = QRectF(at, QSizeF(40, 20));
        o.frame.setAll(true);
        break;
    }
    return addObject(o, band);
}

QString DesignerDocument::insertField(const QString &dataset, const QString &column, int band,
                                      const QPointF &at) {
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.rect = QRectF(at, QSizeF(30, 6));
    // Example: dataset orders and column total give the text [orders."total"].
    o.text = QStringLiteral("[%1.\"%2\"]").arg(dataset, column);
    return addObject(o, band);
}

// The selected names are removed from every band; the selection empties and the band stays
// selected.
void DesignerDocument::deleteSelection() {
    if (m_selection.isEmpty())
        return;
    ReportTemplate t = m_tpl;
    for (ReportBand &b : t.bands)
        b.objects.removeIf([&](const ReportObject &o) { return m_selection.contains(o.name); });
    apply(t, QStringLiteral("删除"), {}, m_band);
}

int DesignerDocument::addBand(BandType type) {
    ReportTemplate t = m_tpl;
    ReportBand b;
    b.type = type;
    // Master data bands start 8 mm high and other types 15 mm. insertBand picks the position and
    // returns the index, which becomes the selected band.
    b.height = type == BandType::MasterData ? 8 : 15;
    b.name = t.uniqueName(capitalised(bandTypeKey(type)));
    const int index = t.insertBand(b);
    apply(t, QStringLiteral("添加区域 ") + bandTypeCaption(type), {}, index);
    return index;
}

void DesignerDocument::removeBand(int index) {
    if (index < 0 || index >= m_tpl.bands.size())
        return;
    ReportTemplate t = m_tpl;
    const QString caption = bandTypeCaption(t.bands[index].type);
    t.bands.removeAt(index);
    // The band that follows takes the selection, or the previous band when the last one is
    // removed: removing index 2 of three selects 1, and removing the only band leaves -1.
    apply(t, QStringLiteral("删除区域 ") + caption, {}, std::min(index, int(t.bands.size()) - 1));
}

bool DesignerDocument::updateBand(int index, const ReportBand &changed) {
    if (index < 0 || index >= m_tpl.bands.size())
        return false;
    ReportTemplate t = m_tpl;
    ReportBand b = changed;
    // The current objects are always kept, so this call cannot add or drop objects.
    b.objects = t.bands[index].objects;
    // An unchanged name is not checked. A changed name must be non-blank and unused by any band or
    // object.
    if (b.name != t.bands[index].name &&
        (b.name.trimmed().isEmpty() || t.findBand(b.name) || t.findObject(b.name)))
        return false;
    b.height = std::max(0.0, b.height);
    t.bands[index] = b;
    apply(t, QStringLiteral("修改区域 ") + b.name, m_selection, index);
    return true;
}

void DesignerDocument::setBandHeight(int index, double height) {
    if (index < 0 || index >= m_tpl.bands.size())
        return;
    ReportBand b = m_tpl.bands[index];
    b.height = height;
    // Going through updateBand applies its zero floor on height; the result is not passed on.
    updateBand(index, b);
}

void DesignerDocument::setPageSetup(const ReportPageSetup &page) {
    ReportTemplate t = m_tpl;
    t.page = page;
    apply(t, QStringLiteral("页面设置"), m_selection, m_band);
}

} // namespace zentavo
