/*
 * Turns an invoice's line rows into the 67 box texts. linesOf reads each row of a line data set
 * into a BufferLine and orders the lines by id. fill then lays the first eight lines into boxes of
 * eight and writes totals over every line into the last three boxes. The value formatters decide
 * how each column is shown: Print gives money two decimals, and Settings uses general decimal text
 * throughout.
 */
#include "invoice/printbuffer.h"

#include "core/pricetax.h"
#include "data/dataset.h"

#include <algorithm>

namespace zentavo {

namespace {

bool isNull(const QVariant &v) {
    return !v.isValid() || v.isNull();
}

double numberOf(const QVariant &v) {
    return isNull(v) ? 0.0 : v.toDouble();
}

// A small negative amount such as -0.001 rounds to "-0.00"; dropping the sign prints it as "0.00".
QString twoDecimals(double d) {
    QString s = QString::number(d, 'f', 2);
    if (s == QLatin1String("-0.00"))
        s.remove(0, 1);
    return s;
}

} // namespace

QString PrintBuffer::boxName(int box) {
    return QStringLiteral("Edit%1").arg(box);
}

QString PrintBuffer::plain(const QVariant &v) {
    return isNull(v) ? QString() : v.toString();
}

QString PrintBuffer::decimal(const QVariant &v) {
    return isNull(v) ? QString() : GeneralDecimalText(v.toDouble());
}

QString PrintBuffer::money(const QVariant &v) {
    return isNull(v) ? QString() : twoDecimals(v.toDouble());
}

QString PrintBuffer::rate(const QVariant &v) {
    return isNull(v) ? QString() : GeneralDecimalText(v.toDouble()) + QLatin1Char('%');
}

QList<BufferLine> PrintBuffer::linesOf(const DataSet &lines) {
    struct Keyed {
        QVariant id;
        BufferLine line;
    };
    QList<Keyed> rows;
    for (int r = 0; r < lines.rowCount(); ++r) {
        // Every column goes through at, so a null value becomes an invalid QVariant, as BufferLine
        // expects.
        const auto at = [&](const char *column) {
            const QVariant v = lines.valueAt(r, QString::fromUtf8(column));
            return isNull(v) ? QVariant() : v;
        };
        rows << Keyed{at("id"),
                      {at("货物应税名称"), at("规格型号"), at("单位"), at("数量"), at("单价"),
                       at("金额"), at("税率"), at("税额")}};
    }
    // Lines keep the order they were entered in; one not yet written (no id) comes last.
    std::stable_sort(rows.begin(), rows.end(), [](const Keyed &a, const Keyed &b) {
        // Two lines without an id compare equal, and stable_sort keeps them in the order they were
        // read.
        if (isNull(a.id) || isNull(b.id))
            return !isNull(a.id) && isNull(b.id);
        return a.id.toLongLong() < b.id.toLongLong();
    });
    QList<BufferLine> out;
    for (const Keyed &k : rows)
        out << k.line;
    return out;
}

QStringList PrintBuffer::fill(const QList<BufferLine> &lines, Format format,
                              const QStringList &previous) {
    QStringList texts;
    // Settings starts from previous and pads missing entries with empty texts; Print starts from
    // 67 empty texts.
    for (int i = 0; i < kBoxes; ++i)
        texts << (format == Format::Settings ? previous.value(i) : QString());
    const bool print = format == Format::Print;
    double qty = 0, amount = 0, tax = 0;
    for (int k = 0; k < lines.size(); ++k) {
        const BufferLine &l = lines[k];
        qty += numberOf(l.qty);
        amount += numberOf(l.amount);
        tax += numberOf(l.tax);
        // Lines past the eighth add to the totals but get no boxes. The third line (k = 2) fills
        // indices 16..23, which are boxes 17..24.
        if (k >= kLines)
            continue;
        const QString line[kPerLine] = {
            plain(l.name),    plain(l.model),
            plain(l.unit),    decimal(l.qty),
            decimal(l.price), print ? money(l.amount) : decimal(l.amount),
            rate(l.rate),     print ? money(l.tax) : decimal(l.tax),
        };
        for (int b = 0; b < kPerLine; ++b)
            texts[k * kPerLine + b] = line[b];
    }
    // The constants are 1-based box numbers, hence the -1. The quantity total is general decimal
    // text in both formats.
    texts[kQtyTotal - 1] = GeneralDecimalText(qty);
    texts[kAmountTotal - 1] = print ? twoDecimals(amount) : GeneralDecimalText(amount);
    texts[kTaxTotal - 1] = print ? twoDecimals(tax) : GeneralDecimalText(tax);
    return texts;
}

} // namespace zentavo
