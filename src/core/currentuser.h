#pragma once
// The logged-in user for the whole run, and the one table of permission checks that every
// window consults where an operation is carried out.
//
// UserName, LoginName and Permission: capitalised only because that is how the studio's
// procedures name them; the names are kept so that a procedure and its code read alike. Other
// names follow the usual style.

#include <QString>

namespace zentavo {

struct CurrentUser {
    QString UserName;   // 用户 of the row that logged in
    QString LoginName;  // the name box exactly as it stood at login
    QString Permission; // 权限 of that row

    bool isManager() const { return Permission == QStringLiteral("管理"); }
    bool isManagerOrFinance() const
    {
        return isManager() || Permission == QStringLiteral("财务");
    }

    static CurrentUser &instance();
    // Fixed once by a successful login (tests may set it directly).
    static void set(const CurrentUser &u);
};

enum class Operation {
    Statistics,       // "统计报表&R"
    ProductCatalogue, // "产品资料"
    MarkUnprinted,    // "未打印 &W"
    MarkPrinted,      // "已打印 &Y"
    MarkPosted,       // "已过账 &G"
    MarkPaid,         // "已收款 &S"
    MarkVoid,         // "已作废 &F"
    ManageUsers,      // add/delete users, see and set 职务 and 权限
    DataSafety,       // "数据备份", "数据恢复"
    OperationLog      // "操作日志"
};

namespace permissions {
// Whether the permission text allows the operation.
bool allowed(Operation op, const QString &permission);
// The refusal text shown for the operation.
QString refusal(Operation op);
// Checks the current user; on refusal shows the text (caption "信息", warning, OK) and
// returns false.
bool check(Operation op);
} // namespace permissions

} // namespace zentavo
