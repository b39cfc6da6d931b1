/*
 * Supplies the invoice print menu's items and the report data behind them. The constructor makes
 * three read-only data sets. bind closes each set, points it at the given invoice, reopens it and
 * binds a fresh cursor to the engine under the name the templates use. bindBuffer passes the print
 * buffer's texts as numbered variables, and release closes the head and lines after a run.
 */
#include "invoice/invoiceprint.h"

#include "bindings/report/datasetcursor.h"
#include "bindings/report/reportengine.h"
#include "data/dataset.h"
#include "invoice/printbuffer.h"

namespace zentavo {

InvoicePrint::InvoicePrint(DataStore &store, QObject *parent)
    : QObject(parent), m_head(new DataSet(store, this)), m_lines(new DataSet(store, this)),
      m_totals(new DataSet(store, this)) {
    m_head->setObjectName(QStringLiteral("hdbst"));
    m_lines->setObjectName(QStringLiteral("ddbst"));
    m_totals->setObjectName(QStringLiteral("sumdbst"));
    for (DataSet *ds : {m_head, m_lines, m_totals})
        ds->setReadOnly(true);
}

InvoicePrint::~InvoicePrint() = default;

const QList<InvoicePrintItem> &InvoicePrint::items() {
    using I = InvoicePrintItem;
    // Built once on first call. The print menu places its help item and separators by index in
    // this list, so reordering entries moves them.
    static const QList<InvoicePrintItem> list = {
        {QStringLiteral("发票套打 &S"), true, I::OverlayPrint, QStringLiteral("zzsfp.fr3")},
        {QStringLiteral("发票套打位置、字体、大小调整 &T"), true, I::OverlayDesign,
         QStringLiteral("zzsfp.fr3")},
        {QStringLiteral("发票打印 (A4) &U"), true, I::OverlayPrint, QStringLiteral("zzsfpa4.fr3")},
        {QStringLiteral("发票打印位置、字体、大小调整 (A4) &V"), true, I::OverlayDesign,
         QStringLiteral("zzsfpa4.fr3")},
        {QStringLiteral("销售货物或者提供应税劳务清单(24cmX28cm 有孔)"), true, I::SalesList,
         QStringLiteral("fpqd01.fr3"), true},
        {QStringLiteral("销售货物或者提供应税劳务清单(A4)"), true, I::SalesList,
         QStringLiteral("fpqdA4.fr3"), true},
        {QStringLiteral("增值税应税货物或劳务销货清单打印(A4)"), true, I::SalesList,
         QStringLiteral("fpqd02.fr3"), true},
        {QStringLiteral("增值税专用发票销货清单打印(套打)"), true, I::SalesList,
         QStringLiteral("zyfpqd.fr3"), false},
        {QStringLiteral("发票预览打印"), false, I::SalesList, QStringLiteral("fp.fr3"), false},
        {QStringLiteral("直接打印"), false, I::DirectPrint, {}},
        {QStringLiteral("设置及打印"), false, I::BufferWindow, {}},
        {QStringLiteral("收款情况打印"), true, I::PaymentSummary, {}},
    };
    return list;
}

QString InvoicePrint::headSql() {
    return QStringLiteral("select * from title\nwhere cid=:pno");
}

QString InvoicePrint::linesSql() {
    return QStringLiteral("select * from detail\nwhere cid=:pno1\norder by id");
}

QString InvoicePrint::totalsSql() {
    return QStringLiteral("SELECT Sum(detail.数量) AS zsl, Sum(detail.金额) AS zje, "
                          "Sum(detail.税额) AS zse FROM detail\nwhere cid=:pid");
}

void InvoicePrint::bind(ReportEngine &engine, const QVariant &cid) {
    // Every run reads the invoice printed now: a list never shows the lines or totals of the
    // invoice printed before.
    const QVariant key = cid.isValid() && !cid.isNull() ? QVariant(cid.toLongLong()) : QVariant();
    const struct {
        DataSet *ds;
        QString sql;
        const char *param;
        const char *name;
        std::unique_ptr<DataSetCursor> *cursor;
    } sets[] = {
        {m_head, headSql(), "pno", "hdbst", &m_headCursor},
        {m_lines, linesSql(), "pno1", "ddbst", &m_linesCursor},
        {m_totals, totalsSql(), "pid", "sumdbst", &m_totalsCursor},
    };
    for (const auto &s : sets) {
        // Closing first lets the SQL and parameter be replaced on a set left open by an earlier
        // run.
        s.ds->close();
        s.ds->setSql(s.sql);
        s.ds->setParams({{QString::fromLatin1(s.param), key}});
        s.ds->open();
        *s.cursor = std::make_unique<DataSetCursor>(*s.ds);
        engine.BindDataset(QString::fromLatin1(s.name), s.cursor->get());
    }
}

void InvoicePrint::bindBuffer(ReportEngine &engine, const QStringList &texts) {
    for (int i = 1; i <= PrintBuffer::kBoxes; ++i)
        engine.SetVariable(PrintBuffer::boxName(i), texts.value(i - 1));
}

void InvoicePrint::release() {
    m_head->close();
    m_lines->close();
}

} // namespace zentavo
