#include "data/connectionuri.h"

#include <QByteArray>
#include <QStringList>

namespace zentavo {

// A local connection has no address to show. A server connection reads host:port/database, with an
// empty host shown as localhost.
QString ConnectionSettings::describe() const
{
    if (engine == DbEngine::Local)
        return QStringLiteral("本机数据库");
    return QStringLiteral("%1:%2/%3")
        .arg(host.isEmpty() ? QStringLiteral("localhost") : host)
        .arg(effectivePort())
        .arg(database);
}

namespace connectionuri {

namespace {

ParsedConnection refused(const QString &why) { return {std::nullopt, why}; }

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Decodes %XX escapes (UTF-8 bytes); nullopt for a broken escape or bytes that are no UTF-8.
std::optional<QString> decode(QStringView s)
{
    if (!s.contains(u'%'))
        return s.toString();
    QByteArray bytes;
    // The decoding works on UTF-8 bytes, so consecutive escapes can together form one multi-byte
    // character.
    const QByteArray utf8 = s.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c != '%') {
            bytes += c;
            continue;
        }
        // A % needs two more characters after it, so "%4" at the end is refused.
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int hi = hexDigit(char16_t(uchar(utf8[i + 1])));
        const int lo = hexDigit(char16_t(uchar(utf8[i + 2])));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes += char(hi * 16 + lo);
        i += 2;
    }
    const QString out = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 change in a round trip through QString, which is how they are
    // detected.
    if (out.toUtf8() != bytes)
        return std::nullopt;
    return out;
}

QString encode(const QString &s)
{
    // Everything but the unreserved characters and non-ASCII text is escaped.
    QString out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // Characters above 127 are kept as they stand. Each other reserved character becomes %XX
        // in upper-case hex, so a space gives %20 and "%" gives %25.
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                           (u >= u'0' && u <= u'9') || u == u'-' || u == u'.' || u == u'_' ||
                           u == u'~' || u > 127;
        if (plain)
            out += c;
        else
            out += QStringLiteral("%%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

std::optional<int> portNumber(QStringView s)
{
    // At most five digits, so the sum cannot overflow before the range check. "080" gives 80,
    // while "0" and "65536" are refused.
    if (s.isEmpty() || s.size() > 5)
        return std::nullopt;
    int n = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    if (n < 1 || n > 65535)
        return std::nullopt;
    return n;
}

// An IPv6 address as it stands between "[" and "]"; any other host with a ":" is escaped.
bool isAddress6(const QString &s)
{
    // Only hex digits, colons and dots pass. ::1 qualifies and is written in brackets, while
    // a:b:zz is percent-escaped instead.
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F') ||
              u == u':' || u == u'.'))
            return false;
    }
    return true;
}

bool hasControl(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() < 32 || c.unicode() == 127)
            return true;
    return false;
}

// Applies one keyword of the query or the file; false for an unusable value.
bool apply(ConnectionSettings &s, const QString &key, const QString &value, QString *error)
{
    // host, port, dbname (or database), user and password set fields. Any other name must consist
    // of lower-case letters and underscores and is appended to options in order.
    if (key == u"host") {
        s.host = value;
    } else if (key == u"port") {
        const auto p = portNumber(value);
        if (!p) {
            *error = QStringLiteral("端口号“%1”无效：应为 1 到 65535 之间的整数。").arg(value);
            return false;
        }
        s.port = *p;
    } else if (key == u"dbname" || key == u"database") {
        s.database = value;
    } else if (key == u"user") {
        s.user = value;
    } else if (key == u"password") {
        s.password = value;
    } else {
        if (key.isEmpty()) {
            *error = QStringLiteral("连接参数缺少名称。");
            return false;
        }
        for (QChar c : key)
            if (!((c >= u'a' && c <= u'z') || c == u'_')) {
                *error = QStringLiteral("未知的连接参数“%1”。").arg(key);
                return false;
            }
        s.options.append({key, value});
    }
    return true;
}

} // namespace

ParsedConnection parse(QStringView uri)
{
    QStringView rest;
    if (uri.startsWith(u"postgresql://"))
        rest = uri.mid(13);
    else if (uri.startsWith(u"postgres://"))
        rest = uri.mid(11);
    else
        return refused(QStringLiteral("数据库地址应以 postgresql:// 开头。"));
    ConnectionSettings s;
    s.engine = DbEngine::Server;
    QStringView query;
    // The query is cut off first, so a "/" or "@" inside it cannot move the path or user split.
    if (const qsizetype q = rest.indexOf(u'?'); q >= 0) {
        query = rest.mid(q + 1);
        rest = rest.left(q);
    }
    QStringView path;
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0) {
        path = rest.mid(slash + 1);
        rest = rest.left(slash);
    }
    // The last "@" ends the user part: a password may hold an unescaped "@".
    if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0) {
        QStringView userInfo = rest.left(at);
        rest = rest.mid(at + 1);
        QStringView user = userInfo, password;
        // Only the first colon splits, so a password may contain unescaped colons.
        bool hasPassword = false;
        if (const qsizetype colon = userInfo.indexOf(u':'); colon >= 0) {
            user = userInfo.left(colon);
            password = userInfo.mid(colon + 1);
            hasPassword = true;
        }
        const auto u = decode(user);
        const auto p = decode(password);
        if (!u || !p)
            return refused(QStringLiteral("数据库地址中的用户名或密码编码有误。"));
        s.user = *u;
        if (hasPassword)
            s.password = *p;
    }
    QStringView host = rest, port;
    // A bracketed host is taken whole, so the colons of an IPv6 address are not read as the port
    // separator. [::1]:5433 gives host ::1 and port 5433.
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0)
            return refused(QStringLiteral("数据库地址中的 IPv6 地址缺少“]”。"));
        host = rest.mid(1, close - 1);
        QStringView after = rest.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(u':'))
                return refused(QStringLiteral("数据库地址中“]”之后应为端口号。"));
            port = after.mid(1);
            if (port.isEmpty())
                return refused(QStringLiteral("数据库地址中的端口号为空。"));
        }
    } else if (const qsizetype colon = rest.lastIndexOf(u':'); colon >= 0) {
        // Without brackets the last colon separates the port: db.local:5432 gives port 5432.
        host = rest.left(colon);
        port = rest.mid(colon + 1);
        if (port.isEmpty())
            return refused(QStringLiteral("数据库地址中的端口号为空。"));
    }
    const auto h = decode(host);
    if (!h)
        return refused(QStringLiteral("数据库地址中的主机名编码有误。"));
    s.host = *h;
    if (!port.isEmpty()) {
        const auto p = portNumber(port);
        if (!p)
            return refused(QStringLiteral("端口号“%1”无效：应为 1 到 65535 之间的整数。")
                               .arg(port.toString()));
        s.port = *p;
    }
    const auto db = decode(path);
    if (!db)
        return refused(QStringLiteral("数据库地址中的数据库名编码有误。"));
    s.database = *db;
    // Query keywords are applied after the address parts, so ?host= or ?port= overrides what the
    // address gave. Empty pairs from "&&" are skipped.
    if (!query.isEmpty()) {
        for (QStringView pair : query.split(u'&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype eq = pair.indexOf(u'=');
            // eq <= 0 refuses both a pair without "=" and one with an empty name such as "=x".
            if (eq <= 0)
                return refused(QStringLiteral("数据库地址的参数“%1”应为 名称=值。").arg(pair.toString()));
            const auto key = decode(pair.left(eq));
            const auto value = decode(pair.mid(eq + 1));
            if (!key || !value)
                return refused(QStringLiteral("数据库地址的参数编码有误。"));
            QString error;
            if (!apply(s, *key, *value, &error))
                return refused(error);
        }
    }
    // This is checked after decoding, so an escaped control character such as %0A is caught too.
    for (const QString *t : {&s.host, &s.database, &s.user, &s.password})
        if (hasControl(*t))
            return refused(QStringLiteral("数据库地址含有控制字符。"));
    // The server library reads each keyword's value up to its first zero byte.
    for (const auto &o : s.options)
        if (hasControl(o.first) || hasControl(o.second))
            return refused(QStringLiteral("数据库地址含有控制字符。"));
    return {s, {}};
}

QString toUri(const ConnectionSettings &s)
{
    QString out = QStringLiteral("postgresql://");
    // The user part is written only when it holds something; a password without a user still gets
    // ":password@".
    if (!s.user.isEmpty() || !s.password.isEmpty()) {
        out += encode(s.user);
        if (!s.password.isEmpty())
            out += QLatin1Char(':') + encode(s.password);
        out += QLatin1Char('@');
    }
    QStringList query;
    // A host beginning with "/" cannot stand in the authority, so it goes into the query as host=.
    if (s.host.startsWith(QLatin1Char('/')))
        query << QStringLiteral("host=") + encode(s.host);
    else if (s.host.contains(QLatin1Char(':')) && isAddress6(s.host))
        out += QLatin1Char('[') + s.host + QLatin1Char(']');
    else
        out += encode(s.host);
    if (s.port > 0)
        out += QLatin1Char(':') + QString::number(s.port);
    out += QLatin1Char('/') + encode(s.database);
    for (const auto &o : s.options)
        query << encode(o.first) + QLatin1Char('=') + encode(o.second);
    if (!query.isEmpty())
        out += QLatin1Char('?') + query.join(QLatin1Char('&'));
    return out;
}

namespace {

QString unescape(QStringView v)
{
    QString out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == u'\\' && i + 1 < v.size()) {
            const QChar n = v[++i];
            out += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

QString escape(const QString &v)
{
    QString out;
    for (QChar c : v) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

} // namespace

ParsedConnection parseFile(QStringView text)
{
    ConnectionSettings s;
    int lineNo = 0;
    for (QStringView line : text.split(u'\n')) {
        ++lineNo;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            return refused(QStringLiteral("数据库连接设置第 %1 行应为 名称=值。").arg(lineNo));
        // Names are trimmed and lower-cased, so " Host = x" sets the host. The value keeps its
        // spaces, except for port, which is trimmed before apply.
        const QString key = line.left(eq).trimmed().toString().toLower();
        const QString value = unescape(line.mid(eq + 1));
        // engine is handled here because apply does not know it; both the English and the Chinese
        // names are accepted.
        if (key == u"engine") {
            const QString v = value.trimmed();
            if (v == u"server" || v == QStringLiteral("服务器数据库"))
                s.engine = DbEngine::Server;
            else if (v == u"local" || v == QStringLiteral("本机数据库"))
                s.engine = DbEngine::Local;
            else
                return refused(QStringLiteral("数据库连接设置第 %1 行：未知的数据库类型“%2”。")
                                   .arg(lineNo)
                                   .arg(v));
            continue;
        }
        QString error;
        if (!apply(s, key, key == u"port" ? value.trimmed() : value, &error))
            return refused(error);
    }
    return {s, {}};
}

// engine, host, database, user and password are written on every call, even when empty. The port
// is written only when above 0, and options follow in order.
QString fileText(const ConnectionSettings &s)
{
    QString out = QStringLiteral("# 数据库连接\n");
    out += QStringLiteral("engine=%1\n").arg(s.engine == DbEngine::Server ? "server" : "local");
    out += QStringLiteral("host=") + escape(s.host) + QLatin1Char('\n');
    if (s.port > 0)
        out += QStringLiteral("port=%1\n").arg(s.port);
    out += QStringLiteral("database=") + escape(s.database) + QLatin1Char('\n');
    out += QStringLiteral("user=") + escape(s.user) + QLatin1Char('\n');
    out += QStringLiteral("password=") + escape(s.password) + QLatin1Char('\n');
    for (const auto &o : s.options)
        out += escape(o.first) + QLatin1Char('=') + escape(o.second) + QLatin1Char('\n');
    return out;
}

} // namespace connectionuri
} // namespace zentavo
