/*
 * Picks a zint symbology from a symbology name and renders the data into a QImage, or returns an
 * error message instead. isEan13 decides whether auto mode may pick EAN-13: it weights the first
 * twelve digits alternately 1 and 3 and compares the resulting check digit with the thirteenth.
 */
#include "bindings/report/engine/barcodeencoder.h"

#include <zint.h>

namespace zentavo {

bool BarcodeEncoder::isEan13(const QString &data) {
    if (data.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        if (data[i] < u'0' || data[i] > u'9')
            return false;
        if (i < 12)
            sum += (data[i].unicode() - u'0') * (i % 2 ? 3 : 1);
    }
    // Example: a weighted sum of 89 gives (10 - 9) % 10 = 1, and a sum of 90 gives 0 because of
    // the outer modulo.
    return (10 - sum % 10) % 10 == data[12].unicode() - u'0';
}

BarcodeSymbol BarcodeEncoder::encode(const QString &symbology, const QString &data, bool showText) {
    BarcodeSymbol out;
    // Empty data yields a symbol with neither an image nor an error.
    if (data.isEmpty())
        return out;
    int type = BARCODE_CODE128;
    if (symbology == QLatin1String("auto"))
        type = isEan13(data) ? BARCODE_EANX : BARCODE_CODE128;
    else if (symbology == QLatin1String("ean13"))
        type = BARCODE_EANX;
    else if (symbology == QLatin1String("qr"))
        type = BARCODE_QRCODE;
    else if (symbology != QLatin1String("code128")) {
        out.error = QStringLiteral("不支持的条码类型：") + symbology;
        return out;
    }
    zint_symbol *symbol = ZBarcode_Create();
    if (!symbol) {
        out.error = QStringLiteral("条码库无法使用");
        return out;
    }
    symbol->symbology = type;
    symbol->input_mode = UNICODE_MODE;
    // Human-readable text is never requested for QR codes, and the bitmap scale is fixed at 2.
    symbol->show_hrt = showText && type != BARCODE_QRCODE ? 1 : 0;
    symbol->scale = 2;
    const QByteArray utf8 = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer(
        symbol, reinterpret_cast<const unsigned char *>(utf8.constData()), int(utf8.size()), 0);
    // Return codes at or above ZINT_ERROR are failures, while warnings below it still produce a
    // bitmap. The bitmap holds three bytes per pixel, red, green and blue, row by row, and is
    // copied here into RGB32 scan lines.
    if (rc >= ZINT_ERROR || !symbol->bitmap) {
        out.error = QStringLiteral("条码内容无效：") + QString::fromUtf8(symbol->errtxt);
    } else {
        const int w = symbol->bitmap_width;
        const int h = symbol->bitmap_height;
        QImage img(w, h, QImage::Format_RGB32);
        const unsigned char *px = symbol->bitmap;
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < w; ++x, px += 3)
                line[x] = qRgb(px[0], px[1], px[2]);
        }
        out.image = img;
    }
    // The symbol is deleted on both the error path and the image path.
    ZBarcode_Delete(symbol);
    return out;
}

} // namespace zentavo
