#pragma once

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace plenk::platform {

// Helpers for the stored formats, which are strict about types: a JSON string "1" is not the
// number 1, a fraction is not an integer, and a bool is not a number.

// Canonical UUID text: 36 characters, upper case, no braces.
[[nodiscard]] QString uuidText(const QUuid &uuid);
// Parses 36-character UUID text in either case; braces, other lengths and garbage give nullopt.
[[nodiscard]] std::optional<QUuid> parseUuid(QStringView text);
// A fresh random UUID.
[[nodiscard]] QUuid newUuid();

// Parses one JSON text into a CBOR tree that keeps what QJsonValue loses: a number written as
// an integer literal (no '.', 'e' or 'E') that fits in 64 bits becomes a CBOR integer, every
// other number a CBOR double. Object members keep their order; a repeated key keeps its last
// value. Trailing garbage, invalid UTF-8 and nesting deeper than 256 give nullopt.
[[nodiscard]] std::optional<QCborValue> parseJson(const QByteArray &bytes);

struct JsonWriteOptions {
    // Writes every "/" inside a string as "\/", as some stored formats are specified to.
    bool escapeSlashes = false;
    // Writes the members of every map ordered by key (UTF-16 code unit order) instead of as
    // inserted.
    bool sortKeys = false;
};

// Writes a CBOR tree (maps with string keys, arrays, strings, integers, doubles, bools, null)
// as compact JSON in one pass, keeping the order of map members unless told to sort them. Doubles use the shortest text
// that reads back to the same value; non-finite doubles are written as null.
[[nodiscard]] QByteArray toJson(const QCborValue &value, JsonWriteOptions options = {});

// The pieces of toJson, for writers that build a document without a CBOR tree: a string with
// its quotes, and a double as toJson writes it.
void appendJsonString(QByteArray &out, QStringView text, JsonWriteOptions options = {});
void appendJsonNumber(QByteArray &out, double value);

// Typed member reads of a parsed object: present and exactly of that JSON type, else nullopt.
[[nodiscard]] std::optional<QString> jsonString(const QCborMap &object, const QString &key);
[[nodiscard]] std::optional<bool> jsonBool(const QCborMap &object, const QString &key);
// An integer literal only: 1.0, 1e0 and "1" are not integers.
[[nodiscard]] std::optional<qint64> jsonInteger(const QCborMap &object, const QString &key);
// Any number, integer or fraction, as a double.
[[nodiscard]] std::optional<double> jsonNumber(const QCborMap &object, const QString &key);

// Wall-clock dates in stored records: double seconds since 2001-01-01T00:00:00Z.
inline constexpr double referenceDateUnixOffset = 978307200.0;
[[nodiscard]] constexpr double unixToReference(double unixSeconds)
{
    return unixSeconds - referenceDateUnixOffset;
}
[[nodiscard]] constexpr double referenceToUnix(double referenceSeconds)
{
    return referenceSeconds + referenceDateUnixOffset;
}

} // namespace plenk::platform
