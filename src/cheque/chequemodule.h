#pragma once
// The cheque subsystem as the main window sees it: the command "支票打印&Z" that opens the
// cheque window.

#include "widgets/modulehost.h"

namespace zentavo {

class DataStore;
class TzpForm;

class ChequeModule : public SubsystemModule {
    Q_OBJECT
public:
    explicit ChequeModule(DataStore &store, QObject *parent = nullptr);

    void install(ModuleHost &host) override;
    TzpForm *form() const { return m_form; }

private:
    DataStore &m_store;
    TzpForm *m_form = nullptr;
};

} // namespace zentavo
