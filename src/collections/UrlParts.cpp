/*
 * Cuts a URI reference into its raw parts, puts such parts together again, and reads single parts
 * on request. Splitting takes the scheme off the front, then the fragment and the query off the
 * back, then an authority if two slashes lead; what remains is the path. Range checks on the port
 * and percent-decoding are separate calls on a part, so a text that splits may still hold a port
 * or an escape that they refuse.
 */
#include "collections/UrlParts.h"

#include <QStringDecoder>

namespace plenk {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Either letter case counts, so "%c3" and "%C3" decode alike; -1 marks any other character and
// makes percentDecoded fail.
int hexValue(QChar c)
{
    if (isAsciiDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
bool isScheme(QStringView text)
{
    if (text.isEmpty() || !isAsciiLetter(text.front()))
        return false;
    for (const QChar c : text) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

} // namespace

std::optional<UrlParts> splitUrl(QStringView text)
{
    UrlParts parts;
    QStringView rest = text;

    // A scheme ends at the first ':' that comes before any '/', '?' or '#'.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == u'/' || c == u'?' || c == u'#')
            break;
        if (c == u':') {
            // An empty or malformed scheme fails the whole split: ":a" and "1a:b" give nullopt.
            // "./a:b" passes, because its slash ends the loop before the colon.
            if (!isScheme(rest.first(i)))
                return std::nullopt;
            parts.scheme = rest.first(i).toString();
            rest = rest.sliced(i + 1);
            break;
        }
    }

    // The fragment must go before the query, since it may hold a '?': "p#a?b" has the fragment
    // "a?b" and no query.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        parts.fragment = rest.sliced(hash + 1).toString();
        rest = rest.first(hash);
    }
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        parts.query = rest.sliced(question + 1).toString();
        rest = rest.first(question);
    }

    if (rest.startsWith(u"//")) {
        parts.hasAuthority = true;
        rest = rest.sliced(2);
        qsizetype slash = rest.indexOf(u'/');
        if (slash < 0)
            slash = rest.size();
        QStringView authority = rest.first(slash);
        rest = rest.sliced(slash);

        // The last '@' ends the user info but the first ':' inside it ends the user: "a@b:c:d@h"
        // gives user "a@b", password "c:d" and host "h".
        if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
            const QStringView userInfo = authority.first(at);
            authority = authority.sliced(at + 1);
            if (const qsizetype colon = userInfo.indexOf(u':'); colon >= 0) {
                parts.user = userInfo.first(colon).toString();
                parts.password = userInfo.sliced(colon + 1).toString();
            } else {
                parts.user = userInfo.toString();
            }
        }

        qsizetype hostEnd = 0;
        // Colons inside the brackets belong to the host. In "[::1]:80" the ']' is at 4, so hostEnd
        // becomes 5 and the port is "80".
        if (authority.startsWith(u'[')) {
            hostEnd = authority.indexOf(u']');
            if (hostEnd < 0)
                return std::nullopt;
            ++hostEnd;
            if (hostEnd < authority.size() && authority[hostEnd] != u':')
                return std::nullopt;
        } else {
            hostEnd = authority.indexOf(u':');
            if (hostEnd < 0)
                hostEnd = authority.size();
        }
        parts.host = authority.first(hostEnd).toString();
        // A colon with no digits gives an empty port, not an absent one, so joinUrl can write "h:"
        // back.
        if (hostEnd < authority.size()) {
            const QStringView port = authority.sliced(hostEnd + 1);
            for (const QChar c : port) {
                if (!isAsciiDigit(c))
                    return std::nullopt;
            }
            parts.port = port.toString();
        }
    }
    parts.path = rest.toString();
    return parts;
}

QString joinUrl(const UrlParts &parts)
{
    QString out;
    if (parts.scheme)
        out += *parts.scheme + u':';
    if (parts.hasAuthority) {
        out += u"//";
        if (parts.user) {
            out += *parts.user;
            if (parts.password)
                out += u':' + *parts.password;
            out += u'@';
        }
        out += parts.host;
        if (parts.port)
            out += u':' + *parts.port;
    }
    out += parts.path;
    if (parts.query)
        out += u'?' + *parts.query;
    if (parts.fragment)
        out += u'#' + *parts.fragment;
    return out;
}

std::optional<int> urlPortNumber(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : digits) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Testing after each digit keeps the next product small: at most 65535 * 10 + 9 = 655359,
        // so a long run of digits cannot overflow.
        if (value > 65535)
            return std::nullopt;
    }
    return value;
}

std::optional<QString> percentDecoded(QStringView text)
{
    if (!text.contains(u'%'))
        return text.toString();
    // Bytes are gathered first and decoded together, because one character can span several
    // escapes: "%C3%A9" is é only as a pair.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%') {
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes += char(high * 16 + low);
            i += 2;
        } else if (c.unicode() < 0x80) {
            bytes += char(c.unicode());
        } else {
            // Copy the rest of the unencoded run as UTF-8 (a lone surrogate fails below).
            qsizetype end = i;
            while (end < text.size() && text[end] != u'%')
                ++end;
            const QStringView run = text.sliced(i, end - i);
            // Checked before toUtf8, which would put a replacement in place of a lone surrogate
            // and so hide it.
            for (qsizetype k = 0; k < run.size(); ++k) {
                const QChar u = run[k];
                if (u.isLowSurrogate()
                    || (u.isHighSurrogate() && (k + 1 >= run.size() || !run[k + 1].isLowSurrogate())))
                    return std::nullopt;
            }
            bytes += run.toUtf8();
            // The loop's own increment then lands on `end`, the next '%' or the end of the text.
            i = end - 1;
        }
    }
    // Stateless makes a sequence cut short at the end, such as "%C3", an error instead of
    // something held for more input.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The conversion runs when the result becomes a QString, so naming that type here matters:
    // with `auto`, hasError would be asked before any decoding.
    QString decoded = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

} // namespace plenk
