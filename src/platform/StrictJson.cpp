/*
 * Reads JSON bytes into a QCborValue tree and writes such a tree back as JSON without white space.
 * Reading is one forward pass in which the first departure from the grammar ends the whole parse
 * with nullopt, so a partial tree never comes out. Writing walks the tree recursively and appends
 * to one QByteArray. Integers and doubles are kept apart: whole numbers that fit 64 bits stay
 * integers, and doubles are written with a point or an exponent. Small helpers fetch typed members
 * from a parsed object and convert UUIDs to and from text.
 */
#include "platform/StrictJson.h"

#include <QStringDecoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>

namespace plenk::platform {

// Gives the 36-character form with dashes and upper-case digits. parseUuid takes either case, so
// text from here reads back to the same value.
QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// Checks the shape by hand before Qt converts it, so the form with braces (38 characters) is
// refused by its length alone.
std::optional<QUuid> parseUuid(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = text[i];
        // The dashes split the digits 8-4-4-4-12, which puts them at indexes 8, 13, 18 and 23; the
        // other 32 places must hold hex digits.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex)
            return std::nullopt;
    }
    const QUuid uuid = QUuid::fromString(text);
    // QUuid reports a failed conversion as the null UUID, which is also a legal value. Comparing
    // with the all-zero text tells the two apart.
    if (uuid.isNull() && text != u"00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return uuid;
}

QUuid newUuid()
{
    return QUuid::createUuid();
}

namespace {

// A recursive-descent parser over borrowed bytes, which must outlive it. On success each parse
// method leaves m_p just after what it read. On failure the position no longer matters, because
// callers pass the nullopt straight up and nothing is tried again.
class Parser {
public:
    explicit Parser(const QByteArray &bytes)
        : m_p(bytes.constData())
        , m_end(bytes.constData() + bytes.size())
    {
    }

    std::optional<QCborValue> document()
    {
        auto value = parseValue(0);
        skipSpace();
        // Only white space may follow the value, so "1 2" is refused although its first number is
        // fine. Empty input already fails in parseValue.
        if (!value || m_p != m_end)
            return std::nullopt;
        return value;
    }

private:
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    bool literal(std::string_view word)
    {
        // The length is compared first so that the view never reaches past m_end. What follows the
        // word is left to the caller: in "truex" the "x" is neither a separator nor the end, and
        // the parse fails there.
        if (size_t(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word)
            return false;
        m_p += word.size();
        return true;
    }

    std::optional<QCborValue> parseValue(int depth)
    {
        // Bounds the recursion so that deeply nested input cannot exhaust the stack. The outermost
        // value has depth 0, so 257 arrays inside each other still parse and one more is refused.
        if (depth > 256)
            return std::nullopt;
        skipSpace();
        if (m_p >= m_end)
            return std::nullopt;
        switch (*m_p) {
        case '{':
            return parseObject(depth);
        case '[':
            return parseArray(depth);
        case '"': {
            auto s = parseString();
            return s ? std::optional<QCborValue>(*s) : std::nullopt;
        }
        case 't':
            return literal("true") ? std::optional<QCborValue>(true) : std::nullopt;
        case 'f':
            return literal("false") ? std::optional<QCborValue>(false) : std::nullopt;
        case 'n':
            // A JSON null is a value inside the optional, distinct from the empty optional that
            // means a failed parse.
            return literal("null") ? std::optional<QCborValue>(QCborValue(nullptr)) : std::nullopt;
        default:
            return parseNumber();
        }
    }

    std::optional<QCborValue> parseObject(int depth)
    {
        ++m_p; // '{'
        QCborMap map;
        skipSpace();
        // The empty object is handled before the loop, because the loop demands a member on each
        // turn. That is also what refuses a trailing comma: after "," the next thing must be a
        // quote.
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return QCborValue(map);
        }
        while (true) {
            skipSpace();
            if (m_p >= m_end || *m_p != '"')
                return std::nullopt;
            auto key = parseString();
            if (!key)
                return std::nullopt;
            skipSpace();
            if (m_p >= m_end || *m_p != ':')
                return std::nullopt;
            ++m_p;
            auto value = parseValue(depth + 1);
            if (!value)
                return std::nullopt;
            // Inserting under a key that is already present replaces its value, so {"a":1,"a":2}
            // gives a = 2.
            map.insert(*key, *value);
            skipSpace();
            if (m_p >= m_end)
                return std::nullopt;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == '}') {
                ++m_p;
                return QCborValue(map);
            }
            return std::nullopt;
        }
    }

    std::optional<QCborValue> parseArray(int depth)
    {
        ++m_p; // '['
        QCborArray array;
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return QCborValue(array);
        }
        // As in parseObject, a comma must be followed by another element. In "[1,]" the "]"
        // reaches parseNumber, which refuses it.
        while (true) {
            auto value = parseValue(depth + 1);
            if (!value)
                return std::nullopt;
            array.append(*value);
            skipSpace();
            if (m_p >= m_end)
                return std::nullopt;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == ']') {
                ++m_p;
                return QCborValue(array);
            }
            return std::nullopt;
        }
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    std::optional<char16_t> parseHex4()
    {
        if (m_end - m_p < 4)
            return std::nullopt;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexValue(m_p[i]);
            if (h < 0)
                return std::nullopt;
            v = v * 16 + h;
        }
        m_p += 4;
        return char16_t(v);
    }

    // Text between escapes is gathered as a run of raw bytes and decoded in one go, while escapes
    // are appended directly. Looking at single bytes is enough to find the quote and the
    // backslash, since every byte of a multi-byte UTF-8 sequence is 0x80 or above.
    std::optional<QString> parseString()
    {
        ++m_p; // opening quote
        QString out;
        const char *runStart = m_p;
        // Decodes the bytes from runStart up to runEnd. The stateless decoder reports a sequence
        // cut off at the end of the run as an error, so a character cannot be split by an escape
        // or by the closing quote. runStart is captured by reference and follows the update at the
        // end of the loop.
        auto flushRun = [&](const char *runEnd) -> bool {
            if (runEnd == runStart)
                return true;
            QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            const QString part = decoder(QByteArrayView(runStart, runEnd - runStart));
            if (decoder.hasError())
                return false;
            out += part;
            return true;
        };
        while (m_p < m_end) {
            // Unsigned, so that UTF-8 bytes from 0x80 on do not turn negative and fail the control
            // character test below.
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                if (!flushRun(m_p))
                    return std::nullopt;
                ++m_p;
                return out;
            }
            if (c < 0x20)
                return std::nullopt;
            if (c != '\\') {
                ++m_p;
                continue;
            }
            if (!flushRun(m_p))
                return std::nullopt;
            ++m_p;
            if (m_p >= m_end)
                return std::nullopt;
            const char e = *m_p++;
            switch (e) {
            case '"':
                out += u'"';
                break;
            case '\\':
                out += u'\\';
                break;
            case '/':
                out += u'/';
                break;
            case 'b':
                out += u'\b';
                break;
            case 'f':
                out += u'\f';
                break;
            case 'n':
                out += u'\n';
                break;
            case 'r':
                out += u'\r';
                break;
            case 't':
                out += u'\t';
                break;
            case 'u': {
                auto unit = parseHex4();
                if (!unit)
                    return std::nullopt;
                // Lone surrogates are refused: they cannot be stored as valid text.
                if (QChar::isHighSurrogate(*unit)) {
                    if (m_end - m_p < 6 || m_p[0] != '\\' || m_p[1] != 'u')
                        return std::nullopt;
                    m_p += 2;
                    auto low = parseHex4();
                    if (!low || !QChar::isLowSurrogate(*low))
                        return std::nullopt;
                    out += QChar(*unit);
                    out += QChar(*low);
                } else if (QChar::isLowSurrogate(*unit)) {
                    return std::nullopt;
                } else {
                    out += QChar(*unit);
                }
                break;
            }
            default:
                return std::nullopt;
            }
            // The next run starts after the escape; otherwise the bytes of the escape would be
            // decoded into the text a second time.
            runStart = m_p;
        }
        // The input ended before a closing quote.
        return std::nullopt;
    }

    // Walks the JSON number grammar first and only then converts the span from start to m_p. This
    // keeps out forms that from_chars takes but JSON does not, such as "inf" or "1.".
    std::optional<QCborValue> parseNumber()
    {
        const char *start = m_p;
        bool integral = true;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p >= m_end || !std::isdigit(static_cast<unsigned char>(*m_p)))
            return std::nullopt;
        // A leading zero stands alone. In "012" the number ends after the "0", and the caller then
        // refuses the "1" as neither a separator nor the end.
        if (*m_p == '0') {
            ++m_p;
        } else {
            while (m_p < m_end && std::isdigit(static_cast<unsigned char>(*m_p)))
                ++m_p;
        }
        if (m_p < m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            if (m_p >= m_end || !std::isdigit(static_cast<unsigned char>(*m_p)))
                return std::nullopt;
            while (m_p < m_end && std::isdigit(static_cast<unsigned char>(*m_p)))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p >= m_end || !std::isdigit(static_cast<unsigned char>(*m_p)))
                return std::nullopt;
            while (m_p < m_end && std::isdigit(static_cast<unsigned char>(*m_p)))
                ++m_p;
        }
        // A whole number outside the qint64 range is not an error but falls through to the double:
        // 9223372036854775807 stays an integer, while 9223372036854775808 becomes a double.
        if (integral) {
            qint64 v = 0;
            const auto [ptr, ec] = std::from_chars(start, m_p, v);
            if (ec == std::errc() && ptr == m_p)
                return QCborValue(v);
        }
        double d = 0;
        // from_chars ignores the locale, so the point is the decimal separator whatever the user's
        // language settings.
        const auto [ptr, ec] = std::from_chars(start, m_p, d);
        if (ptr != m_p)
            return std::nullopt;
        if (ec == std::errc::result_out_of_range) {
            // from_chars leaves the value untouched here: a number too close to zero reads as
            // zero, one too large for a double is refused.
            if (!tooSmallForDouble(start, m_p))
                return std::nullopt;
            // The sign survives underflow: "-1e-400" reads as -0.0.
            d = *start == '-' ? -0.0 : 0.0;
        } else if (ec != std::errc()) {
            return std::nullopt;
        }
        if (!std::isfinite(d))
            return std::nullopt;
        return QCborValue(d);
    }

    // For a well-formed number that a double cannot hold: whether the power of ten of its first
    // non-zero digit is negative (it underflows) rather than not (it overflows).
    static bool tooSmallForDouble(const char *p, const char *end)
    {
        if (*p == '-')
            ++p;
        const char *q = p;
        while (q < end && std::isdigit(static_cast<unsigned char>(*q)))
            ++q;
        // With q at the end of the whole digits, the first digit stands for ten to the power of
        // their count less one: "123" gives 2.
        qint64 power = qint64(q - p) - 1;
        if (q - p == 1 && *p == '0') {
            qint64 zeros = 0;
            if (q < end && *q == '.') {
                for (++q; q < end && *q == '0'; ++q)
                    ++zeros;
            }
            // Behind a lone zero the first non-zero digit comes after the zeros of the fraction:
            // "0.00123" has two of them, so its power is -3.
            power = -(zeros + 1);
        }
        while (q < end && *q != 'e' && *q != 'E')
            ++q;
        qint64 exponent = 0;
        if (q < end) {
            ++q;
            const bool negative = *q == '-';
            if (*q == '+' || *q == '-')
                ++q;
            // Saturates: beyond a billion the sign alone decides.
            for (; q < end; ++q)
                exponent = std::min<qint64>(exponent * 10 + (*q - '0'), 1000000000);
            if (negative)
                exponent = -exponent;
        }
        // "123e400" gives 2 + 400, an overflow; "0.00123e-400" gives -3 - 400, an underflow. The
        // written exponent alone would not do, since a long row of zeros can outweigh it.
        return power + exponent < 0;
    }

    // The next unread byte. It may equal m_end, so it is compared with m_end before it is read.
    const char *m_p;
    const char *m_end;
};

// Writes one code point as one to four bytes and returns the place after them. The caller provides
// the room and must not pass a surrogate. U+00E9 becomes 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
char *putUtf8(char *p, char32_t scalar)
{
    if (scalar < 0x80) {
        *p++ = char(scalar);
    } else if (scalar < 0x800) {
        *p++ = char(0xC0 | (scalar >> 6));
        *p++ = char(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        *p++ = char(0xE0 | (scalar >> 12));
        *p++ = char(0x80 | ((scalar >> 6) & 0x3F));
        *p++ = char(0x80 | (scalar & 0x3F));
    } else {
        *p++ = char(0xF0 | (scalar >> 18));
        *p++ = char(0x80 | ((scalar >> 12) & 0x3F));
        *p++ = char(0x80 | ((scalar >> 6) & 0x3F));
        *p++ = char(0x80 | (scalar & 0x3F));
    }
    return p;
}

// Copies without the terminating zero and returns the place after the text; the caller provides
// the room.
char *putText(char *p, const char *text)
{
    while (*text)
        *p++ = *text++;
    return p;
}

// A multiple of 16, because the SSE2 loop takes sixteen units a turn. It is also the number of
// bytes copyPlainBlock writes even when it answers false, so that much room must be left at its
// output.
constexpr qsizetype plainBlock = 32;

// Writes `plainBlock` units to `p` as bytes and tells whether each stands for itself in a JSON
// string: printable ASCII but the quote, the backslash and `slash`. When not, what was written
// is garbage to be written over.
bool copyPlainBlock(const char16_t *units, char *p, char16_t slash)
{
#if defined(__SSE2__)
    // Sixteen units at a time, narrowed with saturation: a unit above 0xFF becomes 0xFF and one
    // from 0x8000 on becomes 0, so that every unit outside ASCII fails the signed test below 0x20.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i escapedSlash = _mm_set1_epi8(char(slash));
    int odd = 0;
    for (qsizetype k = 0; k < plainBlock; k += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + k));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + k + 8));
        const __m128i bytes = _mm_packus_epi16(low, high);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + k), bytes);
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(bytes, space), _mm_cmpeq_epi8(bytes, quote)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmpeq_epi8(bytes, escapedSlash)));
        // One bit for each byte that needs an escape or more than one byte; the block is plain
        // when no bit was set in either turn.
        odd |= _mm_movemask_epi8(special);
    }
    return odd == 0;
#else
    quint16 odd = 0;
    for (qsizetype j = 0; j < plainBlock; ++j) {
        const quint16 u = units[j];
        p[j] = char(u);
        // Each test gives 0xFFFF or 0, without a branch. The subtraction wraps in 16 bits, so one
        // comparison covers both ends of the range: 0x1F becomes 0xFFFF and 0x80 becomes 0x60, and
        // both are refused.
        odd |= quint16(-quint16(quint16(u - 0x20) >= 0x60)) | quint16(-quint16(u == u'"'))
            | quint16(-quint16(u == u'\\')) | quint16(-quint16(u == slash));
    }
    return odd == 0;
#endif
}

void writeString(QByteArray &out, QStringView s, const JsonWriteOptions &options)
{
    appendJsonString(out, s, options);
}

} // namespace

// One pass over the UTF-16 units straight into the output's storage: no temporary string per
// character, so a note of 100,000 characters costs one allocation at most. Units that stand for
// themselves are copied a block at a time.
void appendJsonString(QByteArray &out, QStringView s, JsonWriteOptions options)
{
    const qsizetype start = out.size();
    const qsizetype n = s.size();
    const char16_t *units = s.utf16();
    // Room for the usual case of one byte per unit, and the quotes; grown to the worst case for
    // the rest (six bytes per unit, "\u001f") at the first unit that needs more.
    out.resize(start + n + 2);
    char *p = out.data() + start;
    bool roomy = false;
    *p++ = '"';
    // A unit that is its own text: printable ASCII but the quote, the backslash and, when
    // escaped, the slash (which otherwise takes the quote's place in the test).
    const char16_t slash = options.escapeSlashes ? u'/' : u'"';
    qsizetype i = 0;
    while (i < n) {
        // The room suffices even for a refused block: at least one byte is kept for each unit
        // still to come, and the test makes sure that 32 of them remain.
        if (i + plainBlock <= n && copyPlainBlock(units + i, p, slash)) {
            p += plainBlock;
            i += plainBlock;
            continue;
        }
        // Unit by unit to the end of this block.
        const qsizetype blockEnd = std::min(n, i + plainBlock);
        while (i < blockEnd) {
            const char16_t u = units[i];
            if (u >= 0x20 && u < 0x80 && u != u'"' && u != u'\\' && u != slash) {
                *p++ = char(u);
                ++i;
                continue;
            }
            if (!roomy) {
                const qsizetype used = p - out.constData();
                // Counts all the units left at six bytes each, plus the closing quote, so growing
                // once is enough: with 100 units and i at 40 that is 361 bytes beyond those used.
                // The resize may move the storage, hence the new p.
                out.resize(used + 6 * (n - i) + 1);
                p = out.data() + used;
                roomy = true;
            }
            switch (u) {
            case u'"':
                p = putText(p, "\\\"");
                break;
            case u'\\':
                p = putText(p, "\\\\");
                break;
            // Reached only when slashes are escaped; otherwise the plain test above has already
            // copied the slash.
            case u'/':
                p = putText(p, "\\/");
                break;
            case u'\n':
                p = putText(p, "\\n");
                break;
            case u'\r':
                p = putText(p, "\\r");
                break;
            case u'\t':
                p = putText(p, "\\t");
                break;
            case u'\b':
                p = putText(p, "\\b");
                break;
            case u'\f':
                p = putText(p, "\\f");
                break;
            default:
                if (u < 0x20) {
                    static constexpr char hex[] = "0123456789abcdef";
                    p = putText(p, "\\u00");
                    *p++ = hex[u >> 4];
                    *p++ = hex[u & 0xF];
                } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
                    p = putUtf8(p, QChar::surrogateToUcs4(u, units[i + 1]));
                    // The pair is one character, so its second unit is skipped here and the first
                    // by the increment after the switch.
                    ++i;
                } else if (QChar::isSurrogate(u)) {
                    // A lone surrogate has no UTF-8 form.
                    p = putUtf8(p, QChar::ReplacementCharacter);
                } else {
                    p = putUtf8(p, u);
                }
            }
            ++i;
        }
    }
    *p++ = '"';
    // Drops the room that was reserved but not used; p stands just after the closing quote.
    out.truncate(p - out.constData());
}

void appendJsonNumber(QByteArray &out, double value)
{
    // JSON has no text for infinity or NaN, so these are written as null and do not read back as
    // numbers.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[64];
    // Writes the shortest text that reads back as the same double. That is at most 24 characters,
    // as in "-2.2250738585072014e-308", so the buffer cannot run out.
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string_view text(buf, size_t(ptr - buf));
    out += QByteArrayView(text.data(), qsizetype(text.size()));
    // Keep a double a double when read back: 3 becomes 3.0.
    if (text.find_first_of(".eE") == std::string_view::npos)
        out += ".0";
}

namespace {

// Calls itself for members and elements, passing the options down so that they hold at every
// level. The first flag puts commas between items only, which leaves empty containers as {} and
// [].
void writeValue(QByteArray &out, const QCborValue &value, const JsonWriteOptions &options)
{
    switch (value.type()) {
    case QCborValue::Map: {
        out += '{';
        bool first = true;
        const QCborMap map = value.toMap();
        // Sorting makes the text independent of the order in which members were inserted. The
        // members are copied to a list because the map itself is const here and keeps its own
        // order.
        if (options.sortKeys) {
            QList<std::pair<QString, QCborValue>> members;
            members.reserve(map.size());
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                members.emplaceBack(it.key().toString(), it.value());
            // QString's operator compares UTF-16 units and not by language rules, so the order is
            // the same on every system and "B" comes before "a".
            std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            for (const auto &[key, member] : members) {
                if (!first)
                    out += ',';
                first = false;
                writeString(out, key, options);
                out += ':';
                writeValue(out, member, options);
            }
        } else {
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                if (!first)
                    out += ',';
                first = false;
                // A key that is not a string turns into an empty one here. Trees from parseJson
                // have string keys only; a tree built by hand needs them too.
                writeString(out, it.key().toString(), options);
                out += ':';
                writeValue(out, it.value(), options);
            }
        }
        out += '}';
        break;
    }
    case QCborValue::Array: {
        out += '[';
        bool first = true;
        for (const QCborValue &element : value.toArray()) {
            if (!first)
                out += ',';
            first = false;
            writeValue(out, element, options);
        }
        out += ']';
        break;
    }
    case QCborValue::String:
        writeString(out, value.toString(), options);
        break;
    // Written without a point, so that parseNumber makes it an integer again.
    case QCborValue::Integer:
        out += QByteArray::number(value.toInteger());
        break;
    case QCborValue::Double:
        appendJsonNumber(out, value.toDouble());
        break;
    case QCborValue::True:
        out += "true";
        break;
    case QCborValue::False:
        out += "false";
        break;
    // Takes JSON null and also the kinds JSON cannot express, such as undefined values and byte
    // arrays.
    default:
        out += "null";
        break;
    }
}

} // namespace

// A document that is just "null" gives an optional holding a null value; nullopt means that the
// text was refused.
std::optional<QCborValue> parseJson(const QByteArray &bytes)
{
    return Parser(bytes).document();
}

QByteArray toJson(const QCborValue &value, JsonWriteOptions options)
{
    QByteArray out;
    writeValue(out, value, options);
    return out;
}

// A missing key yields an undefined value, which fails the type test just like a value of another
// type. The caller therefore gets nullopt in both cases, here and in the three functions below.
std::optional<QString> jsonString(const QCborMap &object, const QString &key)
{
    const QCborValue v = object.value(key);
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

std::optional<bool> jsonBool(const QCborMap &object, const QString &key)
{
    const QCborValue v = object.value(key);
    return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

// Goes by the stored type and not by the value: a member written as 3.0 was parsed as a double and
// gives nullopt here, while jsonNumber accepts it.
std::optional<qint64> jsonInteger(const QCborMap &object, const QString &key)
{
    const QCborValue v = object.value(key);
    return v.isInteger() ? std::optional(v.toInteger()) : std::nullopt;
}

std::optional<double> jsonNumber(const QCborMap &object, const QString &key)
{
    const QCborValue v = object.value(key);
    // Takes integers too, since "3" is parsed as one. Beyond 2^53 the conversion may round:
    // 9007199254740993 comes back as 9007199254740992.
    if (v.isInteger())
        return double(v.toInteger());
    if (v.isDouble())
        return v.toDouble();
    return std::nullopt;
}

} // namespace plenk::platform
