/*
 * Installs the statistics menu of the main window and opens its two dialogs. install creates the
 * statistics and profit windows as children of the host window. It then adds the totals entry, one
 * entry per kind from DeliveryStatistics::kinds() with a separator after the first, a second
 * separator and the profit entry. The open methods do nothing while their window is still null,
 * that is, before install has run.
 */
#include "reports/statisticsmodule.h"

#include "reports/tlrform.h"
#include "reports/ttj_form.h"

#include <QAction>
#include <QMenu>

namespace zentavo {

namespace {

// objectNames of the entries, in menu order.
const char *const kKindNames[] = {"shddzd", "tjkhyf", "tjkh", "tjcpyf", "tjcp", "tjywyyf", "tjywy", "tjyf"};

} // namespace

StatisticsModule::StatisticsModule(MainData &data, QObject *parent)
    : SubsystemModule(parent), m_data(data)
{
}

StatisticsModule::~StatisticsModule() = default;

void StatisticsModule::install(ModuleHost &host)
{
    m_tj = new Ttj_Form(m_data, host.window());
    m_lr = new Tlrform(m_data, host.window());
    QMenu *menu = host.statisticsMenu();
    auto add = [&](const QString &caption, const char *name, auto slot) {
        QAction *a = menu->addAction(caption, this, slot);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    add(QStringLiteral("送货单统计"), "shdtj", [this] { openStatistics(); });
    const QList<StatKind> kinds = DeliveryStatistics::kinds();
    for (int i = 0; i < kinds.size(); ++i) {
        const StatKind k = kinds[i];
        // kKindNames is read by position, so kinds() may return at most eight kinds, and the i-th
        // name belongs to the i-th kind.
        add(DeliveryStatistics::name(k), kKindNames[i], [this, k] { openKind(k); });
        if (i == 0)
            menu->addSeparator()->setObjectName(QStringLiteral("tjsep1"));
    }
    menu->addSeparator()->setObjectName(QStringLiteral("tjsep2"));
    add(QStringLiteral("利润统计"), "lrtj", [this] { openProfit(); });
}

void StatisticsModule::openKind(StatKind kind)
{
    if (!m_tj)
        return;
    m_tj->setKind(kind);
    m_tj->exec();
}

void StatisticsModule::openStatistics()
{
    if (m_tj)
        m_tj->exec();
}

void StatisticsModule::openProfit()
{
    if (m_lr)
        m_lr->exec();
}

} // namespace zentavo
