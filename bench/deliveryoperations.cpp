// Operations of the delivery page: storing a note and printing one. Issuing writes to the
// database; each step is undone after it, outside its timing, so that every step stores the
// same note into the same database.

#include "buildpaths.h"
#include "benchharness.h"

#include "bindings/report/datasetcursor.h"
#include "bindings/report/reportengine.h"
#include "core/documentnumbering.h"
#include "data/dataset.h"
#include "delivery/issuecommand.h"
#include "delivery/noteprinting.h"
#include "delivery/notestore.h"
#include "stock/barcodelabels.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <sqlite3.h>

namespace zentavo::bench {

namespace {

// --- issuing a note of 20 lines -------------------------------------------------------------

struct Issue {
    NoteHeader header;
    double listSum = 0;
    AfterIssueOptions options;
    std::unique_ptr<DocumentNumbering> numbering;
    SqlRows counter; // djno as it was, put back after each step
    Statements recorded;

    Issue()
    {
        DataStore &store = sharedStore();
        // A customer whose list has exactly 20 lines to deliver.
        const SqlRows c = store.select(QStringLiteral(
            "select c.* from cust c join (select 客户名称 from cust_sp group by 客户名称 "
            "having sum(case when 数量>0 then 1 else 0 end)=20 order by 客户名称 limit 1) l "
            "on l.客户名称=c.客户名称 limit 1"));
        if (c.rows.empty())
            throw DbError(QStringLiteral("no customer with 20 lines to deliver"), QString());
        const auto v = [&](const char *col) { return c.value(0, QString::fromUtf8(col)).toString(); };
        header.customerName = v("客户名称");
        header.customerNo = v("客户编号");
        header.address = v("送货地址");
        header.phone = v("联系电话");
        header.issuer = QStringLiteral("A");
        header.dateText = QStringLiteral("2026年12月12日");
        listSum = store
                      .scalar(QStringLiteral("select sum(金额) from cust_sp where 客户名称=:k"),
                              {{QStringLiteral("k"), header.customerName}})
                      .toDouble();
        options = companyAfterIssueOptions(store);
        numbering = std::make_unique<DocumentNumbering>(store);
        counter = store.select(QStringLiteral("select * from djno"));
        // The generated notes may already hold the number the counter proposes: the note
        // takes the first free one, as issuing would.
        NoteStore probe(store);
        header.number =
            numbering->freeNumber([&probe](const QString &n) { return probe.numberTaken(n); })
                .value_or(QStringLiteral("BENCH0001"));
        undo(); // ShowNextNumber may have brought the counter up to date
        // Once, untimed: the note must really carry the 20 lines.
        run();
        const qint64 stored =
            store.scalar(QStringLiteral("select count(*) from shdsp where 送货单号=:no"),
                         {{QStringLiteral("no"), header.number}})
                .toLongLong();
        undo();
        if (stored != 20)
            throw DbError(QStringLiteral("the note stored %1 lines, not 20").arg(stored),
                          QString());
    }

    void run()
    {
        NoteStore notes(sharedStore());
        const NoteStore::Result r = notes.Issue(header, NoteStore::unprintedStatus(), listSum,
                                                options, *numbering);
        if (r.outcome != NoteStore::Outcome::Stored)
            throw DbError(QStringLiteral("the note was not stored: ") + r.message, QString());
    }

    // Removes the note and puts the counter back.
    void undo()
    {
        DataStore &store = sharedStore();
        Transaction tx(store, true);
        const SqlParams no{{QStringLiteral("no"), header.number}};
        store.exec(QStringLiteral("delete from shdsp where 送货单号=:no"), no);
        store.exec(QStringLiteral("delete from shd where 送货单号=:no"), no);
        store.exec(QStringLiteral("delete from djno"));
        for (const auto &row : counter.rows) {
            QStringList names, marks;
            SqlParams p;
            for (int i = 0; i < counter.columns.size(); ++i) {
                names << QLatin1Char('"') + counter.columns[i] + QLatin1Char('"');
                marks << QStringLiteral(":c%1").arg(i);
                p[QStringLiteral("c%1").arg(i)] = row[size_t(i)];
            }
            store.exec(QStringLiteral("insert into djno(%1) values(%2)")
                           .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                       p);
        }
        tx.commit();
    }

    const Statements &statements()
    {
        if (recorded.empty()) {
            recorded = recordStatements(sharedStore(), [this] { run(); });
            undo();
            note(QStringLiteral("issue_note_20: %1 statements replayed").arg(recorded.size()));
        }
        return recorded;
    }
};

void issueNote()
{
    auto issue = std::make_shared<std::unique_ptr<Issue>>();
    const auto get = [issue]() -> Issue & {
        if (!*issue)
            *issue = std::make_unique<Issue>();
        return **issue;
    };
    addOperation(
        "issue_note_20",
        [get](int) {
            Issue &x = get();
            x.run();
            afterStep([&x] { x.undo(); });
        },
        [get](int) {
            Issue &x = get();
            replayStatements(sharedHandle(), x.statements());
            afterStep([&x] { x.undo(); });
        },
        40, {20, false, 0});
}

// --- preparing and exporting a 50-line delivery note ----------------------------------------

// The templates of this source tree, not the copies a data folder keeps once installed.
QString templates()
{
    return QStringLiteral(ZENTAVO_SOURCE_DIR "/templates");
}

struct Print {
    std::unique_ptr<DataSet> customer; // the cust row: the header dataset
    std::unique_ptr<DataSet> note;     // the shd row
    std::unique_ptr<DataSet> lines;    // 50 shdsp rows
    CompanyTexts company;
    QTemporaryDir out;

    Print()
    {
        DataStore &store = sharedStore();
        if (!QFileInfo::exists(QDir(templates()).filePath(QStringLiteral("送货单.fr3"))))
            throw DbError(QStringLiteral("送货单.fr3 is not in ") + templates(), QString());
        company = CompanyTexts::read(store);
        // Notes have at most 20 lines: the busiest customer's last 50 lines make one long note.
        note = std::make_unique<DataSet>(
            store, QStringLiteral("select * from shd where 客户名称=(select 客户名称 from shd "
                                  "group by 客户名称 order by count(*) desc limit 1) "
                                  "order by 送货单号 desc limit 1"));
        note->open();
        customer = std::make_unique<DataSet>(
            store, QStringLiteral("select * from cust where 客户名称=:kh"));
        customer->setParam(QStringLiteral("kh"), note->value(QStringLiteral("客户名称")));
        customer->open();
        lines = std::make_unique<DataSet>(
            store, QStringLiteral("select * from shdsp where 送货单号 in (select 送货单号 from "
                                  "shd where 客户名称=:kh order by 送货单号 desc limit 10) "
                                  "order by 送货单号 desc, id limit 50"));
        lines->setParam(QStringLiteral("kh"), note->value(QStringLiteral("客户名称")));
        lines->open();
        if (lines->rowCount() != 50)
            throw DbError(QStringLiteral("fewer than 50 lines to print"), QString());
    }

    // What printing a note does: cursors over the data sets, the template, its texts.
    struct Cursors {
        DataSetCursor header, rows, notes;
    };
    std::unique_ptr<Cursors> fill(ReportEngine &engine) const
    {
        auto c = std::unique_ptr<Cursors>(new Cursors{DataSetCursor(*customer),
                                                      DataSetCursor(*lines),
                                                      DataSetCursor(*note)});
        if (!engine.Load(QStringLiteral("送货单.fr3")))
            throw DbError(QStringLiteral("送货单.fr3 was not read"), QString());
        engine.BindDataset(noteprint::headerDataset(), &c->header);
        engine.BindDataset(noteprint::linesDataset(), &c->rows);
        engine.BindDataset(noteprint::notesDataset(), &c->notes);
        NoteTexts texts;
        texts.date = note->text(QStringLiteral("日期"));
        texts.number = note->text(QStringLiteral("送货单号"));
        texts.amountCapitals = note->text(QStringLiteral("大写金额"));
        noteprint::fillTemplate(engine, company, texts);
        return c;
    }

    // Once, untimed: what the operations produce.
    void describe() const
    {
        ReportEngine engine(templates());
        const auto cursors = fill(engine);
        bench::note(QStringLiteral("report_*_50: %1 lines on %2 pages of 送货单.fr3")
                        .arg(lines->rowCount())
                        .arg(engine.PreparePages().pageCount()));
    }
};

void printNote()
{
    auto print = std::make_shared<std::unique_ptr<Print>>();
    const auto get = [print]() -> Print & {
        if (!*print) {
            *print = std::make_unique<Print>();
            (*print)->describe();
        }
        return **print;
    };
    // The pages alone, as the preview builds them.
    addOperation(
        "report_prepare_50",
        [get](int) {
            Print &p = get();
            ReportEngine engine(templates());
            const auto cursors = p.fill(engine);
            if (engine.PreparePages().pages.isEmpty())
                throw DbError(QStringLiteral("the report has no pages"), QString());
        },
        {}, 20, {});
    addOperation(
        "report_pdf_50",
        [get](int i) {
            Print &p = get();
            ReportEngine engine(templates());
            const auto cursors = p.fill(engine);
            const QString path = p.out.filePath(QStringLiteral("note%1.pdf").arg(i));
            if (!engine.ExportPdf(path) || QFileInfo(path).size() == 0)
                throw DbError(QStringLiteral("the PDF was not written"), path);
        },
        {}, 20, {300, false, 0});
}

// --- a sheet of 60 barcode labels ------------------------------------------------------------

void printLabels()
{
    struct Labels {
        std::unique_ptr<DataSet> products;
        QTemporaryDir out;
        Labels()
            : products(std::make_unique<DataSet>(sharedStore(),
                                                 QStringLiteral("select * from sp order by 名称")))
        {
            products->open();
            if (products->isEmpty())
                throw DbError(QStringLiteral("no products to label"), QString());
        }
    };
    auto labels = std::make_shared<std::unique_ptr<Labels>>();
    // The catalogue's product list as the label window prints it: sptm.fr3 with all 60 slots,
    // the current product's code as a barcode, written to PDF.
    addOperation(
        "labels_pdf_60",
        [labels](int i) {
            if (!*labels)
                *labels = std::make_unique<Labels>();
            Labels &l = **labels;
            ReportEngine engine(templates());
            if (!engine.Load(QStringLiteral("sptm.fr3")))
                throw DbError(QStringLiteral("sptm.fr3 was not read"), QString());
            DataSetCursor cursor(*l.products);
            engine.BindDataset(QStringLiteral("tmbdst"), &cursor);
            BarcodeLabels::hideUnused(engine, 60);
            const QString path = l.out.filePath(QStringLiteral("labels%1.pdf").arg(i));
            if (!engine.ExportPdf(path) || QFileInfo(path).size() == 0)
                throw DbError(QStringLiteral("the PDF was not written"), path);
        },
        {}, 20, {300, false, 0});
}

} // namespace

void registerDeliveryOperations()
{
    issueNote();
    printNote();
    printLabels();
}

} // namespace zentavo::bench
