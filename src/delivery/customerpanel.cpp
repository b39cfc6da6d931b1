/*
 * Shows the customer hierarchy as a tree beside four buttons that add a sibling or a child, rename
 * the current customer, or delete it. CustomerTree holds the logic and the stored rows. Each tree
 * item keeps its customer's psid under kPsidRole. Every change is made in the store first, inside
 * guarded, and the tree is changed only when that succeeds. Drags stay within the tree: the view
 * checks them and reports a drop through moveRequested, and moveItem makes the move. The panel
 * signals customerSelected with true for a click or a drop and false when the current item merely
 * changes.
 */
#include "delivery/customerpanel.h"

#include "core/dialogs.h"
#include "core/errorboundary.h"
#include "data/datastore.h"
#include "delivery/customertree.h"
#include "widgets/plaintextdelegate.h"
#include "widgets/windowfont.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentavo {

namespace {
const int kPsidRole = Qt::UserRole + 1;
}

// Refuses a drop when either item is missing or the target is the dragged item or lies beneath it.
// For example, dragging A onto A's grandchild walks up from the grandchild, meets A and returns
// false, because the move would cut A's branch off the tree.
bool CustomerTreeWidget::canDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target)
{
    if (!dragged || !target)
        return false;
    for (const QTreeWidgetItem *p = target; p; p = p->parent())
        if (p == dragged)
            return false;
    return true;
}

void CustomerTreeWidget::dragEnterEvent(QDragEnterEvent *e)
{
    // Only drags that begin in this same tree are accepted.
    if (e->source() != this) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
}

void CustomerTreeWidget::dragMoveEvent(QDragMoveEvent *e)
{
    // With single selection the dragged row is the current item, so that is what gets checked.
    QTreeWidgetItem *target = itemAt(e->position().toPoint());
    if (e->source() == this && canDrop(currentItem(), target))
        e->acceptProposedAction();
    else
        e->ignore();
}

void CustomerTreeWidget::dropEvent(QDropEvent *e)
{
    QTreeWidgetItem *target = itemAt(e->position().toPoint());
    QTreeWidgetItem *dragged = currentItem();
    // The move itself is done by the panel; the view must not move items on its own.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    if (e->source() == this && canDrop(dragged, target))
        emit moveRequested(dragged, target);
}

CustomerPanel::CustomerPanel(DataStore &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_logic(std::make_unique<CustomerTree>(store))
{
    setObjectName(QStringLiteral("khpan"));
    setAccessibleName(QStringLiteral("客户"));
    // The panel is 225 pixels wide whatever its contents.
    setFixedWidth(225);

    m_tree = new CustomerTreeWidget;
    m_tree->setObjectName(QStringLiteral("trv"));
    m_tree->setAccessibleName(QStringLiteral("客户"));
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(19);
    m_tree->setFrameShape(QFrame::StyledPanel);
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->setDropIndicatorShown(true);
    // Drags move rows within this tree only; dropEvent still stops the view from moving them
    // itself.
    m_tree->setDragDropMode(QAbstractItemView::InternalMove);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one name in one face: the tree takes its rows' height from the first
    // instead of laying out each name it scrolls past to measure it.
    m_tree->setUniformRowHeights(true);
    windowfont::apply(m_tree, windowfont::Face::SongTi);
    m_tree->setItemDelegate(new PlainTextDelegate(m_tree));
    // Keep the selection visible when the tree loses focus: the inactive colours are the
    // active ones (a palette, not a style sheet, which would paint every row and scroll bar
    // through the slower style-sheet style).
    QPalette colours = m_tree->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setBrush(QPalette::Inactive, role, colours.brush(QPalette::Active, role));
    m_tree->setPalette(colours);

    auto button = [this](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // The accessible name drops the mnemonic marker: "&F同级客户" becomes "F同级客户".
        b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
        return b;
    };
    QPushButton *sib = button(QStringLiteral("&F同级客户"), "tjkh");
    QPushButton *child = button(QStringLiteral("&N下级客户"), "xjkh");
    QPushButton *ren = button(QStringLiteral("&C客户改名"), "khgm");
    QPushButton *del = button(QStringLiteral("&L删除客户"), "sckh");
    auto *grid = new QGridLayout;
    grid->addWidget(sib, 0, 0);
    grid->addWidget(child, 0, 1);
    grid->addWidget(ren, 1, 0);
    grid->addWidget(del, 1, 1);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_tree, 1);
    v->addLayout(grid);

    connect(sib, &QPushButton::clicked, this, &CustomerPanel::addSibling);
    connect(child, &QPushButton::clicked, this, &CustomerPanel::addChild);
    connect(ren, &QPushButton::clicked, this, &CustomerPanel::renameCurrent);
    connect(del, &QPushButton::clicked, this, &CustomerPanel::deleteCurrent);
    // A null current item (for example while the tree is cleared) signals nothing. A click on
    // another row can send both signals, first with false, then with true.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cur) {
        if (cur)
            emit customerSelected(psidOf(cur), false);
    });
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { emit customerSelected(psidOf(item), true); });
    connect(m_tree, &CustomerTreeWidget::moveRequested, this, &CustomerPanel::moveItem);
}

CustomerPanel::~CustomerPanel() = default;

QPushButton *CustomerPanel::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

qint64 CustomerPanel::psidOf(const QTreeWidgetItem *item)
{
    // A missing item gives 0, which addCustomer passes on as the parent id of a top-level
    // customer.
    return item ? item->data(0, kPsidRole).toLongLong() : 0;
}

qint64 CustomerPanel::currentPsid() const { return psidOf(m_tree->currentItem()); }

QTreeWidgetItem *CustomerPanel::makeItem(qint64 psid, const QString &name)
{
    auto *item = new QTreeWidgetItem(QStringList{name});
    item->setData(0, kPsidRole, psid);
    return item;
}

// Rebuilds the whole tree from the store with painting turned off. It then makes the first deepest
// customer current and expands its ancestors so the row can be seen.
void CustomerPanel::build()
{
    const std::vector<CustomerNode> roots = m_logic->build();
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    // The lambda is held in a std::function because it calls itself for each node's children.
    std::function<void(QTreeWidgetItem *, const std::vector<CustomerNode> &)> add =
        [&](QTreeWidgetItem *parent, const std::vector<CustomerNode> &nodes) {
            for (const CustomerNode &n : nodes) {
                QTreeWidgetItem *item = makeItem(n.row.psid, n.row.name);
                if (parent)
                    parent->addChild(item);
                else
                    m_tree->addTopLevelItem(item);
                add(item, n.children);
            }
        };
    add(nullptr, roots);
    m_tree->setUpdatesEnabled(true);
    m_tree->setFocus();
    if (const auto first = CustomerTree::firstDeepest(roots)) {
        // If no item has that psid, setCurrentItem receives null and nothing is selected.
        QTreeWidgetItem *item = findItem(*first);
        for (QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent())
            p->setExpanded(true);
        m_tree->setCurrentItem(item);
    }
}

QTreeWidgetItem *CustomerPanel::findItem(qint64 psid) const
{
    // A linear walk over every item, depth first.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (psidOf(*it) == psid)
            return *it;
    return nullptr;
}

void CustomerPanel::addSibling() { addCustomer(false); }
void CustomerPanel::addChild() { addCustomer(true); }

void CustomerPanel::addCustomer(bool child)
{
    const auto answer = child
        ? Dialogs::instance().input(QStringLiteral("新增下级客户"), QStringLiteral("请输入下级客户名称："), QString())
        : Dialogs::instance().input(QStringLiteral("新增同级客户"), QStringLiteral("请输入同级客户名称："), QString());
    // A cancelled dialog gives an empty name, as does a name that cleanName reduces to nothing;
    // either ends the method.
    const QString name = CustomerTree::cleanName(answer.value_or(QString()));
    if (name.isEmpty())
        return;
    QTreeWidgetItem *sel = m_tree->currentItem();
    // A sibling goes under the selection's parent; with no selection, or with a top-level
    // selection, it becomes a top-level customer.
    QTreeWidgetItem *parentItem = child ? sel : (sel ? sel->parent() : nullptr);
    const qint64 parentId = psidOf(parentItem);
    qint64 psid = 0;
    if (!guarded([&] { psid = m_logic->add(parentId, name); }))
        return; // no node without a stored customer
    QTreeWidgetItem *item = makeItem(psid, name);
    if (parentItem) {
        parentItem->addChild(item);
        parentItem->setExpanded(true);
    } else {
        m_tree->addTopLevelItem(item);
    }
    m_tree->setCurrentItem(item);
}

void CustomerPanel::renameCurrent()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    const auto answer = Dialogs::instance().input(QStringLiteral("修改客户名称"),
                                                  QStringLiteral("请输入新的客户名称： "), QString());
    const QString name = CustomerTree::cleanName(answer.value_or(QString()));
    if (name.isEmpty())
        return;
    if (!guarded([&] { m_logic->rename(psidOf(item), name); }))
        return;
    // Listeners are told after the store was renamed and before the row shows the new text.
    emit customerChanged(psidOf(item));
    item->setText(0, name);
}

void CustomerPanel::deleteCurrent()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    if (Dialogs::instance().message(QStringLiteral("提示"), QStringLiteral("是否删除客户及下级客户？"),
                                    DlgIcon::Question, DlgButtons::YesNo) != DlgResult::Yes)
        return;
    const qint64 psid = psidOf(item);
    bool removed = false;
    // checkDelete refuses a customer that has sub-customers or product lines; only the Allowed
    // case reaches remove().
    guarded([&] {
        switch (m_logic->checkDelete(psid)) {
        case CustomerTree::DeleteCheck::HasSubCustomers:
            Dialogs::instance().warn(QStringLiteral("该客户下有下级客户,不能删除该客户"), QStringLiteral("提示信息"));
            return;
        case CustomerTree::DeleteCheck::HasListLines:
            Dialogs::instance().warn(QStringLiteral("该客户下有产品资料,不能删除该客户"), QStringLiteral("提示信息"));
            return;
        case CustomerTree::DeleteCheck::Allowed: break;
        }
        m_logic->remove(psid);
        removed = true;
    });
    if (!removed)
        return;
    // Deleting the QTreeWidgetItem also takes it out of the tree.
    delete item;
}

void CustomerPanel::moveItem(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    // The pair is checked again because this slot can be called directly as well as through a
    // drop.
    if (!CustomerTreeWidget::canDrop(dragged, target))
        return;
    bool moved = false;
    // The store is told the target by its displayed name, not by its psid; a move counts as done
    // only when move() returns a value.
    guarded([&] { moved = m_logic->move(psidOf(dragged), target->text(0)).has_value(); });
    if (!moved)
        return;
    m_tree->setUpdatesEnabled(false);
    QTreeWidgetItem *oldParent = dragged->parent();
    // A top-level item has no parent and must be taken from the tree's top-level list instead.
    if (oldParent)
        oldParent->removeChild(dragged);
    else
        m_tree->takeTopLevelItem(m_tree->indexOfTopLevelItem(dragged));
    // The moved branch becomes the target's first child, and the target becomes current, as if it
    // had been clicked.
    target->insertChild(0, dragged);
    target->setExpanded(true);
    m_tree->setUpdatesEnabled(true);
    m_tree->setCurrentItem(target);
    emit customerSelected(psidOf(target), true);
}

} // namespace zentavo
