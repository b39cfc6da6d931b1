/*
 * Parses the bracketed expressions of text objects into trees of ExprNode and evaluates those
 * trees against an ExpressionContext that supplies field values, names and aggregate results.
 * Parsing is recursive descent over a one-token lookahead: advance() reads the next token into
 * m_tok, and each parse level consumes tokens and builds nodes. The parser reports errors by
 * throwing Failure, which Expression::parse turns into a null result and a message. Evaluation
 * throws EvalError for unknown names and functions. TextTemplate::render catches that error and
 * prints the bracket text as written.
 */
#include "bindings/report/engine/reportexpression.h"

#include "bindings/report/engine/valueformat.h"

#include <QDateTime>
#include <cmath>

namespace zentavo {

namespace {

// One lexical unit. A single-quoted text becomes String and is a literal value. A double-quoted
// text becomes Quoted and acts as a name, so sdbst."金额" can name a column that is not a plain
// identifier.
struct Token {
    enum Type { End, Number, String, Ident, Quoted, Op };
    Type type = End;
    QString text;
    double number = 0;
};

// '#' counts as an identifier character so that built-in names such as PAGE# and TOTALPAGES# read
// as one Ident token.
bool identChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'#';
}

class Parser {
public:
    // The constructor reads the first token at once, so every parse method may look at m_tok
    // without reading first.
    explicit Parser(const QString &src) : m_src(src) { advance(); }

    // After the whole expression has been parsed, anything left over is an error. For example "1
    // 2" parses the 1, stops at the Number token 2 and fails instead of silently dropping it.
    ExprPtr parseAll() {
        ExprPtr e = parseOr();
        if (m_tok.type != Token::End)
            fail(QStringLiteral("多余的内容: ") + m_tok.text);
        return e;
    }

    struct Failure {
        QString what;
    };

private:
    [[noreturn]] void fail(const QString &what) { throw Failure{what}; }

    // Skips whitespace and leaves exactly one token in m_tok. At the end of input the token is
    // End. Each branch leaves m_pos just past the token it read.
    void advance() {
        while (m_pos < m_src.size() && m_src[m_pos].isSpace())
            ++m_pos;
        m_tok = Token();
        if (m_pos >= m_src.size())
            return;
        const QChar c = m_src[m_pos];
        if (c.isDigit() && c.unicode() < 128) {
            const qsizetype start = m_pos;
            while (m_pos < m_src.size() && (m_src[m_pos].isDigit() || m_src[m_pos] == u'.'))
                ++m_pos;
            m_tok.type = Token::Number;
            m_tok.text = m_src.mid(start, m_pos - start);
            bool ok = false;
            m_tok.number = m_tok.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("数字: ") + m_tok.text);
            return;
        }
        if (c == u'\'' || c == u'"') {
            const QChar quote = c;
            QString s;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_src.size())
                    fail(QStringLiteral("缺少引号"));
                // A doubled quote inside a quoted text stands for one quote character. For example
                // 'it''s' yields it's. A single quote character ends the text.
                if (m_src[m_pos] == quote) {
                    if (m_pos + 1 < m_src.size() && m_src[m_pos + 1] == quote) {
                        s += quote;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                s += m_src[m_pos++];
            }
            m_tok.type = quote == u'\'' ? Token::String : Token::Quoted;
            m_tok.text = s;
            return;
        }
        if (identChar(c)) {
            const qsizetype start = m_pos;
            while (m_pos < m_src.size() && identChar(m_src[m_pos]))
                ++m_pos;
            m_tok.type = Token::Ident;
            m_tok.text = m_src.mid(start, m_pos - start);
            return;
        }
        // Two-character operators are tried before single characters, so "<=" is not split into
        // "<" and "=".
        static const QStringList two = {QStringLiteral("<="), QStringLiteral(">="),
                                        QStringLiteral("<>")};
        const QString pair = m_src.mid(m_pos, 2);
        m_tok.type = Token::Op;
        if (two.contains(pair)) {
            m_tok.text = pair;
            m_pos += 2;
            return;
        }
        if (QStringLiteral("+-*/(),.=<>&").contains(c)) {
            m_tok.text = c;
            ++m_pos;
            return;
        }
        // Any character outside the operator set, such as ';', ends parsing with an error.
        fail(QStringLiteral("无法识别: ") + c);
    }

    bool isOp(const char *op) const {
        return m_tok.type == Token::Op && m_tok.text == QLatin1String(op);
    }
    // Keywords (or, and, not) are identifiers compared without regard to case. They are not
    // reserved, so they are recognised only where an operator is expected.
    bool isWord(const char *w) const {
        return m_tok.type == Token::Ident &&
               m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    void expectOp(const char *op) {
        if (!isOp(op))
            fail(QStringLiteral("缺少 ") + QLatin1String(op));
        advance();
    }

    static ExprPtr binary(const QString &op, ExprPtr a, ExprPtr b) {
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Binary;
        n->name = op;
        n->args = {std::move(a), std::move(b)};
        return n;
    }

    // Precedence climbs from OR (lowest) through AND, comparison, + - &, and * /, to unary and
    // primary. Each level loops, so operators of equal precedence group to the left: "a - b - c"
    // parses as (a - b) - c.
    ExprPtr parseOr() {
        ExprPtr e = parseAnd();
        while (isWord("or")) {
            advance();
            e = binary(QStringLiteral("OR"), e, parseAnd());
        }
        return e;
    }
    ExprPtr parseAnd() {
        ExprPtr e = parseCompare();
        while (isWord("and")) {
            advance();
            e = binary(QStringLiteral("AND"), e, parseCompare());
        }
        return e;
    }
    // Comparison is taken at most once and does not loop. In "a = b = c" the second "=" is left
    // over, so parseAll or the enclosing expectOp fails.
    ExprPtr parseCompare() {
        ExprPtr e = parseAdd();
        static const QStringList ops = {"=", "<>", "<", ">", "<=", ">="};
        if (m_tok.type == Token::Op && ops.contains(m_tok.text)) {
            const QString op = m_tok.text;
            advance();
            e = binary(op, e, parseAdd());
        }
        return e;
    }
    ExprPtr parseAdd() {
        ExprPtr e = parseMul();
        while (isOp("+") || isOp("-") || isOp("&")) {
            const QString op = m_tok.text;
            advance();
            e = binary(op, e, parseMul());
        }
        return e;
    }
    ExprPtr parseMul() {
        ExprPtr e = parseUnary();
        while (isOp("*") || isOp("/")) {
            const QString op = m_tok.text;
            advance();
            e = binary(op, e, parseUnary());
        }
        return e;
    }
    ExprPtr parseUnary() {
        // Templates are user files: bound the nesting so a pathological text cannot exhaust
        // the stack.
        struct Depth {
            int &d;
            explicit Depth(int &depth) : d(depth) { ++d; }
            ~Depth() { --d; }
        } depth(m_depth);
        // Only parseUnary counts depth, but every parenthesis and every unary operator passes
        // through it. For example 201 nested "(" or 201 leading "-" exceed the limit.
        if (m_depth > 200)
            fail(QStringLiteral("表达式嵌套太深"));
        if (isOp("-") || isWord("not")) {
            const QString op = isOp("-") ? QStringLiteral("-") : QStringLiteral("NOT");
            advance();
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Unary;
            n->name = op;
            n->args = {parseUnary()};
            return n;
        }
        return parsePrimary();
    }
    // Parentheses create no node of their own. The inner tree is returned directly, so grouping
    // survives only in the tree's shape.
    ExprPtr parsePrimary() {
        auto n = std::make_shared<ExprNode>();
        switch (m_tok.type) {
        case Token::End:
            fail(QStringLiteral("表达式不完整"));
        case Token::Number:
            n->kind = ExprNode::Literal;
            n->value = m_tok.number;
            advance();
            return n;
        case Token::String:
            n->kind = ExprNode::Literal;
            n->value = m_tok.text;
            advance();
            return n;
        case Token::Op:
            if (isOp("(")) {
                advance();
                ExprPtr e = parseOr();
                expectOp(")");
                return e;
            }
            fail(QStringLiteral("无法识别: ") + m_tok.text);
        case Token::Ident:
        case Token::Quoted: {
            const QString word = m_tok.text;
            const bool quoted = m_tok.type == Token::Quoted;
            advance();
            // A double-quoted name is never a function call, even when followed by "(". Function
            // names are stored in upper case, so sum(...) and SUM(...) are the same call.
            if (!quoted && isOp("(")) {
                advance();
                n->kind = ExprNode::Call;
                n->name = word.toUpper();
                if (!isOp(")")) {
                    n->args.append(parseOr());
                    while (isOp(",")) {
                        advance();
                        n->args.append(parseOr());
                    }
                }
                expectOp(")");
                return n;
            }
            // dataset.column makes a Field node. A bare word with no dot and no "(" becomes a Name
            // node, which the context resolves at evaluation time.
            if (isOp(".")) {
                advance();
                if (m_tok.type != Token::Ident && m_tok.type != Token::Quoted)
                    fail(QStringLiteral("缺少字段名"));
                n->kind = ExprNode::Field;
                n->dataset = word;
                n->name = m_tok.text;
                advance();
                return n;
            }
            n->kind = ExprNode::Name;
            n->name = word;
            return n;
        }
        }
        fail(QStringLiteral("表达式不完整"));
    }

    QString m_src;
    qsizetype m_pos = 0;
    int m_depth = 0;
    Token m_tok;
};

bool isNumeric(const QVariant &v) {
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::LongLong ||
           t == QMetaType::UInt || t == QMetaType::ULongLong || t == QMetaType::Float ||
           t == QMetaType::Long || t == QMetaType::Short;
}

// Values that toNumber cannot convert count as 0, so arithmetic on text never throws.
double num(const QVariant &v) {
    double d = 0;
    toNumber(v, &d);
    return d;
}

// Truthiness: a bool is itself, a number is true when it is non-zero, and anything else is true
// when its plain text is non-empty.
bool truth(const QVariant &v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumeric(v))
        return v.toDouble() != 0;
    return !plainText(v).isEmpty();
}

// Compares numerically when at least one side is a numeric type and both convert to numbers.
// Otherwise it compares plain text with QString::compare, which is case-sensitive.
int compare(const QVariant &a, const QVariant &b) {
    double x, y;
    if ((isNumeric(a) || isNumeric(b)) && toNumber(a, &x) && toNumber(b, &y))
        return x < y ? -1 : (x > y ? 1 : 0);
    return QString::compare(plainText(a), plainText(b));
}

} // namespace

ExprPtr Expression::parse(const QString &source, QString *error) {
    try {
        return Parser(source).parseAll();
    } catch (const Parser::Failure &f) {
        if (error)
            *error = f.what;
        return nullptr;
    }
}

bool Expression::isAggregate(const QString &function) {
    static const QStringList names = {"SUM", "COUNT", "AVG", "MIN", "MAX"};
    return names.contains(function);
}

// Collects the aggregate calls in tree order. The context uses them to accumulate running values
// per row.
void Expression::collectAggregates(const ExprPtr &node, QList<const ExprNode *> *out) {
    if (!node)
        return;
    if (node->kind == ExprNode::Call && isAggregate(node->name)) {
        out->append(node.get());
        return; // an aggregate's argument is evaluated per row, not printed
    }
    for (const ExprPtr &a : node->args)
        collectAggregates(a, out);
}

void Expression::collectFields(const ExprPtr &node, QList<const ExprNode *> *out) {
    if (!node)
        return;
    if (node->kind == ExprNode::Field)
        out->append(node.get());
    for (const ExprPtr &a : node->args)
        collectFields(a, out);
}

// Evaluates recursively. Field values and aggregate values come from ctx. A Name the context does
// not know, or an unknown function, throws EvalError. Any unknown function or name gets past
// parsing and fails only here.
QVariant Expression::evaluate(const ExprNode &node, const ExpressionContext &ctx) {
    switch (node.kind) {
    case ExprNode::Literal:
        return node.value;
    case ExprNode::Field:
        return ctx.field(node.dataset, node.name);
    case ExprNode::Name: {
        QVariant v;
        if (!ctx.name(node.name, &v))
            throw EvalError{node.name};
        return v;
    }
    case ExprNode::Unary: {
        const QVariant v = evaluate(*node.args[0], ctx);
        if (node.name == QLatin1String("NOT"))
            return !truth(v);
        return -num(v);
    }
    case ExprNode::Binary: {
        const QString &op = node.name;
        // The built-in && and || short-circuit, so the right operand is not evaluated (and cannot
        // throw) when the left one decides the result.
        if (op == QLatin1String("AND"))
            return truth(evaluate(*node.args[0], ctx)) && truth(evaluate(*node.args[1], ctx));
        if (op == QLatin1String("OR"))
            return truth(evaluate(*node.args[0], ctx)) || truth(evaluate(*node.args[1], ctx));
        const QVariant a = evaluate(*node.args[0], ctx);
        const QVariant b = evaluate(*node.args[1], ctx);
        if (op == QLatin1String("&"))
            return plainText(a) + plainText(b);
        // + adds only when both sides are numeric or null. Otherwise it concatenates plain text,
        // as & always does. So a null plus 2 gives 2, while a text value plus 2 gives the text
        // followed by 2.
        if (op == QLatin1String("+")) {
            if ((isNumeric(a) || a.isNull()) && (isNumeric(b) || b.isNull()))
                return num(a) + num(b);
            return plainText(a) + plainText(b);
        }
        if (op == QLatin1String("-"))
            return num(a) - num(b);
        if (op == QLatin1String("*"))
            return num(a) * num(b);
        if (op == QLatin1String("/")) {
            const double d = num(b);
            // Division by zero yields a null value rather than infinity.
            return d == 0 ? QVariant() : QVariant(num(a) / d);
        }
        const int c = compare(a, b);
        if (op == QLatin1String("="))
            return c == 0;
        if (op == QLatin1String("<>"))
            return c != 0;
        if (op == QLatin1String("<"))
            return c < 0;
        if (op == QLatin1String(">"))
            return c > 0;
        if (op == QLatin1String("<="))
            return c <= 0;
        return c >= 0;
    }
    case ExprNode::Call: {
        const QString &fn = node.name;
        if (isAggregate(fn))
            return ctx.aggregate(&node);
        // Arguments are evaluated lazily, and a missing argument is null. IIF therefore evaluates
        // only the branch it returns.
        auto arg = [&](int i) {
            return i < node.args.size() ? evaluate(*node.args[i], ctx) : QVariant();
        };
        if (fn == QLatin1String("IIF"))
            return truth(arg(0)) ? arg(1) : arg(2);
        if (fn == QLatin1String("FORMAT")) {
            const QVariant v = arg(0);
            const QString pattern = plainText(arg(1));
            QDateTime dt;
            // FORMAT uses a date format when the value is not a number but converts to a
            // date-time. Otherwise it uses a number format with the same pattern.
            if (!isNumeric(v) && toDateTime(v, &dt))
                return formatValue(v, {DisplayFormat::Date, pattern});
            return formatValue(v, {DisplayFormat::Number, pattern});
        }
        if (fn == QLatin1String("ROUND"))
            return roundHalfEven(num(arg(0)), int(num(arg(1))));
        if (fn == QLatin1String("TRIM"))
            return plainText(arg(0)).trimmed();
        if (fn == QLatin1String("UPPER"))
            return plainText(arg(0)).toUpper();
        if (fn == QLatin1String("LOWER"))
            return plainText(arg(0)).toLower();
        throw EvalError{fn};
    }
    }
    return {};
}

// Splits text into literal and expression segments. For example "Total: [SUM(x.a)] yuan" gives
// "Total: ", the SUM expression, and " yuan". Consecutive literal characters, including brackets
// that fail to parse, accumulate into one literal segment.
TextTemplate TextTemplate::compile(const QString &text) {
    TextTemplate t;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'[') {
            literal += text[i++];
            continue;
        }
        // Find the matching bracket, skipping quoted parts and nested brackets.
        qsizetype j = i + 1;
        int depth = 1;
        QChar quote;
        for (; j < text.size(); ++j) {
            const QChar c = text[j];
            // Inside quotes, brackets are not counted. A doubled quote closes the quote and
            // reopens it at once, so it needs no special case.
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                break;
            }
        }
        // An unmatched '[' turns the rest of the text into literal text.
        if (j >= text.size()) {
            literal += text.mid(i);
            break;
        }
        const QString source = text.mid(i + 1, j - i - 1);
        ExprPtr expr = Expression::parse(source);
        // Bracket text that does not parse stays in the output as written, brackets included.
        if (!expr) {
            literal += text.mid(i, j - i + 1);
        } else {
            if (!literal.isEmpty())
                t.segments.append({literal, nullptr, {}});
            literal.clear();
            t.segments.append({{}, expr, text.mid(i, j - i + 1)});
        }
        i = j + 1;
    }
    if (!literal.isEmpty())
        t.segments.append({literal, nullptr, {}});
    return t;
}

QString TextTemplate::render(const ExpressionContext &ctx, const DisplayFormat &format) const {
    QString out;
    for (const TextSegment &s : segments) {
        if (!s.expr) {
            out += s.literal;
            continue;
        }
        // Only EvalError is caught. The failed expression prints its original bracket text, and
        // the other segments still render.
        try {
            out += formatValue(Expression::evaluate(*s.expr, ctx), format);
        } catch (const Expression::EvalError &) {
            out += s.source;
        }
    }
    return out;
}

// A template with no segments, such as empty text, counts as static.
bool TextTemplate::isStatic() const {
    for (const TextSegment &s : segments)
        if (s.expr)
            return false;
    return true;
}

QList<const ExprNode *> TextTemplate::aggregates() const {
    QList<const ExprNode *> out;
    for (const TextSegment &s : segments)
        Expression::collectAggregates(s.expr, &out);
    return out;
}

} // namespace zentavo
