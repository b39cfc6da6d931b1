#pragma once
// Lays a template out over its datasets into prepared pages: title on the first page, page
// header and footer on every page, one master data band per row, groups on a condition,
// footers and summary with their aggregates. A band that does not fit starts a new page.

#include "bindings/report/engine/preparedreport.h"
#include "bindings/report/engine/reporttemplate.h"

#include <QHash>
#include <QVariant>

namespace zentavo {

class ReportCursor;

class ReportBuilder {
public:
    explicit ReportBuilder(const ReportTemplate &tpl) : m_tpl(tpl) {}
    // Cursors are not owned; they are moved by the run (first/next) for master data bands.
    void setDatasets(const QHash<QString, ReportCursor *> &datasets) { m_datasets = datasets; }
    void setVariables(const QHash<QString, QVariant> &variables) { m_variables = variables; }
    PreparedReport build() const;

private:
    const ReportTemplate &m_tpl;
    QHash<QString, ReportCursor *> m_datasets;
    QHash<QString, QVariant> m_variables;
};

} // namespace zentavo
