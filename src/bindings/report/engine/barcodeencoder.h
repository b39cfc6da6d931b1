#pragma once
// Barcode symbols through libzint. Input is UTF-8 in Unicode mode, so a symbology that cannot
// carry a character (Code 128 and Chinese) refuses the content instead of encoding raw bytes.

#include <QImage>
#include <QString>

namespace zentavo {

struct BarcodeSymbol {
    QImage image;  // null when refused or empty
    QString error; // the refusal, for the printed placeholder and the designer
};

class BarcodeEncoder {
public:
    // symbology: "code128", "ean13" or "qr".
    static BarcodeSymbol encode(const QString &symbology, const QString &data, bool showText);
};

} // namespace zentavo
