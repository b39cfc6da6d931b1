/*
 * Adds the cheque subsystem to the main window: one command button whose clicks open the modal
 * TzpForm created during install.
 */
#include "cheque/chequemodule.h"

#include "cheque/tzpform.h"

#include <QPushButton>

namespace zentavo {

ChequeModule::ChequeModule(DataStore &store, QObject *parent)
    : SubsystemModule(parent), m_store(store) {}

void ChequeModule::install(ModuleHost &host) {
    // Parented to the host window, so Qt deletes it with that window; the same form is reused for
    // every click.
    m_form = new TzpForm(m_store, host.window());
    auto *open = new QPushButton(QStringLiteral("支票打印&Z"));
    open->setObjectName(QStringLiteral("zpdy"));
    open->setAccessibleName(QStringLiteral("支票打印Z"));
    host.addCommand(open);
    connect(open, &QPushButton::clicked, m_form, [this] { m_form->exec(); });
}

} // namespace zentavo
