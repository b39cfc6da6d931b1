#include "delivery/notefind.h"

#include "data/sqlfunction.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zentavo::notefind {

namespace {

constexpr char kPresent = '\x1f';
constexpr char kAbsent = '\x1e';

char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A like pattern taken apart: the literal pieces between its "%" and whether it is held to
// the start and the end of the value.
struct Pattern {
    std::vector<std::string> pieces;
    bool anchoredStart = false;
    bool anchoredEnd = false;
    bool valid = true; // false for a "_" wildcard, which the patterns here never carry
};

Pattern parse(const char *p, int n)
{
    Pattern out;
    std::string piece;
    out.anchoredStart = n == 0 || p[0] != '%';
    bool lastWasPercent = false;
    for (int i = 0; i < n; ++i) {
        char c = p[i];
        lastWasPercent = false;
        if (c == '%') {
            if (!piece.empty())
                out.pieces.push_back(std::move(piece));
            piece.clear();
            lastWasPercent = true;
            continue;
        }
        if (c == '_') {
            out.valid = false;
            return out;
        }
        if (c == '\\' && i + 1 < n)
            c = p[++i];
        piece += fold(c);
    }
    if (!piece.empty())
        out.pieces.push_back(std::move(piece));
    out.anchoredEnd = !lastWasPercent;
    return out;
}

bool matches(std::string_view v, const Pattern &p)
{
    const size_t n = p.pieces.size();
    if (n == 0)
        return !(p.anchoredStart && p.anchoredEnd) || v.empty();
    size_t pos = 0;
    for (size_t i = 0; i < n; ++i) {
        const std::string &piece = p.pieces[i];
        const bool first = i == 0, last = i + 1 == n;
        if (first && p.anchoredStart) {
            if (v.substr(0, piece.size()) != piece)
                return false;
            pos = piece.size();
            if (last && p.anchoredEnd)
                return v.size() == piece.size();
            continue;
        }
        if (last && p.anchoredEnd)
            return v.size() >= pos + piece.size() &&
                   v.substr(v.size() - piece.size()) == piece;
        const void *hit = memmem(v.data() + pos, v.size() - pos, piece.data(), piece.size());
        if (!hit)
            return false;
        pos = size_t(static_cast<const char *>(hit) - v.data()) + piece.size();
    }
    return true;
}

// One field of the folded text; absent when its marker says so.
struct FieldView {
    std::string_view text;
    bool present = false;
};

bool isMarker(char c) { return c == kPresent || c == kAbsent; }

// The fields up to and including `last`; the ones after it are left as they were.
void split(std::string_view t, std::array<FieldView, FieldCount> &out, int last = FieldCount - 1)
{
    int f = -1;
    size_t start = 0;
    for (size_t i = 0; i <= t.size(); ++i) {
        const bool end = i == t.size();
        if (!end && !isMarker(t[i]))
            continue;
        if (f >= 0 && out[size_t(f)].present)
            out[size_t(f)].text = t.substr(start, i - start);
        if (end || f == last)
            break;
        ++f;
        out[size_t(f)] = FieldView{{}, t[i] == kPresent};
        start = i + 1;
    }
}

// The last field (收款方式) begins after the last marker: found from the end.
size_t lastFieldMarker(std::string_view t)
{
    size_t end = t.size();
    while (end > 0 && !isMarker(t[end - 1]))
        --end;
    return end == 0 ? std::string_view::npos : end - 1;
}

// The free text against the first twelve fields: the first piece is looked for over all of
// them at once, which is where a search spends its time.
bool freeTextMatches(std::string_view t, const Pattern &p)
{
    if (!p.valid)
        return false;
    if (p.anchoredStart || p.anchoredEnd || p.pieces.size() > 1) {
        std::array<FieldView, FieldCount> fields{};
        split(t, fields, kFreeTextFields - 1);
        for (int i = 0; i < kFreeTextFields; ++i)
            if (fields[size_t(i)].present && matches(fields[size_t(i)].text, p))
                return true;
        return false;
    }
    const size_t payment = lastFieldMarker(t);
    if (payment == std::string_view::npos)
        return false;
    const std::string_view region = t.substr(0, payment);
    if (p.pieces.empty())
        return memchr(region.data(), kPresent, region.size()) != nullptr;
    const std::string &piece = p.pieces.front();
    return memmem(region.data(), region.size(), piece.data(), piece.size()) != nullptr;
}

const Pattern *patternArg(SqlFunctionCall &call, int i)
{
    if (call.isNull(i))
        return nullptr;
    if (auto *cached = static_cast<const Pattern *>(call.kept(i)))
        return cached;
    const std::string_view text = call.text(i);
    auto *p = new Pattern(parse(text.data(), int(text.size())));
    return static_cast<const Pattern *>(
        call.keep(i, p, [](void *d) { delete static_cast<Pattern *>(d); }));
}

// note_match(t, smart, 客户名称, 送货车牌, 状态, 签回人员, 开单人员, 业务员, 收款方式)
void noteMatch(SqlFunctionCall &call)
{
    static constexpr Field boxes[] = {Customer, Plate, Status, Signer, Issuer, Salesman, Payment};
    if (call.argumentCount() != 9 || call.isNull(0)) {
        call.setResult(qint64(0));
        return;
    }
    const std::string_view t = call.text(0);
    const Pattern *box[7];
    bool anyBox = false;
    for (int i = 0; i < 7; ++i) {
        box[i] = patternArg(call, i + 2);
        if (!box[i] && !call.isNull(i + 2)) {
            call.setOutOfMemory();
            return;
        }
        anyBox = anyBox || box[i];
    }
    const Pattern *smart = patternArg(call, 1);
    if (anyBox) {
        std::array<FieldView, FieldCount> fields{};
        int last = -1; // the furthest field a box needs, but for the last one
        for (int i = 0; i < 7; ++i)
            if (box[i] && boxes[i] != Payment)
                last = std::max(last, int(boxes[i]));
        if (last >= 0)
            split(t, fields, last);
        if (box[6]) {
            const size_t at = lastFieldMarker(t);
            if (at != std::string_view::npos)
                fields[Payment] = FieldView{t.substr(at + 1), t[at] == kPresent};
        }
        for (int i = 0; i < 7; ++i) {
            if (!box[i])
                continue;
            const FieldView &f = fields[size_t(boxes[i])];
            if (!box[i]->valid || !f.present || !matches(f.text, *box[i])) {
                call.setResult(qint64(0));
                return;
            }
        }
    }
    call.setResult(qint64(smart && !freeTextMatches(t, *smart) ? 0 : 1));
}

} // namespace

void install()
{
    static const bool once = [] {
        sqlfunctions::add({"note_match", 9, true, noteMatch});
        return true;
    }();
    Q_UNUSED(once);
}

bool usable(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() == 0x1c || c.unicode() == 0x1e || c.unicode() == 0x1f)
            return false;
    return true;
}

} // namespace zentavo::notefind
