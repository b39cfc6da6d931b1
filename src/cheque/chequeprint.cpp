/*
 * Turns a cheque's texts into what a ReportEngine template shows. Currency names map to symbols,
 * and amounts become one text for the cheque and another for the counterfoil. fill writes each
 * object by name, and writes the counterfoil objects only for layouts that have a counterfoil.
 * layouts() is the fixed table that the form builds its print menu from.
 */
#include "cheque/chequeprint.h"

#include "bindings/report/reportengine.h"

namespace zentavo {

QString ChequePrint::currencySymbol(const QString &currency) {
    if (currency == QStringLiteral("人民币"))
        return QStringLiteral("￥");
    if (currency == QStringLiteral("美元"))
        return QStringLiteral("USD");
    if (currency == QStringLiteral("港币"))
        return QStringLiteral("HKD");
    if (currency == QStringLiteral("欧元"))
        return QStringLiteral("EUR");
    // An empty or unlisted currency gives an empty symbol, which both amount functions take to
    // mean there is no symbol.
    return {};
}

std::optional<QString> ChequePrint::chequeAmount(std::optional<double> amount,
                                                 const QString &currency) {
    if (!amount)
        return QString();
    const QString symbol = currencySymbol(currency);
    if (symbol.isEmpty())
        return std::nullopt;
    // Two decimals, then the point removed: 1234.5 gives "1234.50", then "123450". left(15) keeps
    // at most 15 characters of that.
    const QString digits = QString::number(*amount, 'f', 2).remove(u'.').left(15);
    return (symbol + digits).trimmed();
}

QString ChequePrint::stubAmount(std::optional<double> amount, const QString &currency) {
    const QString symbol = currencySymbol(currency);
    if (!amount || symbol.isEmpty())
        return {};
    return symbol + QString::number(*amount, 'f', 2);
}

const QList<ChequeLayout> &ChequePrint::layouts() {
    // Built once on first use. The first four entries print and the last four open the designer on
    // the same templates. The form inserts its separator before index 4, so this order matters.
    static const QList<ChequeLayout> list = {
        {QStringLiteral("支票打印(横打)"), QStringLiteral("横打"), QStringLiteral("gsxjhd.fr3"),
         false},
        {QStringLiteral("支票打印(纵打)"), QStringLiteral("纵打"), QStringLiteral("gsxjzd.fr3"),
         false},
        {QStringLiteral("无存根支票打印(横打)"), QStringLiteral("无存根横打"),
         QStringLiteral("wcgzphd.fr3"), false},
        {QStringLiteral("无存根支票打印(纵打)"), QStringLiteral("无存根纵打"),
         QStringLiteral("wcgzpzd.fr3"), false},
        {QStringLiteral("支票打印(横打) 设置"), QStringLiteral("横打"),
         QStringLiteral("gsxjhd.fr3"), true},
        {QStringLiteral("支票打印(纵打) 设置"), QStringLiteral("纵打"),
         QStringLiteral("gsxjzd.fr3"), true},
        {QStringLiteral("无存根支票打印(横打) 设置"), QStringLiteral("无存根横打"),
         QStringLiteral("wcgzphd.fr3"), true},
        {QStringLiteral("无存根支票打印(纵打) 设置"), QStringLiteral("无存根纵打"),
         QStringLiteral("wcgzpzd.fr3"), true},
    };
    return list;
}

bool ChequePrint::fillsStub(const QString &layout) {
    // Any other string, an empty or unknown layout included, fills the counterfoil.
    return layout != QStringLiteral("无存根横打") && layout != QStringLiteral("无存根纵打");
}

void ChequePrint::fill(ReportEngine &engine, const ChequeTexts &t, const QString &layout) {
    // Payee and purpose are written twice, to the cheque objects here and to the counterfoil
    // objects cskr and cyt below.
    engine.SetText(QStringLiteral("yxmc"), t.bank);
    engine.SetText(QStringLiteral("yyd"), t.yearCapitals);
    engine.SetText(QStringLiteral("mmd"), t.monthCapitals);
    engine.SetText(QStringLiteral("ddd"), t.dayCapitals);
    engine.SetText(QStringLiteral("fkh"), t.payingBank);
    engine.SetText(QStringLiteral("cprzh"), t.account);
    engine.SetText(QStringLiteral("skr"), t.payee);
    engine.SetText(QStringLiteral("jedx"), t.amountCapitals);
    // With a currency that has no symbol, jexx is not set, so the template's own text stays.
    if (const std::optional<QString> jexx = chequeAmount(t.amount, t.currency))
        engine.SetText(QStringLiteral("jexx"), *jexx);
    engine.SetText(QStringLiteral("yt"), t.purpose);
    engine.SetText(QStringLiteral("mm"), t.code);
    // For a layout without a counterfoil, its objects are left as the template has them, not
    // blanked.
    if (!fillsStub(layout))
        return;
    engine.SetText(QStringLiteral("cgyx"), t.stubBank);
    engine.SetText(QStringLiteral("fjxx1"), t.extra1);
    engine.SetText(QStringLiteral("fjxx2"), t.extra2);
    engine.SetText(QStringLiteral("fjxx3"), t.extra3);
    engine.SetText(QStringLiteral("yyx"), t.year);
    engine.SetText(QStringLiteral("mmx"), t.month);
    engine.SetText(QStringLiteral("ddx"), t.day);
    engine.SetText(QStringLiteral("cskr"), t.payee);
    // Unlike jexx, this keeps the decimal point: 1234.5 in 人民币 gives "￥1234.50".
    engine.SetText(QStringLiteral("cje"), stubAmount(t.amount, t.currency));
    engine.SetText(QStringLiteral("cyt"), t.purpose);
    engine.SetText(QStringLiteral("zg"), t.manager);
    engine.SetText(QStringLiteral("hj"), t.accountant);
}

} // namespace zentavo
