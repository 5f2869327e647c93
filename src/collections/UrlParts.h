#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace plenk {

// The parts of a URI reference as RFC 3986 splits it (section 3 and appendix B), without any
// decoding or normalisation: every part keeps the text it was written with. Non-ASCII text is
// kept as typed. An absent part differs from an empty one ("http://h?" has an empty query).
struct UrlParts {
    std::optional<QString> scheme;
    bool hasAuthority = false;
    std::optional<QString> user;
    std::optional<QString> password;
    QString host; // with brackets for an IP literal
    std::optional<QString> port; // digits as written
    QString path;
    std::optional<QString> query;
    std::optional<QString> fragment;

    friend bool operator==(const UrlParts &, const UrlParts &) = default;
};

// Splits `text`; nullopt when the scheme is malformed, an IP literal is not closed, or the port
// is not made of digits.
[[nodiscard]] std::optional<UrlParts> splitUrl(QStringView text);

// Puts the parts back together; joinUrl(*splitUrl(t)) == t for every text that splits.
[[nodiscard]] QString joinUrl(const UrlParts &parts);

// The port as a number, or nullopt when it has no digits or is above 65535.
[[nodiscard]] std::optional<int> urlPortNumber(QStringView digits);

// Removes percent-encoding strictly: every "%" must be followed by two hexadecimal digits, and
// the decoded bytes must be valid UTF-8. nullopt otherwise.
[[nodiscard]] std::optional<QString> percentDecoded(QStringView text);

} // namespace plenk
