#pragma once
// The invoice print buffer: the invoice lines as the 67 texts the overlay and A4 invoice
// templates print. Boxes 1..64 hold eight boxes for each of the first eight lines (name,
// model, unit, quantity, unit price, amount, rate, tax); 65..67 the totals of quantity,
// amount and tax over every line of the invoice, also those after the eighth, which the
// invoice form has no room for.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zentavo {

class DataSet;

// One invoice line as stored; a Null column is an invalid QVariant.
struct BufferLine {
    QVariant name;   // 货物应税名称
    QVariant model;  // 规格型号
    QVariant unit;   // 单位
    QVariant qty;    // 数量
    QVariant price;  // 单价
    QVariant amount; // 金额
    QVariant rate;   // 税率, in percent
    QVariant tax;    // 税额
};

class PrintBuffer {
public:
    static constexpr int kBoxes = 67;
    static constexpr int kLines = 8;   // lines an invoice form holds
    static constexpr int kPerLine = 8; // boxes per line
    static constexpr int kQtyTotal = 65;
    static constexpr int kAmountTotal = 66;
    static constexpr int kTaxTotal = 67;

    enum class Format {
        // For printing: every box cleared first; money with two decimals.
        Print,
        // For the settings window: boxes the lines do not reach keep their texts; every number
        // in general decimal text.
        Settings,
    };

    // "Edit1".."Edit67": the box's name in the buffer window, and the name templates read.
    static QString boxName(int box);

    // The lines of a line data set (its rows as read), in id order.
    static QList<BufferLine> linesOf(const DataSet &lines);

    // The 67 texts after filling: previous holds the texts before (the Settings format keeps
    // what the lines do not overwrite; missing entries read empty).
    static QStringList fill(const QList<BufferLine> &lines, Format format,
                            const QStringList &previous = {});

    // Texts of one value: as stored; general decimal text; two decimals; general decimal
    // text followed by "%". Null gives an empty text.
    static QString plain(const QVariant &v);
    static QString decimal(const QVariant &v);
    static QString money(const QVariant &v);
    static QString rate(const QVariant &v);
};

} // namespace zentavo
