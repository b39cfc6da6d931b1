/*
 * Lays the page out top to bottom: the header panel, the body layout taking all extra height, and
 * the command strip, which starts with the checked 显示客户 box. The header starts as a disabled
 * placeholder for setHeaderPanel to swap.
 */
#include "delivery/deliverypage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zentavo {

DeliveryPage::DeliveryPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet1"));
    m_titlepan = new QWidget;
    m_titlepan->setObjectName(QStringLiteral("titlepan"));
    m_titlepan->setAccessibleName(QStringLiteral("送货单表头"));
    m_titlepan->setEnabled(false); // designed disabled; the main window enables it

    m_showCustomers = new QCheckBox(QStringLiteral("显示客户"));
    m_showCustomers->setObjectName(QStringLiteral("xskh"));
    m_showCustomers->setAccessibleName(QStringLiteral("显示客户"));
    m_showCustomers->setChecked(true);

    m_commands = new QHBoxLayout;
    m_commands->addWidget(m_showCustomers);
    m_commands->addStretch();

    m_body = new QVBoxLayout;
    auto *v = new QVBoxLayout(this);
    m_top = v;
    v->setContentsMargins(2, 2, 2, 2);
    v->addWidget(m_titlepan);
    v->addLayout(m_body, 1);
    v->addLayout(m_commands);
}

void DeliveryPage::setHeaderPanel(QWidget *panel)
{
    // replaceWidget hands back the old panel's layout item, which the caller owns; the old panel
    // itself is deleted next.
    delete m_top->replaceWidget(m_titlepan, panel); // the layout's item for the old panel
    delete m_titlepan;
    m_titlepan = panel;
}

} // namespace zentavo
