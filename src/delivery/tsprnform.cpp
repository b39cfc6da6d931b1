#include "delivery/tsprnform.h"

#include "core/errorboundary.h"
#include "bindings/report/modalrunner.h"
#include "bindings/report/reportengine.h"
#include "core/dialogs.h"
#include "data/datastore.h"
#include "widgets/windowfont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentavo {

namespace {
constexpr int kIdRole = Qt::UserRole + 1;
}

TSprnForm::TSprnForm(DataStore &store, QWidget *parent)
    : QDialog(parent), m_store(store), m_register(store)
{
    setObjectName(QStringLiteral("TSprnForm"));
    setWindowTitle(QStringLiteral("选择送货单打印格式"));
    setModal(true);
    windowfont::apply(this);

    m_format = new QLineEdit;
    m_format->setObjectName(QStringLiteral("bbmcedit"));
    m_format->setAccessibleName(QStringLiteral("打印格式"));
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("bbmclist"));
    m_list->setAccessibleName(QStringLiteral("报表格式列表"));
    auto *nameLabel = new QLabel(QStringLiteral("报表名称："));
    m_newName = new QLineEdit;
    m_newName->setObjectName(QStringLiteral("newname"));
    m_newName->setAccessibleName(QStringLiteral("报表名称："));
    nameLabel->setBuddy(m_newName);

    auto button = [](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(QString(caption).remove(QLatin1Char('&')).trimmed());
        b->setAutoDefault(false);
        return b;
    };
    m_add = button(QStringLiteral("加入 &T"), "addbtn");
    m_delete = button(QStringLiteral("删除 &D"), "delbtn");
    m_print = button(QStringLiteral("打印 &P"), "prnbtn");
    m_design = button(QStringLiteral("报表设置&S"), "setbtn");
    m_close = button(QStringLiteral("关闭 &X"), "closebtn");

    auto *offer = new QLabel(QStringLiteral(
        "需要其它样式的送货单？可在“报表设置”中修改，或联系我们为您定制专用格式。"));
    offer->setObjectName(QStringLiteral("offer"));
    offer->setWordWrap(true);
    offer->setStyleSheet(QStringLiteral("color: red;"));

    auto *v = new QVBoxLayout(this);
    v->addWidget(m_format);
    v->addWidget(m_list, 1);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_newName, 1);
    v->addLayout(nameRow);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_add, m_delete, m_print, m_design, m_close})
        buttons->addWidget(b);
    v->addLayout(buttons);
    v->addWidget(offer);
    resize(460, 380);

    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item)
            m_format->setText(item->text());
    });
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { m_format->setText(item->text()); });
    connect(m_add, &QPushButton::clicked, this, &TSprnForm::addFormat);
    connect(m_delete, &QPushButton::clicked, this, &TSprnForm::deleteFormat);
    connect(m_print, &QPushButton::clicked, this, &TSprnForm::printFormat);
    connect(m_design, &QPushButton::clicked, this, &TSprnForm::designFormat);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TSprnForm::setNote(Mode mode, const NoteTexts &texts)
{
    m_mode = mode;
    m_note = texts;
}

void TSprnForm::bindDataset(const QString &userName, ReportCursor *cursor)
{
    if (cursor)
        m_datasets.insert(userName, cursor);
    else
        m_datasets.remove(userName);
}

int TSprnForm::showModal()
{
    guarded([&] {
        reload();
        // Without a default the box keeps the name used last time.
        const QString preset = CompanyTexts::read(m_store).defaultFormat;
        if (!preset.isEmpty())
            m_format->setText(preset);
    });
    return ModalRunner::run(*this);
}

qint64 TSprnForm::currentId() const
{
    const QListWidgetItem *item = m_list->currentItem();
    return item ? item->data(kIdRole).toLongLong() : 0;
}

void TSprnForm::reload()
{
    // Filling the list must not overwrite the chosen name.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const FormatRegister::Entry &e : m_register.entries()) {
        auto *item = new QListWidgetItem(e.name, m_list);
        item->setData(kIdRole, e.id);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

void TSprnForm::addFormat()
{
    if (!guarded([&] {
        m_register.add(m_newName->text());
        reload();
    }))
        return;
    m_newName->clear();
}

void TSprnForm::deleteFormat()
{
    if (m_list->currentItem() == nullptr)
        return;
    if (!Dialogs::instance().ask(QStringLiteral("您确定要删除这个报表格式吗?")))
        return;
    guarded([&] {
        m_register.remove(currentId());
        reload();
    });
}

void TSprnForm::printFormat()
{
    run(false);
}

void TSprnForm::designFormat()
{
    run(true);
}

void TSprnForm::run(bool design)
{
    CompanyTexts company;
    if (!guarded([&] {
        company = CompanyTexts::read(m_store);
    }))
        return;
    if (m_format->text().isEmpty()) {
        Dialogs::instance().warn(QStringLiteral("请先选择打印报表格式"));
        return;
    }
    ReportEngine engine(m_store.folder());
    engine.Load(FormatRegister::templateFile(m_format->text().trimmed()));
    noteprint::fillTemplate(engine, company, m_note, design);
    for (auto it = m_datasets.cbegin(); it != m_datasets.cend(); ++it)
        engine.BindDataset(it.key(), it.value());
    if (design)
        engine.Design(this);
    else
        engine.Preview(this);
}

} // namespace zentavo
