#pragma once
// The fee arithmetic of a delivery list line: every change of an input column recomputes what
// depends on it, whether the value was typed, copied from the catalogue or set by another rule.

#include <QObject>
#include <functional>

namespace zentavo {

class DataSet;

class FeeRules : public QObject {
    Q_OBJECT
public:
    // standardPages: the company's 标准P数 (absent counts 0), read when a rule needs it.
    FeeRules(DataSet &lines, std::function<int()> standardPages, QObject *parent = nullptr);

    // x to cents, an exact half to the even neighbour.
    static double cents(double x);
    // length x width (cm) to m², the product rounded to a whole number first.
    static double area(double lengthCm, double widthCm);

    // Runs the rules of one column on the current line, as a change of it does.
    void recompute(const QString &column);

signals:
    // The line's 规格型号 changed: its size list is to be refilled.
    void specificationChanged();
    // The line's output size changed: its prices come from the catalogue.
    void sizeChanged();

private:
    bool present(const QString &column) const;
    double num(const QString &column) const;
    DataSet &m_lines;
    std::function<int()> m_standardPages;
};

} // namespace zentavo
