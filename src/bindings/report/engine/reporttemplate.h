#pragma once
// The report template: page, bands and objects. Every position and size is in millimetres;
// an object's position is relative to the top-left corner of its band, whose left edge is the
// page's left margin.

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>

namespace zentavo {

enum class BandType {
    ReportTitle,
    PageHeader,
    GroupHeader,
    MasterData,
    GroupFooter,
    MasterFooter,
    ReportSummary,
    PageFooter,
};

enum class ObjectKind { Text, Picture, Barcode, Line, Rect };
enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };

struct ReportFont {
    QString family = QStringLiteral("宋体");
    double size = 10.5; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const ReportFont &) const = default;
};

struct ReportFrame {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double width = 0.2; // mm
    QColor color = Qt::black;
    bool any() const { return left || top || right || bottom; }
    void setAll(bool on) { left = top = right = bottom = on; }
    bool operator==(const ReportFrame &) const = default;
};

struct DisplayFormat {
    enum Kind { None, Number, Money, Date };
    Kind kind = None;
    QString pattern; // "#,##0.00", "0.000", "yyyy年MM月dd日"; empty: the kind's default
    bool operator==(const DisplayFormat &) const = default;
};

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect; // mm, relative to the band
    bool visible = true;

    // Text objects; a barcode's content is its text as well.
    QString text;
    ReportFont font;
    QColor color = Qt::black;
    QColor fill; // invalid: transparent
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool stretch = false; // grows with its text inside a stretching band
    ReportFrame frame;
    DisplayFormat format;

    // Pictures: the template's own image, or a picture column ("dataset.column").
    QImage picture;
    QString field;
    bool keepAspect = true;

    // Barcodes.
    QString symbology = QStringLiteral("code128"); // "code128", "ean13", "qr", "auto"
    bool showText = true;

    // Lines run from the rect's top-left to its bottom-right corner; rectangles use frame.
    double lineWidth = 0.2;

    bool operator==(const ReportObject &) const = default;
};

struct ReportBand {
    BandType type = BandType::MasterData;
    QString name;
    double height = 10; // mm
    QString dataset;    // master data: dataset user name, one band per row
    QString condition;  // group header: expression whose change starts a new group
    bool stretch = false;
    QList<ReportObject> objects;
    bool operator==(const ReportBand &) const = default;
};

struct ReportPageSetup {
    QString paper = QStringLiteral("A4"); // "A4", "A5", "B5", "Letter" or "Custom"
    double width = 210;                   // mm as the page reads, orientation applied
    double height = 297;
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;
    // Degrees clockwise (0, 90, 180 or 270) by which the page is turned on the sheet that goes
    // through the printer. A cheque laid out as it reads, 225 x 80 mm, but fed short edge
    // first prints on an 80 x 225 mm sheet with its content turned by 90.
    int rotation = 0;
    bool landscape() const { return width > height; }
    // The sheet as it goes through the printer: width and height swap for a quarter turn.
    QSizeF sheetSize() const;
    bool operator==(const ReportPageSetup &) const = default;
};

struct ReportTemplate {
    ReportPageSetup page;
    QList<ReportBand> bands;

    bool isEmpty() const { return bands.isEmpty(); }
    ReportObject *findObject(const QString &name);
    const ReportObject *findObject(const QString &name) const;
    ReportBand *findBand(const QString &name);
    QStringList objectNames() const;
    // A name not yet used by any band or object: prefix + the lowest free number.
    QString uniqueName(const QString &prefix) const;
    // Inserts a band where its type belongs in the printing order; returns its index.
    int insertBand(const ReportBand &band);
    bool operator==(const ReportTemplate &) const = default;
};

QString bandTypeKey(BandType type);
bool bandTypeFromKey(const QString &key, BandType *type);
QString bandTypeCaption(BandType type);
QString objectKindKey(ObjectKind kind);
bool objectKindFromKey(const QString &key, ObjectKind *kind);
// Named paper sizes in portrait, mm; an invalid size for "Custom" or an unknown name.
QSizeF paperSize(const QString &paper);
// True for the turns a page may take: 0, 90, 180, 270.
bool isPageRotation(int degrees);
// A page of width x height turned clockwise by degrees: the sheet's size, and the transform
// from the page's millimetres to the sheet's.
QSizeF rotatedSize(double width, double height, int degrees);
QTransform pageToSheet(double width, double height, int degrees);

} // namespace zentavo
