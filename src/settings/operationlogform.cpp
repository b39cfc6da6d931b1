/*
 * Builds the modal log viewer: a bar of five filter boxes, a read-only grid bound to the form's
 * own data set, and a count line. Every filter box is connected to search(), which reads the boxes
 * through filter(), lets OperationLog::show refill the data set and updates the count; the grid
 * shows whatever that data set holds. Export takes its rows from the grid's view.
 */
#include "settings/operationlogform.h"

#include "bindings/spreadsheetexchange.h"
#include "core/errorboundary.h"
#include "data/dataset.h"
#include "widgets/datagrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zentavo {

namespace {

// The box becomes the label's buddy, so the label's mnemonic moves focus to it; the box takes the
// text without the colon as its accessible name.
QLabel *labelFor(const QString &text, QWidget *box)
{
    auto *l = new QLabel(text + QStringLiteral("："));
    l->setBuddy(box);
    box->setAccessibleName(text);
    return l;
}

} // namespace

OperationLogForm::OperationLogForm(DataStore &store, QWidget *parent, const QDate &today)
    : QDialog(parent), m_store(store), m_rows(new DataSet(store, this))
{
    setObjectName(QStringLiteral("czrzForm"));
    setWindowTitle(QStringLiteral("操作日志"));
    resize(1100, 620);

    // The range starts 30 days before today and ends on today.
    m_from = new QDateEdit(today.addDays(-30));
    m_from->setObjectName(QStringLiteral("srq"));
    m_to = new QDateEdit(today);
    m_to->setObjectName(QStringLiteral("trq"));
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    m_user = new QComboBox;
    m_user->setObjectName(QStringLiteral("yhcb"));
    // Editable, so a user name can be typed as well as picked from the names added at
    // construction.
    m_user->setEditable(true);
    m_user->setMinimumWidth(100);
    m_action = new QComboBox;
    m_action->setObjectName(QStringLiteral("czcb"));
    // The blank first entry is the starting choice, so the first search passes an empty action
    // text.
    m_action->addItem(QString());
    m_action->addItems(oplog::actions());
    m_action->setMinimumWidth(100);
    m_text = new QLineEdit;
    m_text->setObjectName(QStringLiteral("nrbox"));
    m_text->setMinimumWidth(160);
    auto *exportButton = new QPushButton(QStringLiteral("导出&Excel"));
    exportButton->setObjectName(QStringLiteral("exportbtn"));
    exportButton->setAccessibleName(QStringLiteral("导出Excel"));
    exportButton->setAutoDefault(false);
    auto *closeButton = new QPushButton(QStringLiteral("关闭 &X"));
    closeButton->setObjectName(QStringLiteral("closebtn"));
    closeButton->setAccessibleName(QStringLiteral("关闭 X"));
    closeButton->setAutoDefault(false);

    auto *bar = new QHBoxLayout;
    bar->addWidget(labelFor(QStringLiteral("日期从"), m_from));
    bar->addWidget(m_from);
    bar->addWidget(labelFor(QStringLiteral("日期到"), m_to));
    bar->addWidget(m_to);
    bar->addWidget(labelFor(QStringLiteral("用户"), m_user));
    bar->addWidget(m_user);
    bar->addWidget(labelFor(QStringLiteral("操作"), m_action));
    bar->addWidget(m_action);
    bar->addWidget(labelFor(QStringLiteral("内容"), m_text));
    bar->addWidget(m_text, 1);
    bar->addWidget(exportButton);
    bar->addWidget(closeButton);

    m_grid = new DataGrid;
    m_grid->setObjectName(QStringLiteral("rzgrid"));
    m_grid->setAccessibleName(QStringLiteral("操作日志"));
    m_grid->setColumns({GridColumn::make("时间", "", 165), GridColumn::make("用户", "", 70),
                        GridColumn::make("工作站", "", 100), GridColumn::make("操作", "", 80),
                        GridColumn::make("表名", "", 70), GridColumn::make("关键字", "", 110),
                        GridColumn::make("内容", "", 480)});
    m_grid->setReadOnly(true);

    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("tslabel"));

    auto *v = new QVBoxLayout(this);
    v->addLayout(bar);
    v->addWidget(m_grid, 1);
    v->addWidget(m_count);

    // The user list and the first search are filled before any box is connected, so adding the
    // names starts no extra searches; an error here is caught and the form still opens.
    guarded([this] {
        m_user->addItem(QString());
        m_user->addItems(OperationLog::users(m_store));
        search();
    });
    m_grid->setDataSet(m_rows);

    // Each change reruns the query, the text box on every keystroke; errors are caught per search,
    // so a failing query leaves the window open.
    const auto research = [this] { guarded([this] { search(); }); };
    connect(m_from, &QDateEdit::dateChanged, this, research);
    connect(m_to, &QDateEdit::dateChanged, this, research);
    connect(m_user, &QComboBox::currentTextChanged, this, research);
    connect(m_action, &QComboBox::currentTextChanged, this, research);
    connect(m_text, &QLineEdit::textChanged, this, research);
    connect(exportButton, &QPushButton::clicked, this, &OperationLogForm::exportRows);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

OperationLogFilter OperationLogForm::filter() const
{
    return {m_from->date(), m_to->date(), m_user->currentText(), m_action->currentText(),
            m_text->text()};
}

void OperationLogForm::search()
{
    OperationLog::show(*m_rows, filter());
    // The count is read after the refill, so it matches the rows the grid shows.
    m_count->setText(QStringLiteral("共 %1 条记录").arg(m_rows->rowCount()));
}

void OperationLogForm::exportRows()
{
    // Exporting from the view writes the rows as the grid lists them, with no new query.
    SpreadsheetExchange::ExportGrid(m_grid->view(), QStringLiteral("操作日志"));
}

} // namespace zentavo
