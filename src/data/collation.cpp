#include "data/collation.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>

namespace zentavo::collation {

namespace {

// One collator per thread: ICU's collators must not be used by two threads at once.
UCollator *collator() {
    thread_local struct Holder {
        UCollator *c = nullptr;
        Holder() {
            UErrorCode status = U_ZERO_ERROR;
            c = ucol_open("zh", &status);
            if (U_FAILURE(status)) {
                status = U_ZERO_ERROR;
                c = ucol_open("", &status); // the root rules still ignore case
            }
            if (!c)
                return;
            ucol_setStrength(c, UCOL_SECONDARY);
            // Latin names before Chinese ones, as the PRC order of the platforms the users
            // come from has them (ICU's Chinese rules would put Han first).
            const int32_t order[] = {USCRIPT_LATIN, USCRIPT_HAN};
            status = U_ZERO_ERROR;
            ucol_setReorderCodes(c, order, 2, &status);
        }
        ~Holder() {
            if (c)
                ucol_close(c);
        }
    } holder;
    return holder.c;
}

int compareUtf8(void *, int na, const void *a, int nb, const void *b) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(collator(), static_cast<const char *>(a), na,
                                                static_cast<const char *>(b), nb, &status);
    if (U_FAILURE(status)) {
        // Not valid UTF-8: byte order, so that the sort still ends.
        const int n = std::min(na, nb);
        const int c = std::memcmp(a, b, size_t(n));
        return c != 0 ? c : na - nb;
    }
    return int(r);
}

} // namespace

void registerOn(sqlite3 *db) {
    sqlite3_create_collation_v2(db, "zh", SQLITE_UTF8, nullptr, compareUtf8, nullptr);
}

int compare(const QString &a, const QString &b) {
    return int(ucol_strcoll(collator(), reinterpret_cast<const UChar *>(a.utf16()), int(a.size()),
                            reinterpret_cast<const UChar *>(b.utf16()), int(b.size())));
}

namespace {

QByteArray keyOf(const UChar *s, int length) {
    uint8_t buffer[512];
    int n = ucol_getSortKey(collator(), s, length, buffer, int(sizeof buffer));
    if (n <= int(sizeof buffer))
        return QByteArray(reinterpret_cast<const char *>(buffer), std::max(0, n - 1));
    QByteArray key(n, Qt::Uninitialized);
    n = ucol_getSortKey(collator(), s, length, reinterpret_cast<uint8_t *>(key.data()), n);
    key.resize(std::max(0, n - 1)); // without the closing zero byte
    return key;
}

} // namespace

QByteArray sortKey(const QString &text) {
    return keyOf(reinterpret_cast<const UChar *>(text.utf16()), int(text.size()));
}

QByteArray sortKeyUtf8(const char *text, int bytes) {
    UChar buffer[256];
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8Lenient(buffer, 256, &length, text, bytes, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || length > 256) {
        const QString s = QString::fromUtf8(text, bytes);
        return sortKey(s);
    }
    return keyOf(buffer, length);
}

} // namespace zentavo::collation
