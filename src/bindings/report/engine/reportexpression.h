#pragma once
// Expressions inside the brackets of a text object: [sdbst."金额"], [PAGE#],
// [SUM(sdbst."金额")], [sdbst."数量" * sdbst."单价"], [IIF(x > 0, 'a', 'b')], [fd].

#include "bindings/report/engine/reporttemplate.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace zentavo {

struct ExprNode;
using ExprPtr = std::shared_ptr<ExprNode>;

struct ExprNode {
    enum Kind { Literal, Field, Name, Unary, Binary, Call };
    Kind kind = Literal;
    QVariant value;  // Literal
    QString dataset; // Field
    QString name;    // Field column, Name, Call function (upper case), operator
    QList<ExprPtr> args;
};

class ExpressionContext {
public:
    virtual ~ExpressionContext() = default;
    virtual QVariant field(const QString &dataset, const QString &column) const = 0;
    // Built-in names (PAGE#, TOTALPAGES#, LINE#, DATE, TIME) and named variables.
    virtual bool name(const QString &name, QVariant *out) const = 0;
    // The running value of an aggregate call (SUM, COUNT, AVG, MIN, MAX).
    virtual QVariant aggregate(const ExprNode *call) const = 0;
};

class Expression {
public:
    // nullptr and an error text when the source is not an expression.
    static ExprPtr parse(const QString &source, QString *error = nullptr);
    // Throws EvalError for an unknown name or function.
    static QVariant evaluate(const ExprNode &node, const ExpressionContext &ctx);
    static bool isAggregate(const QString &function);
    static void collectAggregates(const ExprPtr &node, QList<const ExprNode *> *out);
    // Every dataset.column an expression reads.
    static void collectFields(const ExprPtr &node, QList<const ExprNode *> *out);

    struct EvalError {
        QString what;
    };
};

struct TextSegment {
    QString literal; // used when expr is null
    ExprPtr expr;
    QString source; // bracket text, printed as is when the expression cannot be evaluated
};

// A text object's text split into literal parts and bracketed expressions.
class TextTemplate {
public:
    static TextTemplate compile(const QString &text);
    QString render(const ExpressionContext &ctx, const DisplayFormat &format) const;
    bool isStatic() const;
    QList<const ExprNode *> aggregates() const;

    QList<TextSegment> segments;
};

} // namespace zentavo
