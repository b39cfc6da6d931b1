#pragma once
// A delegate for lists and trees of plain one-line texts (the customer tree): draws each row's
// selection and text through the shared cell-text cache, so that scrolling a long tree does not
// lay every visible name out again. Items with an icon, a check box or colours of their own
// are drawn by the standard delegate.

#include <QStyledItemDelegate>

namespace zentavo {

class PlainTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

} // namespace zentavo
