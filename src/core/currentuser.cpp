/*
 * Keeps one process-wide CurrentUser and maps each Operation to the permission level it needs.
 * check reads the stored user's permission, tests it through allowed and, on refusal, shows that
 * operation's text through Dialogs.
 */
#include "core/currentuser.h"

#include "core/dialogs.h"

namespace zentavo {

CurrentUser &CurrentUser::instance()
{
    // A function-local static, created on first use and shared by every caller; set overwrites it
    // by assignment.
    static CurrentUser u;
    return u;
}

void CurrentUser::set(const CurrentUser &u) { instance() = u; }

namespace permissions {

namespace {
enum class Level { Manager, ManagerOrFinance };

Level levelOf(Operation op)
{
    switch (op) {
    case Operation::Statistics:
    case Operation::ProductCatalogue:
    case Operation::MarkPosted:
    case Operation::MarkPaid: return Level::ManagerOrFinance;
    case Operation::MarkUnprinted:
    case Operation::MarkPrinted:
    case Operation::MarkVoid:
    case Operation::ManageUsers:
    case Operation::DataSafety:
    case Operation::OperationLog: return Level::Manager;
    }
    // Reached only for a value outside the enum, which falls back to the stricter level.
    return Level::Manager;
}
} // namespace

bool allowed(Operation op, const QString &permission)
{
    // A throwaway user carries the given text, so allowed applies the same isManager rules as the
    // stored user without changing it.
    CurrentUser u;
    u.Permission = permission;
    return levelOf(op) == Level::Manager ? u.isManager() : u.isManagerOrFinance();
}

QString refusal(Operation op)
{
    switch (op) {
    case Operation::Statistics:
    case Operation::ProductCatalogue: return QStringLiteral("您没有权限使用此功能！");
    case Operation::MarkUnprinted: return QStringLiteral("管理权限才能将送货单改为未打印状态,!");
    case Operation::MarkPrinted: return QStringLiteral("管理权限才能将送货单改为已打印状态,!");
    case Operation::MarkPosted: return QStringLiteral("管理或财务权限才能将送货单改为已过账状态,!");
    case Operation::MarkPaid: return QStringLiteral("管理或财务权限才能将送货单改为已收款状态,!");
    case Operation::MarkVoid: return QStringLiteral("管理权限才能将送货单改为已作废状态,!");
    case Operation::ManageUsers: return QStringLiteral("管理权限才能增加或删除用户!");
    case Operation::DataSafety: return QStringLiteral("管理权限才能备份或恢复数据!");
    case Operation::OperationLog: return QStringLiteral("管理权限才能查看操作日志!");
    }
    // A value outside the enum gets an empty text.
    return {};
}

bool check(Operation op)
{
    if (allowed(op, CurrentUser::instance().Permission))
        return true;
    Dialogs::instance().warn(refusal(op));
    return false;
}

} // namespace permissions
} // namespace zentavo
