#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace plenk {

// The most applications the personal shelf holds.
inline constexpr qsizetype personalShelfCapacity = 24;

// One of the user's own applications on the shelf: a desktop entry, remembered by a bookmark.
struct PersonalShelfApp {
    QUuid id; // kept when the entry is located again
    QString name; // the entry's localised name
    QString bundleIdentifier; // the desktop-file id, such as "org.example.Tool.desktop"
    QString path; // the entry's resolved path when chosen or last located
    QByteArray bookmarkData; // the bookmark of the path as chosen

    friend bool operator==(const PersonalShelfApp &, const PersonalShelfApp &) = default;
};

// A desktop entry that passed every check.
struct AppBundleInspection {
    QString name;
    QString bundleIdentifier;
    QString path;
    QString iconName; // the entry's Icon: a theme name or an absolute file path; may be empty

    friend bool operator==(const AppBundleInspection &, const AppBundleInspection &) = default;
};

// Every failure of a shelf entry, each shown as one fixed sentence.
enum class PersonalShelfError {
    invalidApp,
    unsupportedApp,
    missing,
    needsAccess,
    staleBookmark,
    movedApp,
    wrongApp,
    duplicate,
    full,
    launchFailed,
};

[[nodiscard]] QString message(PersonalShelfError error);

// The last known state of one application; only launchFailed carries a text.
class PersonalShelfAppStatus {
public:
    enum class Kind { launchFailed, unchecked, ready, missing, needsAccess };

    PersonalShelfAppStatus() = default;
    static PersonalShelfAppStatus unchecked() { return PersonalShelfAppStatus(Kind::unchecked); }
    static PersonalShelfAppStatus ready() { return PersonalShelfAppStatus(Kind::ready); }
    static PersonalShelfAppStatus missing() { return PersonalShelfAppStatus(Kind::missing); }
    static PersonalShelfAppStatus needsAccess() { return PersonalShelfAppStatus(Kind::needsAccess); }
    static PersonalShelfAppStatus launchFailed(const QString &text)
    {
        return PersonalShelfAppStatus(Kind::launchFailed, text);
    }

    // The status a failed check or launch leaves behind.
    [[nodiscard]] static PersonalShelfAppStatus forFailure(PersonalShelfError error);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The one-line text shown under the tile.
    [[nodiscard]] QString message() const;

    friend bool operator==(const PersonalShelfAppStatus &, const PersonalShelfAppStatus &) = default;

private:
    explicit PersonalShelfAppStatus(Kind kind, QString text = {})
        : m_kind(kind)
        , m_text(std::move(text))
    {
    }

    Kind m_kind = Kind::unchecked;
    QString m_text;
};

// The saved list: a compact JSON array of objects with "id" (upper-case UUID), "name",
// "bundleIdentifier", "path" and "bookmarkData" (Base64), every "/" written "\/".
[[nodiscard]] QByteArray encodePersonalShelf(const QList<PersonalShelfApp> &apps);
// Strict reading: nullopt when the bytes are not such an array or an element lacks a member or
// holds one of the wrong type. Other members are ignored.
[[nodiscard]] std::optional<QList<PersonalShelfApp>> decodePersonalShelf(const QByteArray &bytes);
// Drops incomplete elements and repeats (by id, then identifier without regard to case, then
// path; each key counts as seen once its own test passes) and keeps the first 24.
[[nodiscard]] QList<PersonalShelfApp> filterPersonalShelf(const QList<PersonalShelfApp> &decoded);

} // namespace plenk
