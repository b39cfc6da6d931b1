/*
 * Shows and edits the properties of the selected object or band. A stacked widget holds a
 * placeholder, the object form and the band form, and refresh picks one from the document's
 * selection and loads its widgets. Each widget change calls commitObject or commitBand, which
 * build an edited copy from the widgets and hand it to the document as one undo step. The document
 * then emits changed, which runs refresh again. m_loading is set while refresh writes into the
 * widgets, so their change signals don't commit half-loaded values.
 */
#include "bindings/report/designer/propertypanel.h"

#include "bindings/report/designer/designerdocument.h"
#include "core/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zentavo {

namespace {
QDoubleSpinBox *number(QWidget *parent, const QString &name, const QString &accessible, double min,
                       double max, double step, int decimals) {
    auto *b = new QDoubleSpinBox(parent);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    b->setRange(min, max);
    b->setSingleStep(step);
    b->setDecimals(decimals);
    // With keyboard tracking off, valueChanged (and so a commit and an undo step) fires on Enter,
    // focus loss or an arrow step rather than on each keystroke: typing 12.5 gives one step, not
    // three.
    b->setKeyboardTracking(false);
    return b;
}

QCheckBox *check(QWidget *parent, const QString &name, const QString &text) {
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    // The visible text is also the accessible name.
    c->setAccessibleName(text);
    return c;
}

QComboBox *combo(QWidget *parent, const QString &name, const QString &accessible,
                 const QStringList &items) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setAccessibleName(accessible);
    c->addItems(items);
    return c;
}
} // namespace

PropertyPanel::PropertyPanel(DesignerDocument *doc, QWidget *parent)
    : QWidget(parent), m_doc(doc) {
    setObjectName(QStringLiteral("objectInspector"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_stack = new QStackedWidget(this);
    // The Maximum vertical policy and the stretch below keep the form at the top instead of
    // spreading it over the panel's height.
    m_stack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Page order matters: refresh shows 0 when nothing is selected, 1 for an object and 2 for a
    // band.
    m_stack->addWidget(new QLabel(QStringLiteral("请选择对象或区域"), m_stack));
    m_stack->addWidget(buildObjectPage());
    m_stack->addWidget(buildBandPage());
    layout->addWidget(m_stack);
    layout->addStretch(1);
    // Both signals lead to refresh, so selection changes, edits from here or the canvas, and undo
    // all show up in the fields.
    connect(doc, &DesignerDocument::selectionChanged, this, &PropertyPanel::refresh);
    connect(doc, &DesignerDocument::changed, this, &PropertyPanel::refresh);
    refresh();
}

QWidget *PropertyPanel::buildObjectPage() {
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    m_kind = new QLabel(page);
    form->addRow(QStringLiteral("类型："), m_kind);
    m_name = new QLineEdit(page);
    m_name->setObjectName(QStringLiteral("objectName"));
    m_name->setAccessibleName(QStringLiteral("名称"));
    form->addRow(QStringLiteral("名称："), m_name);
    // Negative values are allowed for size as well as position, because lines may run in any
    // direction.
    m_x = number(page, QStringLiteral("objectLeft"), QStringLiteral("左"), -1000, 5000, 0.1, 2);
    m_y = number(page, QStringLiteral("objectTop"), QStringLiteral("上"), -1000, 5000, 0.1, 2);
    m_w = number(page, QStringLiteral("objectWidth"), QStringLiteral("宽"), -5000, 5000, 0.1, 2);
    m_h = number(page, QStringLiteral("objectHeight"), QStringLiteral("高"), -5000, 5000, 0.1, 2);
    form->addRow(QStringLiteral("左 (mm)："), m_x);
    form->addRow(QStringLiteral("上 (mm)："), m_y);
    form->addRow(QStringLiteral("宽 (mm)："), m_w);
    form->addRow(QStringLiteral("高 (mm)："), m_h);
    m_text = new QPlainTextEdit(page);
    m_text->setObjectName(QStringLiteral("objectText"));
    m_text->setAccessibleName(QStringLiteral("文本"));
    m_text->setMaximumHeight(80);
    // QPlainTextEdit has no editingFinished signal, so its text is committed from eventFilter on
    // focus loss instead of on each keystroke.
    m_text->installEventFilter(this);
    form->addRow(QStringLiteral("文本："), m_text);
    m_family = combo(page, QStringLiteral("fontFamily"), QStringLiteral("字体"),
                     {QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("黑体"),
                      QStringLiteral("楷体"), QStringLiteral("仿宋"), QStringLiteral("微软雅黑"),
                      QStringLiteral("Arial"), QStringLiteral("Times New Roman"),
                      QStringLiteral("Courier New")});
    // Editable so a font family not in the list can be typed.
    m_family->setEditable(true);
    form->addRow(QStringLiteral("字体："), m_family);
    m_size = number(page, QStringLiteral("fontSize"), QStringLiteral("字号"), 1, 300, 0.5, 1);
    form->addRow(QStringLiteral("字号："), m_size);
    auto *styles = new QHBoxLayout;
    m_bold = check(page, QStringLiteral("fontBold"), QStringLiteral("粗体"));
    m_italic = check(page, QStringLiteral("fontItalic"), QStringLiteral("斜体"));
    m_underline = check(page, QStringLiteral("fontUnderline"), QStringLiteral("下划线"));
    styles->addWidget(m_bold);
    styles->addWidget(m_italic);
    styles->addWidget(m_underline);
    form->addRow(QStringLiteral("字形："), styles);
    // Item order must match the HAlign and VAlign enum order, because refresh and commitObject
    // cast between the index and the enum. The same holds for m_format and DisplayFormat::Kind.
    m_hAlign = combo(page, QStringLiteral("hAlign"), QStringLiteral("水平对齐"),
                     {QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐"),
                      QStringLiteral("两端对齐")});
    m_vAlign = combo(page, QStringLiteral("vAlign"), QStringLiteral("垂直对齐"),
                     {QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")});
    form->addRow(QStringLiteral("水平对齐："), m_hAlign);
    form->addRow(QStringLiteral("垂直对齐："), m_vAlign);
    auto *flags = new QHBoxLayout;
    m_wordWrap = check(page, QStringLiteral("wordWrap"), QStringLiteral("自动换行"));
    m_stretch = check(page, QStringLiteral("stretch"), QStringLiteral("自动伸展"));
    m_visible = check(page, QStringLiteral("visible"), QStringLiteral("可见"));
    flags->addWidget(m_wordWrap);
    flags->addWidget(m_stretch);
    flags->addWidget(m_visible);
    form->addRow(QString(), flags);
    auto *frame = new QHBoxLayout;
    const QString sides[4] = {QStringLiteral("左"), QStringLiteral("上"), QStringLiteral("右"),
                              QStringLiteral("下")};
    const char *names[4] = {"frameLeft", "frameTop", "frameRight", "frameBottom"};
    // Index 0 to 3 means left, top, right, bottom, the same order refresh and commitObject use for
    // the frame sides.
    for (int i = 0; i < 4; ++i) {
        m_frame[i] = check(page, QLatin1String(names[i]), sides[i]);
        frame->addWidget(m_frame[i]);
    }
    form->addRow(QStringLiteral("边框："), frame);
    m_frameWidth =
        number(page, QStringLiteral("frameWidth"), QStringLiteral("边框宽度"), 0.05, 10, 0.05, 2);
    form->addRow(QStringLiteral("边框宽度 (mm)："), m_frameWidth);
    m_format = combo(page, QStringLiteral("displayFormat"), QStringLiteral("显示格式"),
                     {QStringLiteral("无"), QStringLiteral("数字"), QStringLiteral("金额"),
                      QStringLiteral("日期")});
    form->addRow(QStringLiteral("显示格式："), m_format);
    m_pattern = new QLineEdit(page);
    m_pattern->setObjectName(QStringLiteral("formatPattern"));
    m_pattern->setAccessibleName(QStringLiteral("格式"));
    m_pattern->setPlaceholderText(QStringLiteral("#,##0.00 或 yyyy年MM月dd日"));
    form->addRow(QStringLiteral("格式："), m_pattern);
    // Symbology is written to the object and restored by item text, so these strings are the
    // stored values.
    m_symbology = combo(page, QStringLiteral("symbology"), QStringLiteral("条码类型"),
                        {QStringLiteral("code128"), QStringLiteral("ean13"), QStringLiteral("qr"),
                         QStringLiteral("auto")});
    form->addRow(QStringLiteral("条码类型："), m_symbology);
    m_showText = check(page, QStringLiteral("showText"), QStringLiteral("显示条码文字"));
    form->addRow(QString(), m_showText);
    m_field = new QLineEdit(page);
    m_field->setObjectName(QStringLiteral("pictureField"));
    m_field->setAccessibleName(QStringLiteral("图片字段"));
    m_field->setPlaceholderText(QStringLiteral("数据集.\"字段\""));
    form->addRow(QStringLiteral("图片字段："), m_field);
    m_lineWidth =
        number(page, QStringLiteral("lineWidth"), QStringLiteral("线宽"), 0.05, 10, 0.05, 2);
    form->addRow(QStringLiteral("线宽 (mm)："), m_lineWidth);

    // Every widget commits through this lambda, so each change rewrites the whole object from all
    // fields.
    auto commit = [this] { commitObject(); };
    connect(m_name, &QLineEdit::editingFinished, this, commit);
    connect(m_pattern, &QLineEdit::editingFinished, this, commit);
    connect(m_field, &QLineEdit::editingFinished, this, commit);
    for (QDoubleSpinBox *b : {m_x, m_y, m_w, m_h, m_size, m_frameWidth, m_lineWidth})
        connect(b, &QDoubleSpinBox::valueChanged, this, commit);
    for (QCheckBox *c : {m_bold, m_italic, m_underline, m_wordWrap, m_stretch, m_visible,
                         m_showText, m_frame[0], m_frame[1], m_frame[2], m_frame[3]})
        connect(c, &QCheckBox::toggled, this, commit);
    for (QComboBox *c : {m_hAlign, m_vAlign, m_format, m_symbology})
        connect(c, &QComboBox::currentIndexChanged, this, commit);
    connect(m_family, &QComboBox::currentTextChanged, this, commit);
    return page;
}

QWidget *PropertyPanel::buildBandPage() {
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    m_bandType = new QLabel(page);
    form->addRow(QStringLiteral("区域类型："), m_bandType);
    m_bandName = new QLineEdit(page);
    m_bandName->setObjectName(QStringLiteral("bandName"));
    m_bandName->setAccessibleName(QStringLiteral("区域名称"));
    form->addRow(QStringLiteral("名称："), m_bandName);
    m_bandHeight =
        number(page, QStringLiteral("bandHeight"), QStringLiteral("高度"), 0, 5000, 0.5, 2);
    form->addRow(QStringLiteral("高度 (mm)："), m_bandHeight);
    // Items come from setDatasetNames; editable so a name missing from the list can still be
    // typed.
    m_dataset = combo(page, QStringLiteral("bandDataset"), QStringLiteral("数据集"), {});
    m_dataset->setEditable(true);
    form->addRow(QStringLiteral("数据集："), m_dataset);
    m_condition = new QLineEdit(page);
    m_condition->setObjectName(QStringLiteral("bandCondition"));
    m_condition->setAccessibleName(QStringLiteral("分组条件"));
    form->addRow(QStringLiteral("分组条件："), m_condition);
    m_bandStretch = check(page, QStringLiteral("bandStretch"), QStringLiteral("自动伸展"));
    form->addRow(QString(), m_bandStretch);
    auto commit = [this] { commitBand(); };
    connect(m_bandName, &QLineEdit::editingFinished, this, commit);
    connect(m_condition, &QLineEdit::editingFinished, this, commit);
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, commit);
    connect(m_bandStretch, &QCheckBox::toggled, this, commit);
    connect(m_dataset, &QComboBox::currentTextChanged, this, commit);
    return page;
}

void PropertyPanel::setDatasetNames(const QStringList &names) {
    // m_loading is saved and restored rather than cleared, so a call made while loading is already
    // under way doesn't end it early. While the list is rebuilt, the combo's text signals must not
    // commit. The empty first entry stands for no dataset, and the previous text is put back
    // afterwards.
    const bool was = m_loading;
    m_loading = true;
    const QString current = m_dataset->currentText();
    m_dataset->clear();
    m_dataset->addItem(QString());
    m_dataset->addItems(names);
    m_dataset->setCurrentText(current);
    m_loading = was;
}

void PropertyPanel::refresh() {
    m_loading = true;
    const QStringList sel = m_doc->selection();
    // With several objects selected, only the first is shown. An object takes precedence over the
    // band; an out-of-range band falls through to the placeholder.
    const ReportObject *o = sel.isEmpty() ? nullptr : m_doc->object(sel.first());
    const int band = m_doc->selectedBand();
    if (o) {
        m_current = o->name;
        m_stack->setCurrentIndex(1);
        m_kind->setText(objectKindKey(o->kind));
        m_name->setText(o->name);
        m_x->setValue(o->rect.x());
        m_y->setValue(o->rect.y());
        m_w->setValue(o->rect.width());
        m_h->setValue(o->rect.height());
        // The text is replaced only when it differs, because setPlainText resets the cursor and
        // the edit box's own undo history.
        if (m_text->toPlainText() != o->text)
            m_text->setPlainText(o->text);
        m_family->setCurrentText(o->font.family);
        m_size->setValue(o->font.size);
        m_bold->setChecked(o->font.bold);
        m_italic->setChecked(o->font.italic);
        m_underline->setChecked(o->font.underline);
        m_hAlign->setCurrentIndex(int(o->hAlign));
        m_vAlign->setCurrentIndex(int(o->vAlign));
        m_wordWrap->setChecked(o->wordWrap);
        m_stretch->setChecked(o->stretch);
        m_visible->setChecked(o->visible);
        m_frame[0]->setChecked(o->frame.left);
        m_frame[1]->setChecked(o->frame.top);
        m_frame[2]->setChecked(o->frame.right);
        m_frame[3]->setChecked(o->frame.bottom);
        m_frameWidth->setValue(o->frame.width);
        m_format->setCurrentIndex(int(o->format.kind));
        m_pattern->setText(o->format.pattern);
        m_symbology->setCurrentText(o->symbology);
        m_showText->setChecked(o->showText);
        m_field->setText(o->field);
        m_lineWidth->setValue(o->lineWidth);
        // Fields that don't apply to the kind stay filled but disabled. Font, alignment, wrap,
        // stretch and format apply to text only. The text box applies to text and barcodes,
        // symbology and its caption switch to barcodes, the field to pictures and line width to
        // lines.
        const bool text = o->kind == ObjectKind::Text;
        for (QWidget *w : std::initializer_list<QWidget *>{
                 m_family, m_size, m_bold, m_italic, m_underline, m_hAlign, m_vAlign, m_wordWrap,
                 m_stretch, m_format, m_pattern})
            w->setEnabled(text);
        m_text->setEnabled(text || o->kind == ObjectKind::Barcode);
        m_symbology->setEnabled(o->kind == ObjectKind::Barcode);
        m_showText->setEnabled(o->kind == ObjectKind::Barcode);
        m_field->setEnabled(o->kind == ObjectKind::Picture);
        m_lineWidth->setEnabled(o->kind == ObjectKind::Line);
    } else if (band >= 0 && band < m_doc->reportTemplate().bands.size()) {
        // Clearing m_current makes commitObject do nothing while a band is shown.
        m_current.clear();
        const ReportBand &b = m_doc->reportTemplate().bands[band];
        m_stack->setCurrentIndex(2);
        m_bandType->setText(bandTypeCaption(b.type));
        m_bandName->setText(b.name);
        m_bandHeight->setValue(b.height);
        m_dataset->setCurrentText(b.dataset);
        // Dataset is editable only for master data bands, and the condition only for group
        // headers.
        m_dataset->setEnabled(b.type == BandType::MasterData);
        m_condition->setText(b.condition);
        m_condition->setEnabled(b.type == BandType::GroupHeader);
        m_bandStretch->setChecked(b.stretch);
    } else {
        m_current.clear();
        m_stack->setCurrentIndex(0);
    }
    m_loading = false;
}

void PropertyPanel::commitObject() {
    // m_loading stops commits caused by refresh itself. An empty m_current means no object page is
    // showing.
    if (m_loading || m_current.isEmpty())
        return;
    const ReportObject *cur = m_doc->object(m_current);
    if (!cur)
        return;
    // Starting from the stored object keeps any member that has no widget here.
    ReportObject o = *cur;
    o.name = m_name->text().trimmed();
    o.rect = QRectF(m_x->value(), m_y->value(), m_w->value(), m_h->value());
    // Other kinds keep their stored text, even though the disabled box still shows it.
    if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode)
        o.text = m_text->toPlainText();
    o.font.family = m_family->currentText();
    o.font.size = m_size->value();
    o.font.bold = m_bold->isChecked();
    o.font.italic = m_italic->isChecked();
    o.font.underline = m_underline->isChecked();
    o.hAlign = HAlign(m_hAlign->currentIndex());
    o.vAlign = VAlign(m_vAlign->currentIndex());
    o.wordWrap = m_wordWrap->isChecked();
    o.stretch = m_stretch->isChecked();
    o.visible = m_visible->isChecked();
    o.frame.left = m_frame[0]->isChecked();
    o.frame.top = m_frame[1]->isChecked();
    o.frame.right = m_frame[2]->isChecked();
    o.frame.bottom = m_frame[3]->isChecked();
    o.frame.width = m_frameWidth->value();
    o.format.kind = DisplayFormat::Kind(m_format->currentIndex());
    o.format.pattern = m_pattern->text();
    o.symbology = m_symbology->currentText();
    o.showText = m_showText->isChecked();
    o.field = m_field->text().trimmed();
    o.lineWidth = m_lineWidth->value();
    // An unchanged object, for example after a focus loss with no edit, pushes no undo step.
    if (o == *cur)
        return;
    const QString old = m_current;
    // A refused blank or taken name gets a warning, and refresh puts the stored name back. On
    // success the document renames the selection entry, so the refresh caused by changed finds the
    // object under its new name and resets m_current.
    if (!m_doc->updateObject(old, o)) {
        Dialogs::instance().warn(QStringLiteral("对象名称“%1”已被使用或为空。").arg(o.name));
        refresh();
    }
}

void PropertyPanel::commitBand() {
    const int index = m_doc->selectedBand();
    // Changes are ignored while no valid band is selected.
    if (m_loading || index < 0 || index >= m_doc->reportTemplate().bands.size())
        return;
    ReportBand b = m_doc->reportTemplate().bands[index];
    const ReportBand before = b;
    b.name = m_bandName->text().trimmed();
    b.height = m_bandHeight->value();
    // Bands other than master data always store an empty dataset, whatever the combo shows.
    b.dataset = b.type == BandType::MasterData ? m_dataset->currentText().trimmed() : QString();
    b.condition = m_condition->text().trimmed();
    b.stretch = m_bandStretch->isChecked();
    if (b == before)
        return;
    // updateBand refuses a blank or clashing name; the warning is followed by a refresh that
    // restores the stored values.
    if (!m_doc->updateBand(index, b)) {
        Dialogs::instance().warn(QStringLiteral("区域名称“%1”已被使用或为空。").arg(b.name));
        refresh();
    }
}

void PropertyPanel::focusText() {
    // Only text and barcode objects enable the box; selecting all lets typing replace the whole
    // text at once.
    if (m_text->isEnabled()) {
        m_text->setFocus();
        m_text->selectAll();
    }
}

bool PropertyPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_text && event->type() == QEvent::FocusOut)
        commitObject();
    // The event is passed on after committing, so the edit box still handles its focus loss
    // normally.
    return QWidget::eventFilter(watched, event);
}

} // namespace zentavo
