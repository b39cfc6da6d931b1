#pragma once
// What a cheque prints: the texts of the boxes, the currency symbols, the amount texts of the
// cheque and the counterfoil, and the four print layouts with their templates.

#include <QList>
#include <QString>
#include <optional>

namespace zentavo {

class ReportEngine;

// The texts shown in the cheque window's boxes, unsaved edits included.
struct ChequeTexts {
    QString bank;                   // 银行名称
    QString yearCapitals;           // 日期年大
    QString monthCapitals;          // 日期月大
    QString dayCapitals;            // 日期日大
    QString payingBank;             // 付款行名称
    QString account;                // 出票人帐号
    QString payee;                  // 收款人
    QString amountCapitals;         // 金额大写
    std::optional<double> amount;   // 金额小写; none when the box is empty
    QString currency;               // 币别
    QString purpose;                // 用途
    QString code;                   // the unbound code box
    QString stubBank;               // 存根银行
    QString extra1, extra2, extra3; // 附加信息1..3
    QString year, month, day;       // 日期年小, 日期月小, 日期日小
    QString manager;                // 单位主管
    QString accountant;             // 会计
};

struct ChequeLayout {
    QString caption; // the print menu's item
    QString layout;  // "横打", "纵打", "无存根横打", "无存根纵打"
    QString templateFile;
    bool design = false;
};

class ChequePrint {
public:
    // "人民币" -> "￥", "美元" -> "USD", "港币" -> "HKD", "欧元" -> "EUR"; anything else: "".
    static QString currencySymbol(const QString &currency);
    // The cheque's amount: the symbol and the digits of the amount with two decimals but no
    // point (1234.5 -> "￥123450"). Empty without an amount; none (leave the template's text)
    // for a currency without a symbol.
    static std::optional<QString> chequeAmount(std::optional<double> amount,
                                               const QString &currency);
    // The counterfoil's amount: the symbol and the amount with two decimals ("USD0.50");
    // empty without an amount or a symbol.
    static QString stubAmount(std::optional<double> amount, const QString &currency);

    // The eight items of the print menu, in menu order.
    static const QList<ChequeLayout> &layouts();
    // The counterfoil is filled unless the layout is one without it.
    static bool fillsStub(const QString &layout);

    // Fills the loaded template's objects from the texts; objects the template lacks are
    // skipped.
    static void fill(ReportEngine &engine, const ChequeTexts &texts, const QString &layout);
};

} // namespace zentavo
