/*
 * Edits the main window's buyer list in a grid. The window works on that DataSet itself, so a
 * pending edit here is pending there too. Each command runs its data calls through guarded, which
 * turns a DbError into an error dialog and a false result. Import first writes any pending edit,
 * then reads a workbook through TradeUnits with a progress bar, and re-reads the list in every
 * case. Closing asks whether to save a pending edit and keeps the window open when the save fails.
 */
#include "invoice/tghdwform.h"

#include "bindings/spreadsheetexchange.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "settings/tradeunits.h"
#include "widgets/datagrid.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace zentavo {

Tghdwform::Tghdwform(DataSet &buyers, QWidget *parent)
    : QDialog(parent), m_buyers(buyers), m_grid(new DataGrid(this)) {
    setObjectName(QStringLiteral("ghdwform"));
    setWindowTitle(QStringLiteral("购货单位----导入Excel资料格式及资料页名称要求，请看帮助"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(15);
    setFont(f);
    resize(750, 494);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    m_grid->setObjectName(QStringLiteral("ghgrid"));
    m_grid->view()->setAccessibleName(QStringLiteral("购货单位"));
    QList<GridColumn> columns;
    for (const QString &h : TradeUnits::headings()) {
        GridColumn c;
        c.field = h;
        // The first heading's column is 200 px wide and every other column 160 px.
        c.width = columns.isEmpty() ? 200 : 160;
        columns << c;
    }
    m_grid->setColumns(columns);
    m_grid->setEditorEnterLeavesGrid(false);
    m_grid->setDataSet(&m_buyers);
    v->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch(1);
    // Each entry ties a caption and object name to a member. button() later finds these buttons by
    // object name, such as "addbtn".
    const struct {
        const char *text;
        const char *name;
        void (Tghdwform::*run)();
    } commands[] = {
        {"&A增加", "addbtn", &Tghdwform::addBuyer},
        {"&S保存", "savebtn", &Tghdwform::saveBuyers},
        {"&D删除", "delbtn", &Tghdwform::deleteBuyer},
        {"&I导入购货单位", "importbtn", &Tghdwform::importBuyers},
    };
    for (const auto &c : commands) {
        auto *b = new QPushButton(QString::fromUtf8(c.text), this);
        b->setObjectName(QString::fromLatin1(c.name));
        // The accessible name is the caption without its '&' shortcut marker.
        b->setAccessibleName(b->text().remove(QLatin1Char('&')));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, c.run);
    }
    auto *close = new QPushButton(QStringLiteral("&X关闭"), this);
    close->setObjectName(QStringLiteral("closebtn"));
    close->setAccessibleName(QStringLiteral("X关闭"));
    close->setAutoDefault(false);
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    v->addLayout(buttons);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_progress = new QProgressBar(status);
    m_progress->setObjectName(QStringLiteral("pb"));
    m_progress->setValue(0);
    m_progress->hide();
    status->addWidget(m_progress, 1);
    v->addWidget(status);
}

QPushButton *Tghdwform::button(const QString &objectName) const {
    return findChild<QPushButton *>(objectName);
}

// Only DbError is caught; any other exception passes on to the caller.
bool Tghdwform::guarded(const std::function<void()> &f) {
    try {
        f();
        return true;
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
        return false;
    }
}

void Tghdwform::showEvent(QShowEvent *event) {
    // The list is opened before the base show. If opening fails, the error is shown and the window
    // still appears.
    guarded([this] {
        if (!m_buyers.isOpen())
            m_buyers.open();
    });
    QDialog::showEvent(event);
}

void Tghdwform::addBuyer() {
    // The list is opened here as well, so Add works even after a failed open on show. Only on
    // success does focus go to the first column of the new row.
    if (guarded([this] {
            if (!m_buyers.isOpen())
                m_buyers.open();
            m_buyers.append();
        })) {
        m_grid->setCurrentField(TradeUnits::headings().first());
        m_grid->setFocus();
    }
}

void Tghdwform::saveBuyers() {
    m_grid->setFocus(); // an open cell editor hands over its text
    guarded([this] { m_buyers.post(); });
}

void Tghdwform::deleteBuyer() {
    // With no current row there is nothing to delete, so no question is asked.
    if (m_buyers.currentRow() < 0)
        return;
    if (Dialogs::instance().ask(QStringLiteral("您是否真的要删除这笔记录吗?")))
        guarded([this] { m_buyers.remove(); });
}

void Tghdwform::reopenList() {
    guarded([this] { m_buyers.reopen(); });
}

void Tghdwform::importBuyers() {
    // Re-reading the list afterwards would drop an edit not yet written: write it first.
    if (!guarded([this] { m_buyers.post(); }))
        return;
    const QString path =
        Dialogs::instance().openFile(QStringLiteral("导入购货单位"), QString(), QString());
    // A cancelled file choice still re-reads the list; the pending edit was already written above.
    if (path.isEmpty()) {
        reopenList();
        return;
    }
    TradeUnits::Result result;
    try {
        result = TradeUnits::importFile(
            m_buyers.store(), TradeUnits::Kind::Buyers, path,
            [this](int rows) {
                // The maximum is at least 1 because a QProgressBar whose minimum and maximum are
                // both 0 shows a busy indicator. An empty sheet gives a 0/1 bar instead.
                m_progress->setMaximum(std::max(rows, 1));
                m_progress->setValue(0);
                m_progress->show();
            },
            [this](int done) { m_progress->setValue(done); });
    } catch (const DbError &) {
        // A DbError during import is reported with the same invalid-file message as any other
        // failed import.
        result.ok = false;
    }
    if (result.ok) {
        m_progress->hide();
        m_progress->setValue(0);
        Dialogs::instance().message(QStringLiteral("操作提示"), QStringLiteral("导入操作成功！"),
                                    DlgIcon::Information, DlgButtons::Ok);
    } else {
        Dialogs::instance().message(QStringLiteral("错误提示"),
                                    SpreadsheetExchange::kInvalidFileText, DlgIcon::Error,
                                    DlgButtons::Ok);
    }
    // The list is re-read after success and after failure alike, so the grid shows what the store
    // now holds.
    reopenList();
}

void Tghdwform::done(int result) {
    // No leaves the edit pending on the main window's buyer list.
    if (m_buyers.isEditing() &&
        Dialogs::instance().ask(QStringLiteral("您修改了这笔记录,要保存吗?"),
                                QStringLiteral("信息")) &&
        !guarded([this] { m_buyers.post(); }))
        return;
    QDialog::done(result);
}

} // namespace zentavo
