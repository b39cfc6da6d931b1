#pragma once
// The price and tax calculator as the main window sees it: "价税计算" in the system menu,
// right after "计算器".

#include "widgets/modulehost.h"

namespace zentavo {

class TjsForm;

class CalculatorModule : public SubsystemModule {
    Q_OBJECT
public:
    using SubsystemModule::SubsystemModule;

    void install(ModuleHost &host) override;
    TjsForm *form() const { return m_form; }

private:
    TjsForm *m_form = nullptr;
};

} // namespace zentavo
