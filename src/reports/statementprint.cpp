/*
 * Collects the letterhead, filter and total texts for the statement template. It then loads the
 * template, sets those texts and the logo, and binds the rows cursor. prepare calls texts itself,
 * so rows that are not yet open give the capitals for 0.
 */
#include "reports/statementprint.h"

#include "bindings/report/reportcursor.h"
#include "bindings/report/reportengine.h"
#include "core/amounttext.h"
#include "core/datetext.h"
#include "data/dataset.h"
#include "settings/companyprofile.h"

#include <QHash>

namespace zentavo::statementprint {

QHash<QString, QString> texts(DataStore &store, const DataSet &rows, const StatFilter &f)
{
    QHash<QString, QString> t;
    CompanyProfile company(store);
    // Without a company row, gsmc, gsdz and dhcz are not inserted, and SetText is never called for
    // them.
    if (company.hasRow()) {
        t.insert(QStringLiteral("gsmc"), company.chineseName());
        t.insert(QStringLiteral("gsdz"), company.text(QStringLiteral("公司地址")));
        const QString phone = company.text(QStringLiteral("公司电话"));
        t.insert(QStringLiteral("dhcz"), phone.isEmpty() ? QString() : QStringLiteral("电话：") + phone);
    }
    t.insert(QStringLiteral("khmc"), f.customer.isEmpty() ? QStringLiteral("全部客户") : f.customer);
    const auto from = datetext::parse(f.dateFrom);
    const auto to = datetext::parse(f.dateTo);
    // A range needs both dates to parse; a blank or unreadable bound prints 全部日期.
    t.insert(QStringLiteral("rqfw"),
             from && to ? DateText(*from) + QStringLiteral(" 至 ") + DateText(*to)
                        : QStringLiteral("全部日期"));
    QString capitals;
    try {
        capitals = AmountToCapitals(rows.isOpen() ? rows.sum(QStringLiteral("金额")) : 0.0);
    } catch (const AmountTextError &) {
        capitals.clear(); // too large to write out: the figures still stand
    }
    t.insert(QStringLiteral("dxje"), capitals);
    return t;
}

void prepare(ReportEngine &engine, DataStore &store, DataSet &rows, ReportCursor &cursor,
             const StatFilter &filter)
{
    // The template is loaded before any SetText or SetPicture call, since those calls target its
    // named objects.
    engine.Load(templateName());
    const QHash<QString, QString> values = texts(store, rows, filter);
    for (auto it = values.begin(); it != values.end(); ++it)
        engine.SetText(it.key(), it.value());
    CompanyProfile company(store);
    if (company.hasRow() && !company.logo().isEmpty())
        engine.SetPicture(QStringLiteral("gsbz"), company.logo());
    engine.BindDataset(datasetName(), &cursor);
}

} // namespace zentavo::statementprint
