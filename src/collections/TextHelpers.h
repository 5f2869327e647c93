#pragma once

#include <QString>
#include <QStringList>

namespace plenk {

// Small text rules shared by everything that stores or checks names the user or the disk gave
// us. "Character" means a user-perceived character (an extended grapheme cluster), "scalar" a
// Unicode code point. All functions are pure and may run on any thread.

// True when some element equals `text` by Unicode canonical equivalence (a precomposed é
// equals e + U+0301); never case-insensitive.
[[nodiscard]] bool containsString(const QStringList &list, const QString &text);

// True when any scalar is of general category Cc or Cf.
[[nodiscard]] bool containsControlCharacter(QStringView text);

// True for a white space or line break scalar (Zs, Zl, Zp, U+0009-U+000D, U+0085).
[[nodiscard]] bool isWhitespaceOrNewline(char32_t scalar);

// True when any scalar is white space or a line break (Zs, Zl, Zp, U+0009-U+000D, U+0085), or
// a control or format scalar.
[[nodiscard]] bool containsWhitespaceOrControl(QStringView text);

// `text` without white space and line breaks (as containsWhitespaceOrControl counts them, less
// the control and format scalars) at either end.
[[nodiscard]] QString trimWhitespace(const QString &text);

// The first `count` characters of `text` (the whole text when it is shorter).
[[nodiscard]] QString stringPrefix(qsizetype count, const QString &text);

// One one-scalar text per scalar of `text`: a space for a control or format scalar, else the
// scalar itself.
[[nodiscard]] QStringList replaceControlCharacters(QStringView text);

// The clean one-line title of anything stored: control and format scalars become spaces, white
// space is trimmed at both ends, the result is cut to 240 characters and trimmed again, and an
// empty result is "A little something". Every result is its own title.
[[nodiscard]] QString pocketTitle(QStringView text);

} // namespace plenk
