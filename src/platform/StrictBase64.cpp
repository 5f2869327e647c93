#include "platform/StrictBase64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace plenk::platform {

namespace {

// Four tables, one per position in a group of four symbols, each holding the symbol's six bits
// already shifted into place within the 24-bit group. A symbol outside the alphabet sets bit 24
// in every table, so one test per group catches it.
constexpr std::uint32_t badSymbol = 0x0100'0000;

constexpr int symbolValue(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

constexpr std::array<std::uint32_t, 256> shiftedTable(int shift)
{
    std::array<std::uint32_t, 256> table {};
    for (int c = 0; c < 256; ++c) {
        const int v = symbolValue(static_cast<unsigned char>(c));
        table[std::size_t(c)] = v < 0 ? badSymbol : std::uint32_t(v) << shift;
    }
    return table;
}

constexpr auto table0 = shiftedTable(18);
constexpr auto table1 = shiftedTable(12);
constexpr auto table2 = shiftedTable(6);
constexpr auto table3 = shiftedTable(0);

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two symbols of every 12-bit value: one look-up per half of a group of three bytes.
constexpr auto symbolPairs = [] {
    std::array<std::array<char, 2>, 4096> pairs {};
    for (std::size_t v = 0; v < pairs.size(); ++v)
        pairs[v] = {alphabet[v >> 6], alphabet[v & 63]};
    return pairs;
}();

} // namespace

void appendBase64(QByteArray &out, QByteArrayView bytes)
{
    const qsizetype start = out.size();
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char *o = out.data() + start;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype whole = bytes.size() / 3 * 3;
    for (qsizetype i = 0; i < whole; i += 3, o += 4) {
        const std::uint32_t group = std::uint32_t(p[i]) << 16 | std::uint32_t(p[i + 1]) << 8 | p[i + 2];
        std::memcpy(o, symbolPairs[group >> 12].data(), 2);
        std::memcpy(o + 2, symbolPairs[group & 0xfff].data(), 2);
    }
    const qsizetype rest = bytes.size() - whole;
    if (rest == 0)
        return;
    // One or two bytes left: their symbols, the unused low bits zero, then the padding.
    const std::uint32_t group = std::uint32_t(p[whole]) << 16 | (rest == 2 ? std::uint32_t(p[whole + 1]) << 8 : 0);
    o[0] = alphabet[group >> 18];
    o[1] = alphabet[(group >> 12) & 63];
    o[2] = rest == 2 ? alphabet[(group >> 6) & 63] : '=';
    o[3] = '=';
}

std::optional<QByteArray> decodeStrictBase64(QByteArrayView text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype size = text.size();
    if (size == 0)
        return QByteArray();
    if (size % 4 != 0)
        return std::nullopt;
    const int padding = p[size - 1] != '=' ? 0 : p[size - 2] != '=' ? 1 : 2;
    const qsizetype fullGroups = size / 4 - (padding ? 1 : 0);
    QByteArray out(size / 4 * 3 - padding, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());

    std::uint32_t bad = 0;
    bool unusedBitsSet = false;
    for (qsizetype g = 0; g < fullGroups; ++g, p += 4, o += 3) {
        const std::uint32_t v = table0[p[0]] | table1[p[1]] | table2[p[2]] | table3[p[3]];
        bad |= v;
        o[0] = static_cast<unsigned char>(v >> 16);
        o[1] = static_cast<unsigned char>(v >> 8);
        o[2] = static_cast<unsigned char>(v);
    }
    if (padding == 1) {
        // "xyz=": two bytes; the last symbol's two low bits are unused and must be zero.
        const std::uint32_t v = table0[p[0]] | table1[p[1]] | table2[p[2]];
        bad |= v;
        unusedBitsSet = (v & 0xFF) != 0;
        o[0] = static_cast<unsigned char>(v >> 16);
        o[1] = static_cast<unsigned char>(v >> 8);
    } else if (padding == 2) {
        // "xy==": one byte; the second symbol's four low bits are unused and must be zero.
        const std::uint32_t v = table0[p[0]] | table1[p[1]];
        bad |= v;
        unusedBitsSet = (v & 0xFFFF) != 0;
        o[0] = static_cast<unsigned char>(v >> 16);
    }
    if ((bad & badSymbol) != 0 || unusedBitsSet)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> decodeStrictBase64(const QCborValue &text)
{
    if (!text.isString())
        return std::nullopt;
    // The tree keeps a string as Latin-1 when it is ASCII and as UTF-16 otherwise, and offers no
    // view of either: its CBOR form is the string's UTF-8 after a short length header, one copy
    // of the bytes instead of a widening to UTF-16 and a narrowing back.
    const QByteArray cbor = text.toCbor();
    const auto first = cbor.isEmpty() ? 0u : static_cast<unsigned char>(cbor.front());
    const unsigned info = first & 0x1F;
    const qsizetype header = info < 24 ? 1 : info == 24 ? 2 : info == 25 ? 3 : info == 26 ? 5 : 9;
    if ((first & 0xE0) != 0x60 || info > 27 || cbor.size() < header)
        return std::nullopt; // not a definite-length text string: never written for a string value
    return decodeStrictBase64(QByteArrayView(cbor).sliced(header));
}

} // namespace plenk::platform
