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
    // symbology: "code128", "ean13", "qr", or "auto": EAN-13 for a valid 13-digit EAN
    // (check digit included), Code 128 for anything else.
    static BarcodeSymbol encode(const QString &symbology, const QString &data, bool showText);
    // Thirteen digits whose last is the EAN check digit of the first twelve.
    static bool isEan13(const QString &data);
};

} // namespace zentavo
