#pragma once
// Draws prepared pages. Coordinates are millimetres scaled by the device's resolution, and
// font sizes are points, so the same code serves screen images, PDF files and printers.

#include "bindings/report/engine/preparedreport.h"

#include <QFont>
#include <QImage>
#include <QPainter>

namespace zentavo {

class ReportPainter {
public:
    // Inner padding of a text object, mm.
    static constexpr double kPadX = 0.5;
    static constexpr double kPadY = 0.3;

    // Chinese font names of the templates map to the installed CJK fonts, and every font
    // falls back to one that carries Chinese, so no text prints as boxes.
    static QString mapFamily(const QString &family);
    static QFont font(const ReportFont &f);
    static int alignFlags(HAlign h, VAlign v, bool wordWrap);

    // Paints the page with its sheet's top-left corner at the painter's origin, turned as the
    // page's rotation says. pxPerMm follows the device's resolution; pass the device's logical
    // dpi / 25.4.
    static void paintPage(QPainter &p, const PreparedPage &page, double pxPerMm,
                          const QString &highlight = {});
    static void paintItem(QPainter &p, const PreparedItem &item, double pxPerMm);
    // The sheet as an image at dpi, white background.
    static QImage renderPage(const PreparedPage &page, double dpi, const QString &highlight = {});
    // Height in mm that the text needs inside the width (padding included), and the number
    // of lines it takes.
    static double textHeight(const ReportFont &font, const QString &text, double widthMm,
                             bool wordWrap, int *lines = nullptr);
};

} // namespace zentavo
