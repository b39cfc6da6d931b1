/*
 * Draws text-only items through celltext::drawItem, left-aligned and centred vertically; items
 * with any other look go to QStyledItemDelegate.
 */
#include "widgets/plaintextdelegate.h"

#include "widgets/celltext.h"

namespace zentavo {

namespace {

// Any of these roles set on an item means a look the fast path does not draw, such as its own
// alignment, colours or font.
bool plain(const QModelIndex &index)
{
    for (int role : {Qt::DecorationRole, Qt::CheckStateRole, Qt::ForegroundRole,
                     Qt::BackgroundRole, Qt::FontRole, Qt::TextAlignmentRole})
        if (index.data(role).isValid())
            return false;
    return true;
}

} // namespace

void PlainTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    if (!plain(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    celltext::drawItem(painter, option, option.rect, index.data(Qt::DisplayRole).toString(),
                       int(Qt::AlignLeft | Qt::AlignVCenter));
}

} // namespace zentavo
