/*
 * Gathers what the report says about app and system. The app values come from build macros; the
 * system name is read from an os-release file, parsed into a table of keys and picked from it with
 * fallbacks. A file that cannot be read or an unusable value becomes empty text on the way up, so
 * the next source is tried, and only the last step turns empty into "Unknown".
 */
#include "settings/feedback/FeedbackVersions.h"

#include "collections/TextHelpers.h"
#include "platform/LocalFiles.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace plenk {

namespace {

constexpr qint64 osReleaseLimit = 16 * 1024;
constexpr qsizetype systemNameLimit = 100;

QString unknownIfEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("Unknown") : text;
}

// One os-release value: shell-style quoting with double or single quotes; inside double quotes
// a backslash escapes the next character. Invalid quoting gives nothing.
std::optional<QString> unquote(QStringView raw)
{
    if (raw.isEmpty())
        return QString();
    const QChar first = raw.front();
    if (first != u'"' && first != u'\'')
        return raw.toString();
    // A lone quote is both first and last character, so the length is tested before the ends are
    // compared.
    if (raw.size() < 2 || raw.back() != first)
        return std::nullopt;
    const QStringView inner = raw.mid(1, raw.size() - 2);
    if (first == u'\'')
        return inner.contains(u'\'') ? std::nullopt : std::optional<QString>(inner.toString());
    QString value;
    // The text a\"b gives a"b: the backslash moves i on and the quote behind it is appended
    // unchecked. A bare quote, or a backslash at the end, makes the value invalid.
    for (qsizetype i = 0; i < inner.size(); ++i) {
        QChar c = inner[i];
        if (c == u'\\') {
            if (++i == inner.size())
                return std::nullopt;
            c = inner[i];
        } else if (c == u'"') {
            return std::nullopt;
        }
        value.append(c);
    }
    return value;
}

QHash<QString, QString> parseOsRelease(const QByteArray &bytes)
{
    QHash<QString, QString> values;
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        const qsizetype equals = trimmed.indexOf(u'=');
        // Covers both a line without = (-1) and one with nothing before it (0).
        if (equals <= 0)
            continue;
        // A badly quoted value drops only its own line; a repeated key keeps the last valid one.
        if (const auto value = unquote(QStringView(trimmed).mid(equals + 1)))
            values.insert(trimmed.left(equals), *value);
    }
    return values;
}

QString clean(const QString &text)
{
    if (containsControlCharacter(text))
        return {};
    // Trimmed first so leading blanks don't use up the limit, and again because the cut can leave
    // a blank at the end.
    return stringPrefix(systemNameLimit, text.trimmed()).trimmed();
}

QString systemNameFrom(const QString &path)
{
    // Resolve a link first: the bounded reader refuses a link at the final component.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return {};
    const auto bytes = platform::readBoundedFile(target, osReleaseLimit, {.allowHardLinks = true});
    if (!bytes)
        return {};
    const QHash<QString, QString> values = parseOsRelease(*bytes);
    if (const QString pretty = clean(values.value(QStringLiteral("PRETTY_NAME"))); !pretty.isEmpty())
        return pretty;
    const QString name = clean(values.value(QStringLiteral("NAME")));
    if (name.isEmpty())
        return {};
    const QString version = clean(values.value(QStringLiteral("VERSION_ID")));
    // "Debian" and "12" become "Debian 12". The joined text is cleaned again because two parts
    // that each fit the limit can exceed it together.
    return version.isEmpty() ? name : clean(name + u' ' + version);
}

} // namespace

QString readSystemName(const QString &etcPath, const QString &usrPath)
{
    QString name = systemNameFrom(etcPath);
    if (name.isEmpty())
        name = systemNameFrom(usrPath);
    return unknownIfEmpty(name);
}

FeedbackVersions FeedbackVersions::current()
{
    return {
        .appVersion = unknownIfEmpty(QStringLiteral(PLENK_APP_VERSION)),
        .build = unknownIfEmpty(QStringLiteral(PLENK_BUILD_NUMBER)),
        .macOS = readSystemName(),
    };
}

QString FeedbackVersions::reportLines() const
{
    return QStringLiteral("plenk. version: ") + appVersion + QStringLiteral(" (") + build
        + QStringLiteral(")\nSystem: ") + macOS;
}

} // namespace plenk
