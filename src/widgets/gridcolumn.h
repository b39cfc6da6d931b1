#pragma once
// How one column of a data grid shows and edits a field of its data set.

#include <QColor>
#include <QString>
#include <QStringList>

namespace zentavo {

struct GridColumn {
    enum class Editor {
        Plain,    // a text box
        PickList, // an editable drop-down of pickList, its button always shown
        Ellipsis, // a text box with a "..." button always shown; the grid reports a press
        CheckBox  // 0/1 shown as a check box
    };
    enum class Footer {
        None,
        Text, // footerText as given
        Sum   // the sum of the column over every row of the data set
    };

    QString field;
    // Shown title; "|" or "\n" break it into two lines. Empty shows the field name.
    QString title;
    int width = 80;
    // 0 picks the usual one: numbers to the right, everything else to the left.
    Qt::Alignment alignment = {};
    QColor background; // invalid: the grid's normal colour
    bool readOnly = false;
    bool visible = true;
    // "0.00" shows numbers with two decimals (as many as follow the point); empty shows the
    // stored value as it is.
    QString format;
    // Typed text must be a number; a column of a numeric kind in the schema is numeric anyway.
    bool numeric = false;
    Editor editor = Editor::Plain;
    QStringList pickList;
    bool sortable = false;
    Footer footer = Footer::None;
    QString footerText;
    QColor footerColor; // invalid: the grid's text colour
    Qt::Alignment footerAlignment = {}; // 0: as the column

    // The one way columns are defined: field, title (empty shows the field name) and width,
    // then whatever else differs, chained: GridColumn::make("日期", "", 115).sorted().
    static GridColumn make(const char *field, const char *title, int width)
    {
        GridColumn c;
        c.field = QString::fromUtf8(field);
        c.title = QString::fromUtf8(title);
        c.width = width;
        return c;
    }
    GridColumn sorted(bool on = true) const
    {
        GridColumn c = *this;
        c.sortable = on;
        return c;
    }
    GridColumn shown(bool on) const
    {
        GridColumn c = *this;
        c.visible = on;
        return c;
    }
    GridColumn summed() const
    {
        GridColumn c = *this;
        c.footer = Footer::Sum;
        return c;
    }

    QString shownTitle() const
    {
        QString t = title.isEmpty() ? field : title;
        t.replace(QLatin1Char('|'), QLatin1Char('\n'));
        return t;
    }
};

} // namespace zentavo
