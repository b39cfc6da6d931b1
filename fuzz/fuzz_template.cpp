// Report templates (the .fr3 and .prt files of the data folder, which users copy between
// studios and edit): any bytes are refused with a reason or give a template that saves and
// reloads unchanged, lays out over a few rows of data and paints.

#include "bindings/report/engine/preparedreport.h"
#include "bindings/report/engine/reportbuilder.h"
#include "bindings/report/engine/reportexpression.h"
#include "bindings/report/engine/reportpainter.h"
#include "bindings/report/engine/templatefile.h"
#include "bindings/report/reportcursor.h"
#include "fuzzinput.h"

#include <map>

using namespace zentavo;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startGuiApplication();
    return 0;
}

namespace {

// Three rows for every data set the template names, with every column its texts read.
std::map<QString, TableCursor> dataFor(const ReportTemplate &tpl)
{
    QHash<QString, QStringList> columns;
    for (const ReportBand &band : tpl.bands) {
        if (!band.dataset.isEmpty())
            columns[band.dataset];
        for (const ReportObject &object : band.objects) {
            const TextTemplate text = TextTemplate::compile(object.text);
            QList<const ExprNode *> fields;
            for (const TextSegment &segment : text.segments)
                Expression::collectFields(segment.expr, &fields);
            for (const ExprNode *field : fields)
                columns[field->dataset] << field->name;
        }
    }
    std::map<QString, TableCursor> data;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        it->removeDuplicates();
        TableCursor &cursor = data[it.key()];
        cursor.setColumns(*it);
        for (int row = 0; row < 3; ++row) {
            QVariantList values;
            for (int c = 0; c < it->size(); ++c)
                values << (c % 2 ? QVariant(row * 12.5 - 1) : QVariant(QStringLiteral("值%1").arg(row)));
            cursor.addRow(values);
        }
    }
    return data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReportTemplate tpl;
    if (!TemplateFile::fromJson(fuzz::bytes(data, size), &tpl).ok())
        return 0;

    // What the designer saves from an accepted template loads again and saves the same.
    const QByteArray saved = TemplateFile::toJson(tpl);
    ReportTemplate reloaded;
    const TemplateFile::Result again = TemplateFile::fromJson(saved, &reloaded);
    if (!again.ok())
        qFatal("a saved template is refused: %s", qPrintable(again.detail));
    if (TemplateFile::toJson(reloaded) != saved)
        qFatal("a saved template changes when loaded and saved again");

    std::map<QString, TableCursor> tables = dataFor(tpl);
    QHash<QString, ReportCursor *> datasets;
    for (auto &[name, cursor] : tables)
        datasets.insert(name, &cursor);
    ReportBuilder builder(tpl);
    builder.setDatasets(datasets);
    builder.setVariables({{QStringLiteral("fd"), QStringLiteral("送货单")}});
    const PreparedReport report = builder.build();
    for (int page = 0; page < qMin(report.pageCount(), 3); ++page)
        ReportPainter::renderPage(report.pages[page], 6);
    return 0;
}
