/*
 * Dialog of check boxes, one per line-grid column, each writing 1 or 0 into the matching field of
 * the current row of setlm. Grids registered with addGrid get those flags as column visibility. On
 * show, the dataset is opened if needed and its current row put into edit, and a click writes the
 * field at once. confirm posts the row, applies the switches again to every grid and puts the row
 * back into edit, so later clicks still have a row to write to.
 */
#include "delivery/tsetlmform.h"

#include "core/errorboundary.h"
#include "core/linecolumns.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "widgets/datagrid.h"
#include "widgets/windowfont.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentavo {

// Pairs of dataset field and check-box caption. The constructor puts the first nine in the left
// column and the remaining eight in the right.
QList<QPair<QString, QString>> Tsetlm_Form::switches()
{
    // Left column first, then the right one.
    const char *const items[][2] = {
        {"采购单号", "采购单号"}, {"商品编号", "商品编号/条码"}, {"名称", "名称"},
        {"规格型号", "规格型号"},
        {"数量", "数量"},
        {linecol::MakingFee, "售价"},
        {linecol::OutputFee, "散数"},
        {linecol::DesignFee, "散数单价"},
        {"折扣", "折扣"},
        {linecol::Length, "税率"},
        {linecol::Width, "含税单价"},
        {linecol::ExtraPageFee, "税额"},
        {"金额", "金额"},         {"单位", "单位"},             {"产地", "产地"},
        {"类别", "类别"},         {"备注", "备注"},
    };
    QList<QPair<QString, QString>> out;
    for (const auto &i : items)
        out.append({QString::fromUtf8(i[0]), QString::fromUtf8(i[1])});
    return out;
}

void Tsetlm_Form::applySwitches(const DataSet &setlm, DataGrid &grid)
{
    // With no open row the grids keep their columns as they are.
    if (!setlm.isOpen() || setlm.currentRow() < 0)
        return;
    for (const auto &s : switches()) {
        // A switch is skipped when either the grid or the dataset lacks that field, so each side
        // may carry fewer columns.
        if (grid.model()->columnOf(s.first) < 0 || !setlm.hasColumn(s.first))
            continue;
        grid.setColumnVisible(s.first, setlm.value(s.first).toBool());
    }
}

Tsetlm_Form::Tsetlm_Form(DataSet &setlm, QWidget *parent) : QDialog(parent), m_setlm(setlm)
{
    setObjectName(QStringLiteral("Tsetlm_Form"));
    setWindowTitle(QStringLiteral("设置送货清单表格显示栏目"));
    windowfont::apply(this);

    auto *panel = new QGroupBox;
    auto *g = new QGridLayout(panel);
    const auto all = switches();
    for (int i = 0; i < all.size(); ++i) {
        auto *box = new QCheckBox(all[i].second);
        box->setObjectName(QStringLiteral("cb_") + all[i].first);
        box->setAccessibleName(all[i].second);
        // Entries 0–8 fill rows 0–8 on the left and entries 9–16 fill rows 0–7 on the right: 金额,
        // entry 12, lands in row 3 of the right column.
        const int column = i < 9 ? 0 : 1;
        g->addWidget(box, column == 0 ? i : i - 9, column);
        const QString field = all[i].first;
        // The value is written to the row in edit but stored only when confirm posts it; with no
        // current row the click changes nothing.
        connect(box, &QCheckBox::clicked, this, [this, field](bool on) {
            guarded([&] {
                if (m_setlm.currentRow() >= 0)
                    m_setlm.setValue(field, on ? 1 : 0);
            });
        });
        m_boxes.append({field, box});
    }
    auto *note = new QLabel(QStringLiteral("说明：不需要显示的栏目，取消选择，按确定即可。"));
    note->setStyleSheet(QStringLiteral("color: red;"));
    // Row 9 is the first free row under the longer left column, and the note spans both columns.
    g->addWidget(note, 9, 0, 1, 2);

    m_ok = new QPushButton(QStringLiteral("确定 &T"));
    m_ok->setObjectName(QStringLiteral("okbtn"));
    m_ok->setAccessibleName(QStringLiteral("确定 T"));
    m_close = new QPushButton(QStringLiteral("关闭 &X"));
    m_close->setObjectName(QStringLiteral("gbbtn"));
    m_close->setAccessibleName(QStringLiteral("关闭 X"));
    // Neither button becomes the default when it has focus, so Enter presses neither.
    m_ok->setAutoDefault(false);
    m_close->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);

    auto *v = new QVBoxLayout(this);
    v->addWidget(panel);
    v->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &Tsetlm_Form::confirm);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
}

void Tsetlm_Form::addGrid(DataGrid *grid)
{
    // A null grid is kept in the list but skipped here and in confirm.
    m_grids.append(grid);
    // A grid joining after the switches were read shows them from the start, as the others.
    if (grid)
        applySwitches(m_setlm, *grid);
}

QCheckBox *Tsetlm_Form::checkBox(const QString &field) const
{
    for (const auto &b : m_boxes)
        if (b.first == field)
            return b.second;
    return nullptr;
}

void Tsetlm_Form::loadBoxes()
{
    for (const auto &b : m_boxes)
        b.second->setChecked(m_setlm.currentRow() >= 0 && m_setlm.value(b.first).toBool());
}

void Tsetlm_Form::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    guarded([&] {
        if (!m_setlm.isOpen())
            m_setlm.open();
        if (m_setlm.currentRow() >= 0)
            m_setlm.edit();
    });
    // Runs even if opening or editing failed inside guarded; the boxes then show the row as it is,
    // or all unchecked.
    loadBoxes();
}

void Tsetlm_Form::confirm()
{
    // If the post fails, the grids keep their columns and no message is shown.
    if (!guarded([&] {
        m_setlm.post();
    }))
        return;
    for (const auto &grid : m_grids)
        if (grid)
            applySwitches(m_setlm, *grid);
    Dialogs::instance().message(QStringLiteral("信息"), QStringLiteral("设置已经保存！"),
                                DlgIcon::None, DlgButtons::Ok);
    // The window stays open: further clicks edit the row again.
    if (m_setlm.currentRow() >= 0)
        m_setlm.edit();
}

} // namespace zentavo
