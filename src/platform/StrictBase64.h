#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCborValue>

#include <optional>

namespace plenk::platform {

// Base64 exactly as QByteArray::toBase64 writes it by default: the standard alphabet with '+'
// and '/', padded with '=' to a multiple of four symbols, and the unused low bits of the last
// symbol zero. Anything else (whitespace, the URL alphabet, missing, misplaced or extra padding,
// a non-canonical last symbol) gives nullopt, so each byte string has one accepted text. Empty
// text is empty bytes. One pass, no intermediate copies.
[[nodiscard]] std::optional<QByteArray> decodeStrictBase64(QByteArrayView text);

// Appends the Base64 text of `bytes` to `out`, exactly as QByteArray::toBase64 writes it by
// default, straight into `out` (no text of its own is made).
void appendBase64(QByteArray &out, QByteArrayView bytes);

// The same for a string value of a parsed JSON tree, read from the tree's own UTF-8 or Latin-1
// data rather than through a QString; a value that is not a string gives nullopt.
[[nodiscard]] std::optional<QByteArray> decodeStrictBase64(const QCborValue &text);

} // namespace plenk::platform
