/*
 * Cuts text to a GBK byte budget by walking it one code point at a time and asking an ICU
 * converter how many bytes each one takes.
 */
#include "core/gbktext.h"

#include <unicode/ucnv.h>

namespace zentavo {

namespace {
// Bytes one code point takes in GBK; a character GBK lacks is written as one "?" byte.
int gbkBytes(UConverter *cnv, const QString &cp)
{
    char buf[16];
    UErrorCode err = U_ZERO_ERROR;
    const int n = ucnv_fromUChars(cnv, buf, sizeof buf, reinterpret_cast<const UChar *>(cp.utf16()),
                                  int(cp.size()), &err);
    return U_SUCCESS(err) && n > 0 ? n : 1;
}
} // namespace

QString cutToGbkBytes(const QString &text, int maxBytes)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open("GBK", &err);
    // Without a GBK converter, every character is counted as two bytes.
    if (U_FAILURE(err))
        return text.left(maxBytes / 2);
    int used = 0;
    int i = 0;
    while (i < text.size()) {
        // A surrogate pair is measured and kept as one code point, so the cut never splits it.
        const int len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString cp = text.mid(i, len);
        // ASCII takes one byte in GBK, so the converter is skipped for it. For example, with
        // maxBytes 5, "ab中文" keeps "ab中" (1+1+2 bytes), because 文 would bring the total to 6.
        int n = cp.at(0).unicode() < 0x80 ? 1 : gbkBytes(cnv, cp);
        if (used + n > maxBytes)
            break;
        used += n;
        i += len;
    }
    ucnv_close(cnv);
    return text.left(i);
}

} // namespace zentavo
