#pragma once
// The reports subsystem in the main window: the entries of the "统计报表&R" menu and the two
// windows they open. Each entry carries an objectName, so that another module can place its
// own entries among them (the purchase statement goes after "送货对账单", objectName
// "shddzd").

#include "reports/deliverystatistics.h"
#include "widgets/modulehost.h"

#include <QPointer>

class QAction;

namespace zentavo {

class MainData;
class Tlrform;
class Ttj_Form;

class StatisticsModule : public SubsystemModule {
    Q_OBJECT
public:
    explicit StatisticsModule(MainData &data, QObject *parent = nullptr);
    ~StatisticsModule() override;

    void install(ModuleHost &host) override;

    Ttj_Form *statisticsWindow() const { return m_tj; }
    Tlrform *profitWindow() const { return m_lr; }
    // A kind's entry of the menu: sets the window's kind and opens it.
    void openKind(StatKind kind);
    // "送货单统计": the window with its current kind.
    void openStatistics();
    void openProfit();

private:
    MainData &m_data;
    Ttj_Form *m_tj = nullptr; // owned by the main window
    Tlrform *m_lr = nullptr;
};

} // namespace zentavo
