/*
 * Reads the company row for delivery-note templates, pushes it and the note's texts into named
 * report objects, and lowers a customer's 预存金额 by a note's total. read leaves every field empty
 * when there is no company row. fillTemplate picks the phone text by the designer flag. The two
 * deduct functions differ only in where the starting balance comes from: the caller, or the cust
 * row read just before the update.
 */
#include "delivery/noteprinting.h"

#include "bindings/report/reportengine.h"
#include "data/datastore.h"
#include "settings/companyprofile.h"

namespace zentavo {

CompanyTexts CompanyTexts::read(DataStore &store)
{
    CompanyProfile company(store);
    CompanyTexts c;
    if (!company.hasRow())
        return c;
    c.name = company.chineseName();
    c.address = company.address();
    c.phone = company.phone();
    c.fax = company.fax();
    c.logo = company.logo();
    c.defaultFormat = company.defaultFormat();
    return c;
}

namespace noteprint {

// Only lines with a quantity above zero print, in the order they were entered.
QString newNoteLinesSql()
{
    return QStringLiteral("select * from cust_sp where (cust_sp.数量>0) and "
                          "(cust_sp.客户名称=:kmc) order by cust_sp.id");
}

QString phoneText(const CompanyTexts &company)
{
    if (company.phone.isEmpty())
        return {};
    return QStringLiteral("电话: ") + company.phone;
}

// The designer shows nothing unless both phone and fax are set.
QString designerPhoneText(const CompanyTexts &company)
{
    if (company.phone.isEmpty() || company.fax.isEmpty())
        return {};
    return QStringLiteral("TEL: ") + company.phone + QStringLiteral(" FAX: ") + company.fax;
}

void fillTemplate(ReportEngine &engine, const CompanyTexts &company, const NoteTexts &note,
                  bool forDesigner)
{
    engine.SetText(QStringLiteral("gsmc"), company.name);
    engine.SetText(QStringLiteral("gsdz"), company.address);
    engine.SetText(QStringLiteral("dhcz"),
                   forDesigner ? designerPhoneText(company) : phoneText(company));
    engine.SetPicture(QStringLiteral("gsbz"), company.logo);
    engine.SetText(QStringLiteral("shrq"), note.date);
    engine.SetText(QStringLiteral("shdno"), note.number);
    engine.SetText(QStringLiteral("dxje"), note.amountCapitals);
}

void deductForNewNote(DataStore &store, const QString &customer, double balance, double total)
{
    // The database computes the difference: a balance of 500 and a total of 620 store -120.
    store.exec(QStringLiteral("UPDATE cust SET 预存金额 =(:yje)-(:sje) WHERE 客户名称=:kfmc "),
               {{QStringLiteral("yje"), balance},
                {QStringLiteral("sje"), total},
                {QStringLiteral("kfmc"), customer}});
}

void deductForStoredNote(DataStore &store, const QString &customer, double total)
{
    // The balance is read in a separate statement before the update, so it is the value as stored
    // at that moment.
    const double balance =
        store.scalar(QStringLiteral("select 预存金额 from cust where 客户名称=:cmc"),
                     {{QStringLiteral("cmc"), customer}})
            .toDouble();
    store.exec(QStringLiteral("UPDATE cust SET 预存金额 =(:yyje)-(:ysje) WHERE 客户名称=:kfmc "),
               {{QStringLiteral("yyje"), balance},
                {QStringLiteral("ysje"), total},
                {QStringLiteral("kfmc"), customer}});
}

} // namespace noteprint
} // namespace zentavo
