/*
 * Edits one ReportPageSetup: the constructor builds the form, wires its handlers and then loads
 * the page through setPageSetup(), and pageSetup() reads the widgets back. Paper choice, width,
 * height and orientation are kept consistent by handlers that each raise m_updating while they
 * write values, so their own writes do not set off the other handlers. Choosing a paper fills in
 * its size. Typing a size switches the paper to Custom. Switching orientation swaps width and
 * height. The sheet label shows the laid-out size turned by the chosen print rotation.
 */
#include "bindings/report/preview/pagesetupdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace zentavo {

namespace {
// Builds a millimetre spin box that allows 0 up to max, with one decimal and half-millimetre
// steps.
QDoubleSpinBox *mmBox(QWidget *parent, const QString &name, double max) {
    auto *b = new QDoubleSpinBox(parent);
    b->setObjectName(name);
    b->setDecimals(1);
    b->setRange(0, max);
    b->setSingleStep(0.5);
    b->setSuffix(QStringLiteral(" mm"));
    return b;
}
} // namespace

PageSetupDialog::PageSetupDialog(const ReportPageSetup &page, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("页面设置"));
    setObjectName(QStringLiteral("PageSetupDialog"));
    auto *form = new QFormLayout(this);
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paper"));
    m_paper->addItem(QStringLiteral("A4 (210 x 297 mm)"), QStringLiteral("A4"));
    m_paper->addItem(QStringLiteral("A5 (148 x 210 mm)"), QStringLiteral("A5"));
    m_paper->addItem(QStringLiteral("A3 (297 x 420 mm)"), QStringLiteral("A3"));
    m_paper->addItem(QStringLiteral("B5 (176 x 250 mm)"), QStringLiteral("B5"));
    m_paper->addItem(QStringLiteral("Letter (216 x 279 mm)"), QStringLiteral("Letter"));
    m_paper->addItem(QStringLiteral("自定义"), QStringLiteral("Custom"));
    m_paper->setAccessibleName(QStringLiteral("纸张"));
    form->addRow(QStringLiteral("纸张："), m_paper);
    m_width = mmBox(this, QStringLiteral("paperWidth"), 5000);
    m_width->setAccessibleName(QStringLiteral("宽度"));
    m_height = mmBox(this, QStringLiteral("paperHeight"), 5000);
    m_height->setAccessibleName(QStringLiteral("高度"));
    form->addRow(QStringLiteral("宽度："), m_width);
    form->addRow(QStringLiteral("高度："), m_height);
    auto *orient = new QHBoxLayout;
    m_portrait = new QRadioButton(QStringLiteral("纵向"), this);
    m_portrait->setObjectName(QStringLiteral("portrait"));
    m_landscape = new QRadioButton(QStringLiteral("横向"), this);
    m_landscape->setObjectName(QStringLiteral("landscape"));
    orient->addWidget(m_portrait);
    orient->addWidget(m_landscape);
    form->addRow(QStringLiteral("方向："), orient);
    const char *names[4] = {"marginLeft", "marginTop", "marginRight", "marginBottom"};
    const QString labels[4] = {QStringLiteral("左边距"), QStringLiteral("上边距"),
                               QStringLiteral("右边距"), QStringLiteral("下边距")};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = mmBox(this, QLatin1String(names[i]), 500);
        m_margins[i]->setAccessibleName(labels[i]);
        form->addRow(labels[i] + QStringLiteral("："), m_margins[i]);
    }
    // The page is laid out as it reads; a form fed short edge first (a cheque "纵打") goes
    // through the printer turned by a quarter.
    m_rotation = new QComboBox(this);
    m_rotation->setObjectName(QStringLiteral("rotation"));
    m_rotation->setAccessibleName(QStringLiteral("打印旋转"));
    m_rotation->addItem(QStringLiteral("不旋转"), 0);
    m_rotation->addItem(QStringLiteral("顺时针90°（短边进纸）"), 90);
    m_rotation->addItem(QStringLiteral("180°"), 180);
    m_rotation->addItem(QStringLiteral("逆时针90°（短边进纸）"), 270);
    m_rotation->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    form->addRow(QStringLiteral("打印旋转："), m_rotation);
    m_sheet = new QLabel(this);
    m_sheet->setObjectName(QStringLiteral("sheetSize"));
    form->addRow(QStringLiteral("进纸尺寸："), m_sheet);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only portrait's toggled signal is connected: the two buttons are exclusive, so switching
    // either way toggles portrait, and one handler covers both directions.
    connect(m_paper, &QComboBox::currentIndexChanged, this, [this] { paperChosen(); });
    connect(m_portrait, &QRadioButton::toggled, this, [this] { orientationChosen(); });
    // A hand edit of width or height marks the paper as Custom. While m_updating is raised, the
    // dialog's own writes (loading, paper choice, orientation swap) skip this, so a chosen A4
    // stays A4. Setting the combo with the flag raised also makes paperChosen() return early
    // instead of writing a size back.
    auto custom = [this] {
        if (!m_updating) {
            m_updating = true;
            m_paper->setCurrentIndex(m_paper->findData(QStringLiteral("Custom")));
            m_updating = false;
        }
    };
    connect(m_width, &QDoubleSpinBox::valueChanged, this, custom);
    connect(m_height, &QDoubleSpinBox::valueChanged, this, custom);
    connect(m_width, &QDoubleSpinBox::valueChanged, this, [this] { showSheet(); });
    connect(m_height, &QDoubleSpinBox::valueChanged, this, [this] { showSheet(); });
    connect(m_rotation, &QComboBox::currentIndexChanged, this, [this] { showSheet(); });
    // Loading comes last, after every connection, so that the label is filled in and the handlers
    // are ready.
    setPageSetup(page);
}

void PageSetupDialog::setPageSetup(const ReportPageSetup &page) {
    // Raised for the whole load, so that neither the Custom switch, nor paperChosen(), nor
    // orientationChosen() changes the values being loaded.
    m_updating = true;
    int idx = m_paper->findData(page.paper);
    // A paper name not in the list, or an empty one, shows as Custom.
    m_paper->setCurrentIndex(idx < 0 ? m_paper->findData(QStringLiteral("Custom")) : idx);
    m_width->setValue(page.width);
    m_height->setValue(page.height);
    (page.landscape() ? m_landscape : m_portrait)->setChecked(true);
    m_margins[0]->setValue(page.leftMargin);
    m_margins[1]->setValue(page.topMargin);
    m_margins[2]->setValue(page.rightMargin);
    m_margins[3]->setValue(page.bottomMargin);
    // A rotation other than 0, 90, 180 or 270 falls back to the first entry, no rotation.
    const int turn = m_rotation->findData(page.rotation);
    m_rotation->setCurrentIndex(turn < 0 ? 0 : turn);
    m_updating = false;
    // Called once more because valueChanged may have fired before the rotation was set, or not at
    // all when a value did not change.
    showSheet();
}

void PageSetupDialog::showSheet() {
    // rotatedSize() turns the laid-out width and height by the chosen degrees; the label prints
    // both sides with one decimal, as in "210.0 x 297.0 mm".
    const QSizeF sheet =
        rotatedSize(m_width->value(), m_height->value(), m_rotation->currentData().toInt());
    m_sheet->setText(
        QStringLiteral("%1 x %2 mm")
            .arg(QString::number(sheet.width(), 'f', 1), QString::number(sheet.height(), 'f', 1)));
}

void PageSetupDialog::paperChosen() {
    if (m_updating)
        return;
    const QSizeF size = paperSize(m_paper->currentData().toString());
    // When paperSize() returns an empty size, the typed width and height stay as they are.
    if (size.isEmpty())
        return;
    // Keeps these two writes from switching the paper straight back to Custom.
    m_updating = true;
    // Portrait takes paperSize() in the order it comes; landscape swaps its two sides.
    const bool landscape = m_landscape->isChecked();
    m_width->setValue(landscape ? size.height() : size.width());
    m_height->setValue(landscape ? size.width() : size.height());
    m_updating = false;
}

void PageSetupDialog::orientationChosen() {
    if (m_updating)
        return;
    const bool landscape = m_landscape->isChecked();
    const double w = m_width->value(), h = m_height->value();
    // Swaps only when the shape disagrees with the choice. For example, 210 x 297 with landscape
    // checked becomes 297 x 210. A square page counts as portrait, so choosing landscape swaps it
    // to the same values.
    if ((w > h) != landscape) {
        m_updating = true;
        m_width->setValue(h);
        m_height->setValue(w);
        m_updating = false;
    }
}

ReportPageSetup PageSetupDialog::pageSetup() const {
    // Orientation is written here only through width and height. Fields not set below keep
    // ReportPageSetup's defaults rather than the values that were loaded.
    ReportPageSetup p;
    p.paper = m_paper->currentData().toString();
    p.width = m_width->value();
    p.height = m_height->value();
    p.leftMargin = m_margins[0]->value();
    p.topMargin = m_margins[1]->value();
    p.rightMargin = m_margins[2]->value();
    p.bottomMargin = m_margins[3]->value();
    p.rotation = m_rotation->currentData().toInt();
    return p;
}

} // namespace zentavo
