#include "widgets/plaintextdelegate.h"

#include "widgets/celltext.h"

#include <QApplication>
#include <QPainter>

namespace zentavo {

namespace {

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
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = celltext::colourGroup(option.state);
    // What lies under the text, filled here so that the text knows it.
    const QBrush under = option.palette.brush(
        group, selected ? QPalette::Highlight
                        : option.features & QStyleOptionViewItem::Alternate ? QPalette::AlternateBase
                                                                            : QPalette::Base);
    painter->fillRect(option.rect, under);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        // The margins the style gives an item's text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QPen pen = painter->pen();
        painter->setPen(option.palette.color(
            group, selected ? QPalette::HighlightedText : QPalette::Text));
        celltext::draw(painter, option.rect.adjusted(margin, 0, -margin, 0),
                       int(Qt::AlignLeft | Qt::AlignVCenter), text, option.font,
                       under.style() == Qt::SolidPattern ? under.color() : QColor());
        painter->setPen(pen);
    }
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor =
            option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

} // namespace zentavo
