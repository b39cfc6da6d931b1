/*
 * Turns a NoteFilter into a full statement over shd and into a key statement over the compact copy
 * shd_find. build makes the full statement: the free text is compared with twelve columns, each
 * filled box with its own column, and both date bounds are added when given. run sets that
 * statement on the DataSet and then derives the key statement: like and regex clauses for a server
 * engine, or note_match for the local one. When the typed text holds a separator character, the
 * key forms come back empty and run keeps only the full statement.
 */
#include "delivery/notesearch.h"

#include "core/datetext.h"
#include "data/dataset.h"
#include "delivery/notefind.h"


namespace zentavo {

namespace {

// Every pattern is matched literally but for "%" (see DataStore::likePattern).
const QString kEsc = QStringLiteral(" escape '\\'");

// For example, like("日期", "rq") gives "日期 like :rq escape '\'".
QString like(const QString &column, const QString &param)
{
    return column + QStringLiteral(" like :") + param + kEsc;
}

} // namespace

std::optional<QDate> NoteSearch::parseDate(const QString &text)
{
    return datetext::parse(text);
}

NoteQuery NoteSearch::build(const NoteFilter &f)
{
    NoteQuery q;
    QStringList lines;
    lines << QStringLiteral("select * from shd");
    lines << QStringLiteral("where (") + like("日期", "rq") + " or " + like("送货单号", "sno") +
                 " or " + like("客户名称", "khmc") + " or " + like("状态", "zt") + " or " +
                 like("签回人员", "qhry") + " or " + like("送货车牌", "shcp") + " or " +
                 like("送货地址", "shdz");
    lines << QStringLiteral(" or ") + like("联系电话", "lxdh") + " or " + like("开单人员", "kdry") +
                 " or " + like("业务员", "ywy") + " or " + like("录入人员", "lrry") + " or " +
                 like("备注", "bz") + ")";
    // One pattern is bound to all twelve parameters, so the free text matches when any column
    // matches.
    const QString smart = DataStore::likePattern(f.smart);
    for (const char *p :
         {"rq", "sno", "khmc", "zt", "qhry", "shcp", "shdz", "lxdh", "kdry", "ywy", "lrry", "bz"})
        q.params.insert(QString::fromLatin1(p), smart);

    // A range needs both bounds; one alone restricts nothing.
    if (!f.dateFrom.isEmpty() && !f.dateTo.isEmpty()) {
        const auto from = parseDate(f.dateFrom);
        const auto to = parseDate(f.dateTo);
        // When the from-bound parsed, the bad text is the to-bound, and the message names that
        // box; the example date is shown in the current dateFormat.
        if (!from || !to) {
            q.error =
                QStringLiteral("“%1”中的“%2”不是日期，请按 年-月-日 输入，如 %3。")
                    .arg(from ? QStringLiteral("日期到：") : QStringLiteral("日期从："),
                         from ? f.dateTo : f.dateFrom, QDate(2010, 3, 7).toString(dateFormat()));
            return q;
        }
        // Both bounds are inclusive.
        lines << QStringLiteral(" and (日期2 >= :srq) and (日期2 <=:trq)");
        q.params.insert(QStringLiteral("srq"), from->toString(dateFormat()));
        q.params.insert(QStringLiteral("trq"), to->toString(dateFormat()));
    }

    const QList<std::pair<const QString *, std::pair<const char *, const char *>>> boxes = {
        {&f.customer, {"客户名称", "skh"}}, {&f.plate, {"送货车牌", "scp"}},
        {&f.status, {"状态", "szt"}},       {&f.signer, {"签回人员", "sqh"}},
        {&f.issuer, {"开单人员", "skd"}},   {&f.salesman, {"业务员", "syw"}},
        {&f.payment, {"收款方式", "sk"}},
    };
    // Each filled box adds an AND clause; empty boxes add nothing.
    for (const auto &[text, clause] : boxes) {
        if (text->isEmpty())
            continue;
        const QString param = QString::fromLatin1(clause.second);
        lines << QStringLiteral(" and (") + like(QString::fromUtf8(clause.first), param) + ")";
        q.params.insert(param, DataStore::likePattern(*text));
    }
    lines << QStringLiteral(" ORDER BY 送货单号 desc");
    q.sql = lines.join(QLatin1Char('\n'));
    return q;
}

// This form always builds the note_match statement, whatever the engine.
NoteQuery NoteSearch::keys(const NoteFilter &f) { return keys(f, build(f)); }

NoteQuery NoteSearch::keys(const NoteFilter &f, const DataStore &store)
{
    return store.isServer() ? serverKeys(f, build(f)) : keys(f, build(f));
}

// An error in the full query is passed on, and an empty result means "no key statement".
NoteQuery NoteSearch::serverKeys(const NoteFilter &f, const NoteQuery &full)
{
    NoteQuery q;
    if (!full.ok()) {
        q.error = full.error;
        return q;
    }
    // A separator or its stand-in typed could meet the ones in the copy's text.
    if (!notefind::usable(f.smart))
        return {};
    QStringList lines;
    lines << QStringLiteral("select id, amt from shd_find");
    // Only outer "%" are trimmed: "%abc%" gives "abc" and takes the like branch, while "a%b" keeps
    // its inner "%" and takes the regex branch.
    QString trimmed = f.smart;
    while (trimmed.startsWith(QLatin1Char('%')))
        trimmed.remove(0, 1);
    while (trimmed.endsWith(QLatin1Char('%')))
        trimmed.chop(1);
    if (trimmed.isEmpty()) {
        // Nothing but "%" typed: every note with a searched column.
        lines << QStringLiteral("where t is not null");
    } else if (!trimmed.contains(QLatin1Char('%'))) {
        // A text found in the copy lies in one column: no column's text holds a separator.
        lines << QStringLiteral("where t like lower(:smart)") + kEsc;
        q.params.insert(QStringLiteral("smart"), DataStore::likePattern(f.smart));
    } else {
        // Pieces between typed "%" must lie in the same column, in their order.
        QStringList pieces;
        // Regex metacharacters are escaped so each piece matches literally; "1.5" becomes "1\.5".
        for (const QString &piece : trimmed.split(QLatin1Char('%'), Qt::SkipEmptyParts)) {
            QString literal;
            for (QChar c : piece) {
                if (QStringLiteral("\\^$.|?*+()[]{}").contains(c))
                    literal += QLatin1Char('\\');
                literal += c;
            }
            pieces << literal;
        }
        // Joining with a class that excludes 0x1f keeps the pieces from spanning a field boundary;
        // lower() folds the pattern as the copy was folded.
        lines << QStringLiteral("where t ~ lower(:smart)");
        q.params.insert(QStringLiteral("smart"),
                        pieces.join(QStringLiteral("[^") + QChar(0x1f) + QStringLiteral("]*")));
    }
    // The one-letter names are shd_find's own columns for these boxes.
    const QList<std::pair<const QString *, const char *>> boxes = {
        {&f.customer, "c"}, {&f.plate, "p"},    {&f.status, "s"},  {&f.signer, "g"},
        {&f.issuer, "i"},   {&f.salesman, "y"}, {&f.payment, "k"},
    };
    for (const auto &[text, column] : boxes) {
        if (text->isEmpty())
            continue;
        const QString name = QString::fromLatin1(column);
        lines << QStringLiteral(" and %1 like lower(:b%1)").arg(name) + kEsc;
        q.params.insert(QLatin1Char('b') + name, DataStore::likePattern(*text));
    }
    // The range is copied from the full query only when build added it, that is, when both dates
    // were given and parsed.
    if (full.params.contains(QStringLiteral("srq"))) {
        lines << QStringLiteral(" and d >= :srq and d <= :trq");
        q.params.insert(QStringLiteral("srq"), full.params.value(QStringLiteral("srq")));
        q.params.insert(QStringLiteral("trq"), full.params.value(QStringLiteral("trq")));
    }
    lines << QStringLiteral(" order by no desc, id desc");
    q.sql = lines.join(QLatin1Char('\n'));
    return q;
}

// note_match takes exactly nine arguments, so every box is passed, an empty one as null, which
// note_match treats as taking no part.
NoteQuery NoteSearch::keys(const NoteFilter &f, const NoteQuery &full)
{
    NoteQuery q;
    if (!full.ok()) {
        q.error = full.error;
        return q;
    }
    const QList<std::pair<const QString *, const char *>> boxes = {
        {&f.smart, "smart"},   {&f.customer, "skh"}, {&f.plate, "scp"},    {&f.status, "szt"},
        {&f.signer, "sqh"},    {&f.issuer, "skd"},   {&f.salesman, "syw"}, {&f.payment, "sk"},
    };
    // The function must be registered before a statement that calls it is prepared.
    notefind::install();
    QStringList args;
    for (const auto &[text, name] : boxes) {
        if (!notefind::usable(*text))
            return {};
        const QString param = QString::fromLatin1(name);
        // Folded by the engine's own lower(), as the copy's text was.
        args << QStringLiteral("lower(:") + param + QLatin1Char(')');
        // The free text always takes part; an empty box takes no part.
        q.params.insert(param, text == &f.smart || !text->isEmpty()
                                   ? QVariant(DataStore::likePattern(*text))
                                   : QVariant());
    }
    QStringList lines;
    lines << QStringLiteral("select id, amt from shd_find");
    lines << QStringLiteral("where note_match(t, ") + args.join(QStringLiteral(", ")) + ")";
    if (full.params.contains(QStringLiteral("srq"))) {
        lines << QStringLiteral(" and d >= :srq and d <= :trq");
        q.params.insert(QStringLiteral("srq"), full.params.value(QStringLiteral("srq")));
        q.params.insert(QStringLiteral("trq"), full.params.value(QStringLiteral("trq")));
    }
    lines << QStringLiteral(" order by no desc, id desc");
    q.sql = lines.join(QLatin1Char('\n'));
    return q;
}

QString NoteSearch::run(DataSet &notes, const NoteFilter &filter)
{
    const NoteQuery q = build(filter);
    // On an error the data set is left untouched and the message is returned; an empty string
    // means the search ran.
    if (!q.ok())
        return q.error;
    notes.setSql(q.sql);
    notes.setParams(q.params);
    // Both engines keep a compact copy of the notes for the search.
    const NoteQuery k = notes.store().isServer() ? serverKeys(filter, q) : keys(filter, q);
    if (!k.sql.isEmpty())
        notes.setKeyStatement(k.sql, k.params);
    notes.reopen();
    return {};
}

} // namespace zentavo
