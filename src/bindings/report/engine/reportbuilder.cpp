/*
 * Turns a report template, its dataset cursors and its variables into a prepared report of
 * positioned items, page by page. A Run first compiles each band's visible objects into text
 * templates and expressions, groups the body bands into sections, and registers one aggregate for
 * each aggregate call found in band text. Building then walks the sections in order: for each
 * cursor row it evaluates the group conditions, closes and reopens groups whose key changed,
 * accumulates aggregates and places the data band, breaking the page whenever a band would cross
 * the line above the page footer. Run is also the expression context, answering field, name and
 * aggregate lookups from the current rows and counters. The total page count is written into text
 * only after the last page is closed.
 */
#include "bindings/report/engine/reportbuilder.h"

#include "bindings/report/engine/barcodeencoder.h"
#include "bindings/report/engine/reportexpression.h"
#include "bindings/report/engine/reportpainter.h"
#include "bindings/report/engine/valueformat.h"
#include "bindings/report/reportcursor.h"

#include <QDate>
#include <QTime>

namespace zentavo {

namespace {

// Stands in for the page count until the last page is known.
const QString kTotalPagesMark = QStringLiteral("\uE000TP\uE001");

// One visible object: text is compiled for Text and Barcode objects, and field is parsed only for
// a Picture that names a field.
struct CompiledObject {
    const ReportObject *obj = nullptr;
    TextTemplate text;
    ExprPtr field;
};

// dynamic marks bands whose output depends on page state or running totals, so they are rendered
// again after a page break or once the row is accumulated.
struct CompiledBand {
    const ReportBand *band = nullptr;
    QList<CompiledObject> objects;
    ExprPtr condition;
    bool dynamic = false; // reads aggregates or the page number
    int section = -1;
    // For headers this is the index among the section's headers; footers get the level of the
    // header they pair with.
    int level = -1; // group level of a group header or footer
};

struct Section {
    QList<CompiledBand *> headers; // outermost first
    CompiledBand *data = nullptr;
    QList<CompiledBand *> footers; // innermost first
    CompiledBand *footer = nullptr;
};

// One per aggregate call node, found through m_aggIndex; the call's name decides whether count,
// sum, average, min or max is returned.
struct Aggregate {
    enum Scope { Report, Page, Group, Section };
    const ExprNode *node = nullptr;
    Scope scope = Report;
    int section = -1;
    int level = 0;
    QString band; // rows of this data band only; empty: per scope
    double sum = 0;
    qint64 count = 0;
    QVariant min, max;

    // Clearing min and max to invalid lets the next numeric value set both.
    void reset() {
        sum = 0;
        count = 0;
        min = max = QVariant();
    }
};

// Holds references to the builder's template, datasets and variables, so it must not outlive them.
class Run : public ExpressionContext {
public:
    Run(const ReportTemplate &tpl, const QHash<QString, ReportCursor *> &datasets,
        const QHash<QString, QVariant> &variables)
        : m_tpl(tpl), m_datasets(datasets), m_variables(variables) {}

    PreparedReport build();

    QVariant field(const QString &dataset, const QString &column) const override;
    bool name(const QString &name, QVariant *out) const override;
    QVariant aggregate(const ExprNode *call) const override;

private:
    void compile();
    void addAggregates(CompiledBand &cb);
    ReportCursor *cursor(const QString &name) const;

    void startPage();
    void endPage();
    QList<PreparedItem> render(const CompiledBand &cb, double *height);
    void place(CompiledBand *cb);
    void placeAt(const QList<PreparedItem> &items, double y);
    void runSection(int index);
    void accumulate(const CompiledBand &data, int section);
    void resetGroups(int section, int fromLevel);
    void closeGroups(const Section &s, int downTo);

    const ReportTemplate &m_tpl;
    const QHash<QString, ReportCursor *> &m_datasets;
    const QHash<QString, QVariant> &m_variables;

    // compile reserves this list to the band count before appending, so the band pointers kept in
    // m_title, the page bands and m_sections stay valid.
    QList<CompiledBand> m_bands;
    CompiledBand *m_title = nullptr, *m_pageHeader = nullptr, *m_pageFooter = nullptr,
                 *m_summary = nullptr;
    QList<Section> m_sections;
    QList<Aggregate> m_aggregates;
    QHash<const ExprNode *, int> m_aggIndex;
    QHash<QString, QHash<QString, QVariant>> m_rows; // current row of iterated datasets
    // Encoded barcodes keyed by symbology, show-text flag and text, so repeated values are encoded
    // once per build.
    QHash<QString, BarcodeSymbol> m_barcodes;

    PreparedReport m_out;
    // Page number, 1 on the first page once startPage has run.
    int m_page = 0;
    // Row number within the running section, shown through LINE#.
    int m_line = 0;
    double m_y = 0;
    // Lowest y a body band may reach: page height minus bottom margin and page footer height.
    double m_limit = 0;
    // False until a body band lands on the page; a band that does not fit breaks the page only
    // when this is true, so an oversized band cannot break pages forever.
    bool m_bodyOnPage = false;
};

// Exact name first, then the first case-insensitive match in hash order.
ReportCursor *Run::cursor(const QString &name) const {
    if (ReportCursor *c = m_datasets.value(name))
        return c;
    for (auto it = m_datasets.begin(); it != m_datasets.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return nullptr;
}

// Finds the dataset's row snapshot by exact name, then case-insensitively; if no band iterates the
// dataset, the cursor is read where it stands.
QVariant Run::field(const QString &dataset, const QString &column) const {
    auto row = m_rows.constFind(dataset);
    if (row == m_rows.constEnd()) {
        for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
            if (it.key().compare(dataset, Qt::CaseInsensitive) == 0)
                row = it;
    }
    if (row != m_rows.constEnd()) {
        auto v = row->constFind(column);
        if (v != row->constEnd())
            return *v;
        for (auto it = row->begin(); it != row->end(); ++it)
            if (it.key().compare(column, Qt::CaseInsensitive) == 0)
                return it.value();
        // A cursor may serve columns it does not list.
        ReportCursor *c = cursor(dataset);
        // A column outside the snapshot falls back to the cursor's current value; at eof the
        // result is null.
        return c && !c->eof() ? c->value(column) : QVariant();
    }
    // A dataset no band iterates is read where its cursor stands.
    ReportCursor *c = cursor(dataset);
    if (!c || c->eof())
        return {};
    return c->value(column);
}

// Built-in names are matched case-insensitively before variables, so a variable called Page# is
// never reached; returns false only for unknown names.
bool Run::name(const QString &name, QVariant *out) const {
    const QString upper = name.toUpper();
    if (upper == QLatin1String("PAGE#")) {
        *out = m_page;
    } else if (upper == QLatin1String("TOTALPAGES#")) {
        *out = kTotalPagesMark;
    } else if (upper == QLatin1String("LINE#")) {
        *out = m_line;
    } else if (upper == QLatin1String("DATE")) {
        *out = QDate::currentDate();
    } else if (upper == QLatin1String("TIME")) {
        *out = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    } else if (m_variables.contains(name)) {
        *out = m_variables.value(name);
    } else {
        for (auto it = m_variables.begin(); it != m_variables.end(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                *out = it.value();
                return true;
            }
        }
        return false;
    }
    return true;
}

// An unregistered call yields an invalid value; any name other than COUNT, AVG, MIN or MAX returns
// the sum, and AVG of zero rows is 0.0.
QVariant Run::aggregate(const ExprNode *call) const {
    const int i = m_aggIndex.value(call, -1);
    if (i < 0)
        return {};
    const Aggregate &a = m_aggregates[i];
    if (call->name == QLatin1String("COUNT"))
        return a.count;
    if (call->name == QLatin1String("AVG"))
        return a.count ? a.sum / double(a.count) : 0.0;
    if (call->name == QLatin1String("MIN"))
        return a.min;
    if (call->name == QLatin1String("MAX"))
        return a.max;
    return a.sum;
}

// The scope follows the band that shows the call: page bands total per page, group bands per
// group, master data and master footer per section, and every other band over the whole report.
void Run::addAggregates(CompiledBand &cb) {
    for (const CompiledObject &co : cb.objects) {
        for (const ExprNode *n : co.text.aggregates()) {
            Aggregate a;
            a.node = n;
            a.section = cb.section;
            a.level = cb.level;
            switch (cb.band->type) {
            case BandType::PageHeader:
            case BandType::PageFooter:
                a.scope = Aggregate::Page;
                break;
            case BandType::GroupHeader:
            case BandType::GroupFooter:
                a.scope = Aggregate::Group;
                break;
            case BandType::MasterData:
            case BandType::MasterFooter:
                a.scope = Aggregate::Section;
                break;
            default:
                a.scope = Aggregate::Report;
                break;
            }
            // A second argument that is a bare name, as in SUM(x, Details), limits the aggregate
            // to rows of the data band with that name, in any section.
            if (n->args.size() > 1 && n->args[1]->kind == ExprNode::Name)
                a.band = n->args[1]->name;
            m_aggIndex.insert(n, int(m_aggregates.size()));
            m_aggregates.append(a);
            // A band showing an aggregate must be rendered again after accumulating, or it would
            // show the value from before the current row.
            cb.dynamic = true;
        }
    }
}

void Run::compile() {
    m_bands.reserve(m_tpl.bands.size());
    for (const ReportBand &b : m_tpl.bands) {
        CompiledBand cb;
        cb.band = &b;
        for (const ReportObject &o : b.objects) {
            // Hidden objects are dropped here, so they neither render nor add aggregates.
            if (!o.visible)
                continue;
            CompiledObject co;
            co.obj = &o;
            if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode)
                co.text = TextTemplate::compile(o.text);
            if (o.kind == ObjectKind::Picture && !o.field.isEmpty())
                co.field = Expression::parse(o.field);
            // A plain substring test on the raw text, so PAGE# anywhere in the text makes the band
            // dynamic.
            if (o.text.contains(QLatin1String("PAGE#"), Qt::CaseInsensitive))
                cb.dynamic = true;
            cb.objects.append(co);
        }
        // A group header without a condition keeps an invalid key that never changes, so it opens
        // only on the first row.
        if (b.type == BandType::GroupHeader && !b.condition.isEmpty())
            cb.condition = Expression::parse(b.condition);
        m_bands.append(cb);
    }
    // Body bands form sections: group headers, one master data band, group footers and a
    // master footer.
    for (CompiledBand &cb : m_bands) {
        switch (cb.band->type) {
        case BandType::ReportTitle:
            if (!m_title)
                m_title = &cb;
            break;
        case BandType::PageHeader:
            if (!m_pageHeader)
                m_pageHeader = &cb;
            break;
        case BandType::PageFooter:
            if (!m_pageFooter)
                m_pageFooter = &cb;
            break;
        case BandType::ReportSummary:
            if (!m_summary)
                m_summary = &cb;
            break;
        case BandType::GroupHeader:
            // A header or data band opens a new section once the last one already has its data
            // band, so headers belong to the data band that follows them.
            if (m_sections.isEmpty() || m_sections.last().data)
                m_sections.append(Section());
            cb.level = int(m_sections.last().headers.size());
            m_sections.last().headers.append(&cb);
            break;
        case BandType::MasterData:
            if (m_sections.isEmpty() || m_sections.last().data)
                m_sections.append(Section());
            m_sections.last().data = &cb;
            break;
        case BandType::GroupFooter:
        case BandType::MasterFooter:
            // A footer with no section before it gets an empty section of its own.
            if (m_sections.isEmpty())
                m_sections.append(Section());
            if (cb.band->type == BandType::MasterFooter) {
                m_sections.last().footer = &cb;
            } else {
                Section &s = m_sections.last();
                // Footers pair with headers from the inside out: with two headers, the first
                // footer gets level 2-1-0 = 1 and the second gets 0.
                cb.level = int(s.headers.size() - 1 - s.footers.size());
                s.footers.append(&cb);
            }
            break;
        }
        // Every band, including title and page bands, records the current section; bands before
        // any section get -1.
        cb.section = int(m_sections.size()) - 1;
    }
    // Runs after all sections and levels are known, since each aggregate copies its band's section
    // and level.
    for (CompiledBand &cb : m_bands)
        addAggregates(cb);
}

// Band-limited aggregates match by data band name only; group and section aggregates match only
// their own section; page and report aggregates take every row.
void Run::accumulate(const CompiledBand &data, int section) {
    for (Aggregate &a : m_aggregates) {
        if (!a.band.isEmpty()) {
            if (a.band.compare(data.band->name, Qt::CaseInsensitive) != 0)
                continue;
        } else if ((a.scope == Aggregate::Group || a.scope == Aggregate::Section) &&
                   a.section != section) {
            continue;
        }
        // A call without arguments, such as COUNT(), counts each row.
        if (a.node->args.isEmpty()) {
            ++a.count;
            continue;
        }
        QVariant v;
        try {
            v = Expression::evaluate(*a.node->args[0], *this);
        } catch (const Expression::EvalError &) {
            // Rows whose argument fails to evaluate, or gives null, are left out entirely.
            continue;
        }
        if (!v.isValid() || v.isNull())
            continue;
        double d = 0;
        const bool numeric = toNumber(v, &d);
        // Non-numeric values are counted but leave sum, min and max untouched, so AVG divides the
        // numeric sum by all counted values.
        ++a.count;
        if (numeric) {
            a.sum += d;
            if (!a.min.isValid() || d < a.min.toDouble())
                a.min = d;
            if (!a.max.isValid() || d > a.max.toDouble())
                a.max = d;
        }
    }
}

// Clears group aggregates from fromLevel inward: a key change at level 0 resets levels 0 and 1.
void Run::resetGroups(int section, int fromLevel) {
    for (Aggregate &a : m_aggregates)
        if (a.scope == Aggregate::Group && a.section == section && a.level >= fromLevel)
            a.reset();
}

// Items come out in band coordinates; height returns the band height, grown when stretchable text
// needs more room.
QList<PreparedItem> Run::render(const CompiledBand &cb, double *height) {
    QList<PreparedItem> items;
    items.reserve(cb.objects.size());
    double bandHeight = cb.band->height;
    double stretchBottom = -1;
    for (const CompiledObject &co : cb.objects) {
        const ReportObject &o = *co.obj;
        PreparedItem it = itemLike(o, o.rect);
        switch (o.kind) {
        case ObjectKind::Text:
            it.kind = PreparedItem::Text;
            // Static text is copied as is, without rendering through the template.
            it.text = co.text.isStatic() ? o.text : co.text.render(*this, o.format);
            // CRLF is replaced first so it becomes one line break, not two.
            it.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            it.text.replace(u'\r', u'\n');
            if (cb.band->stretch && o.stretch) {
                int lines = 1;
                const double need =
                    ReportPainter::textHeight(o.font, it.text, o.rect.width(), o.wordWrap, &lines);
                // One line always stays in its cell, however tight the designer drew it.
                if (lines > 1 && need > it.rect.height())
                    it.rect.setHeight(need);
                // stretchBottom stays -1 unless the band and the object both stretch.
                stretchBottom = std::max(stretchBottom, it.rect.bottom());
            }
            break;
        case ObjectKind::Picture: {
            it.kind = PreparedItem::Picture;
            it.keepAspect = o.keepAspect;
            it.image = o.picture;
            if (co.field) {
                QVariant v;
                try {
                    v = Expression::evaluate(*co.field, *this);
                } catch (const Expression::EvalError &) {
                }
                if (v.typeId() == QMetaType::QImage)
                    it.image = v.value<QImage>();
                else if (v.typeId() == QMetaType::QByteArray)
                    it.image = QImage::fromData(v.toByteArray());
            }
            break;
        }
        case ObjectKind::Barcode: {
            it.kind = PreparedItem::Barcode;
            it.symbology = o.symbology;
            it.text = co.text.render(*this, o.format);
            const QString key = o.symbology + u'\n' + (o.showText ? u'1' : u'0') + it.text;
            auto cached = m_barcodes.constFind(key);
            if (cached == m_barcodes.constEnd())
                cached = m_barcodes.insert(
                    key, BarcodeEncoder::encode(o.symbology, it.text, o.showText));
            it.image = cached->image;
            it.error = cached->error;
            break;
        }
        case ObjectKind::Line:
            it.kind = PreparedItem::Line;
            it.lineWidth = o.lineWidth;
            it.line = QLineF(o.rect.topLeft(), o.rect.bottomRight());
            it.rect = o.rect.normalized();
            break;
        case ObjectKind::Rect:
            it.kind = PreparedItem::Rect;
            break;
        }
        items.append(it);
    }
    // Example: a 10 mm band whose stretched cell now ends at 18 mm grows to 18 mm.
    if (stretchBottom > bandHeight)
        bandHeight = stretchBottom;
    if (stretchBottom >= 0) {
        // Cells of a stretched row share one bottom so that their frames line up.
        for (qsizetype i = 0; i < items.size(); ++i)
            if (cb.objects[i].obj->stretch && items[i].kind == PreparedItem::Text)
                items[i].rect.setBottom(std::max(items[i].rect.bottom(), stretchBottom));
    }
    *height = bandHeight;
    return items;
}

void Run::placeAt(const QList<PreparedItem> &items, double y) {
    PreparedPage &page = m_out.pages.last();
    const QPointF off(m_tpl.page.leftMargin, y);
    // Items are copied, so the rendered list stays in band coordinates; line endpoints are shifted
    // apart from the rect.
    for (PreparedItem it : items) {
        it.rect.translate(off);
        if (it.kind == PreparedItem::Line)
            it.line.translate(off);
        page.items.append(it);
    }
}

void Run::startPage() {
    PreparedPage page;
    page.width = m_tpl.page.width;
    page.height = m_tpl.page.height;
    page.rotation = m_tpl.page.rotation;
    m_out.pages.append(page);
    ++m_page;
    m_y = m_tpl.page.topMargin;
    m_bodyOnPage = false;
    // Page totals are cleared before the title and page header render, so they begin empty on each
    // page.
    for (Aggregate &a : m_aggregates)
        if (a.scope == Aggregate::Page)
            a.reset();
    m_limit = m_tpl.page.height - m_tpl.page.bottomMargin -
              (m_pageFooter ? m_pageFooter->band->height : 0);
    if (m_page == 1 && m_title) {
        double h = 0;
        const auto items = render(*m_title, &h);
        placeAt(items, m_y);
        m_y += h;
    }
    if (m_pageHeader) {
        double h = 0;
        const auto items = render(*m_pageHeader, &h);
        placeAt(items, m_y);
        m_y += h;
    }
}

void Run::endPage() {
    if (!m_pageFooter)
        return;
    double h = 0;
    const auto items = render(*m_pageFooter, &h);
    // The footer sits at m_limit, directly above the bottom margin.
    placeAt(items, m_limit);
}

void Run::place(CompiledBand *cb) {
    double h = 0;
    auto items = render(*cb, &h);
    // A band taller than an empty page is printed anyway (cut off) instead of looping.
    if (m_y + h > m_limit + 1e-6 && m_bodyOnPage) {
        endPage();
        startPage();
        // Re-rendering picks up the new page number and the cleared page totals.
        if (cb->dynamic)
            items = render(*cb, &h);
    }
    placeAt(items, m_y);
    m_y += h;
    m_bodyOnPage = true;
}

// Closes groups from the innermost level out to downTo: with two headers, level 1 uses footer 0
// and level 0 uses footer 1; levels with no footer print nothing.
void Run::closeGroups(const Section &s, int downTo) {
    for (int level = int(s.headers.size()) - 1; level >= downTo; --level) {
        const qsizetype footer = s.headers.size() - 1 - level;
        if (footer < s.footers.size())
            place(s.footers[footer]);
    }
}

void Run::runSection(int index) {
    const Section &s = m_sections[index];
    if (s.data) {
        const QString dsName = s.data->band->dataset;
        // A named dataset with no cursor prints neither headers nor data, but the master footer
        // still prints below.
        ReportCursor *c = dsName.isEmpty() ? nullptr : cursor(dsName);
        if (dsName.isEmpty()) {
            // A data band without dataset prints once.
            for (CompiledBand *h : s.headers)
                place(h);
            m_line = 1;
            accumulate(*s.data, index);
            place(s.data);
            closeGroups(s, 0);
        } else if (c) {
            const QStringList columns = c->columns();
            QList<QVariant> prevKeys;
            QHash<QString, QVariant> prevRow;
            bool firstRow = true;
            m_line = 0;
            // Moves the caller's cursor from the first row and leaves it at eof.
            for (c->first(); !c->eof(); c->next()) {
                QHash<QString, QVariant> row;
                row.reserve(columns.size());
                // Snapshots only the listed columns; other columns go through the cursor in field.
                for (const QString &col : columns)
                    row.insert(col, c->value(col));
                m_rows.insert(dsName, row);
                QList<QVariant> keys;
                for (CompiledBand *h : s.headers) {
                    QVariant k;
                    try {
                        if (h->condition)
                            k = Expression::evaluate(*h->condition, *this);
                    } catch (const Expression::EvalError &) {
                    }
                    keys.append(k);
                }
                // level becomes the outermost group whose key changed, or -1 if none did; the
                // first row opens every group.
                int level = firstRow ? 0 : -1;
                for (int l = 0; !firstRow && l < keys.size(); ++l) {
                    if (plainText(keys[l]) != plainText(prevKeys[l])) {
                        level = l;
                        break;
                    }
                }
                // The previous row is put back while footers print, then the current row is
                // restored.
                if (!firstRow && level >= 0) {
                    // Footers print the values of the group's last row.
                    m_rows.insert(dsName, prevRow);
                    closeGroups(s, level);
                    m_rows.insert(dsName, row);
                }
                if (level >= 0) {
                    // Headers print after the reset and before this row is accumulated, so group
                    // totals they show start empty.
                    resetGroups(index, level);
                    for (int l = level; l < s.headers.size(); ++l)
                        place(s.headers[l]);
                }
                ++m_line;
                double h = 0;
                auto items = render(*s.data, &h);
                // The page break comes before accumulating, so this row's value counts toward the
                // new page's totals.
                if (m_y + h > m_limit + 1e-6 && m_bodyOnPage) {
                    endPage();
                    startPage();
                }
                accumulate(*s.data, index);
                // Rendering again shows totals that now include this row, and the new page state
                // after a break.
                if (s.data->dynamic || m_bodyOnPage == false)
                    items = render(*s.data, &h);
                placeAt(items, m_y);
                m_y += h;
                m_bodyOnPage = true;
                prevKeys = keys;
                prevRow = row;
                firstRow = false;
            }
            // The last row is still in m_rows, so the final footers show its values; later bands
            // can read it too.
            if (!firstRow)
                closeGroups(s, 0);
        }
    }
    // The master footer prints even when the dataset had no rows.
    if (s.footer)
        place(s.footer);
}

PreparedReport Run::build() {
    compile();
    // The first page must exist before any band is placed, since placeAt writes to the last page.
    startPage();
    for (int i = 0; i < m_sections.size(); ++i)
        runSection(i);
    if (m_summary)
        place(m_summary);
    endPage();
    // Every page is known only here, so the placeholder in all text is replaced with the final
    // count.
    const QString total = QString::number(m_out.pages.size());
    for (PreparedPage &p : m_out.pages)
        for (PreparedItem &it : p.items)
            if (it.text.contains(kTotalPagesMark))
                it.text.replace(kTotalPagesMark, total);
    return m_out;
}

} // namespace

PreparedReport ReportBuilder::build() const {
    // A new Run per call keeps build const, though the cursors it moves are shared.
    Run run(m_tpl, m_datasets, m_variables);
    return run.build();
}

} // namespace zentavo
