/*
 * Creates the price and tax dialog on install and puts "价税计算" into the system menu right after the
 * last entry named "计算器", or at the end when there is no such entry or it is already last.
 */
#include "settings/calculatormodule.h"

#include "settings/tjsform.h"

#include <QAction>
#include <QMenu>

namespace zentavo {

void CalculatorModule::install(ModuleHost &host) {
    m_form = new TjsForm(host.window());
    QMenu *menu = host.systemMenu();
    auto *action = new QAction(QStringLiteral("价税计算"), menu);
    action->setObjectName(QStringLiteral("jsjs"));
    connect(action, &QAction::triggered, m_form, [this] { m_form->exec(); });
    const QList<QAction *> actions = menu->actions();
    qsizetype at = -1;
    // The loop does not break, so with several "计算器" entries the last one wins.
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (actions[i]->text() == QStringLiteral("计算器"))
            at = i;
    if (at >= 0 && at + 1 < actions.size())
        menu->insertAction(actions[at + 1], action);
    else
        menu->addAction(action);
}

} // namespace zentavo
