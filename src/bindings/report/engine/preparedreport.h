#pragma once
// The prepared report: pages of positioned items in millimetres. Preview, printer and every
// exporter read these pages; none of them runs the layout again.

#include "bindings/report/engine/reporttemplate.h"

#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

namespace zentavo {

struct PreparedItem {
    enum Kind { Text, Picture, Barcode, Line, Rect };
    Kind kind = Text;
    QString name; // the template object it came from
    QRectF rect;  // mm on the page
    QString text; // printed text; a barcode's content
    ReportFont font;
    QColor color = Qt::black;
    QColor fill;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    ReportFrame frame;
    QImage image; // picture, or the encoded barcode symbol
    bool keepAspect = true;
    QString symbology;
    QString error; // a barcode the symbology refused
    double lineWidth = 0.2;
    QLineF line; // mm on the page
    bool operator==(const PreparedItem &) const = default;
};

// An item with the object's name, place and look; what it shows is the caller's to fill in.
inline PreparedItem itemLike(const ReportObject &o, const QRectF &rect) {
    PreparedItem it;
    it.name = o.name;
    it.rect = rect;
    it.font = o.font;
    it.color = o.color;
    it.fill = o.fill;
    it.hAlign = o.hAlign;
    it.vAlign = o.vAlign;
    it.wordWrap = o.wordWrap;
    it.frame = o.frame;
    return it;
}

// Items are placed on the page as it reads (width x height); a page turned for the printer's
// feed (rotation 90, 180 or 270 degrees clockwise) is painted onto a sheet of sheetSize().
struct PreparedPage {
    double width = 210;
    double height = 297;
    int rotation = 0;
    QList<PreparedItem> items;
    bool operator==(const PreparedPage &) const = default;
    QStringList texts() const;
    QSizeF sheetSize() const { return rotatedSize(width, height, rotation); }
    // From millimetres on the page to millimetres on the sheet.
    QTransform toSheet() const { return pageToSheet(width, height, rotation); }
};

struct PreparedReport {
    QList<PreparedPage> pages;
    bool operator==(const PreparedReport &) const = default;

    int pageCount() const { return int(pages.size()); }
    // Pages (0-based) whose text items contain the text.
    QList<int> pagesWithText(const QString &text) const;
    // The first item with that object name on a page, or nullptr.
    const PreparedItem *item(int page, const QString &name) const;
    QList<const PreparedItem *> items(int page, const QString &name) const;

    // A versioned binary file; false and a message on failure.
    bool save(const QString &path, QString *error = nullptr) const;
    bool load(const QString &path, QString *error = nullptr);
};

} // namespace zentavo
