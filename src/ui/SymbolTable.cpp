// The one table from symbol names to freedesktop icon names (Adwaita's symbolic set), or to
// "plenk-" names that SymbolImages.cpp draws itself where the set has no fitting icon. Names
// missing here, or mapped to an icon the theme lacks, are drawn by the stand-in. Keep the
// table sorted by symbol name.

#include "ui/SymbolImages.h"

#include <QHash>

namespace plenk {

namespace {

// Holds bare pointers to string literals so that the whole table can be constexpr; the QStrings
// are made later, in freedesktopIconName. Neither pointer may be null, because both are converted
// there without a check.
struct SymbolEntry {
    // The whole name is the key, compared case-sensitively with no fallback to a shorter one:
    // "speaker" and "speaker.slash" are unrelated entries.
    const char16_t *symbol;
    // Need not be unique: "pause" and "pause.circle" share one icon. A name starting with "plenk-"
    // skips the icon theme and goes to drawOwnSymbol, which must have a branch for it.
    const char16_t *icon;
};

// The sorting helps people find entries and spot duplicates; the lookup goes through a hash and
// does not depend on it.
constexpr SymbolEntry symbolTable[] = {
    {u"app", u"application-x-executable-symbolic"}, {u"app.dashed", u"application-x-addon-symbolic"},
    {u"arrow.clockwise", u"view-refresh-symbolic"}, {u"arrow.counterclockwise", u"edit-undo-symbolic"},
    {u"arrow.down", u"go-down-symbolic"}, {u"arrow.left", u"go-previous-symbolic"},
    {u"arrow.right", u"go-next-symbolic"}, {u"arrow.up", u"go-up-symbolic"},
    {u"arrow.up.left.and.arrow.down.right", u"view-fullscreen-symbolic"}, {u"arrow.up.right", u"go-jump-symbolic"},
    {u"arrow.uturn.backward", u"edit-undo-symbolic"}, {u"battery.100percent", u"battery-level-100-symbolic"},
    {u"bubble.left", u"chat-message-new-symbolic"}, {u"bubble.left.and.bubble.right", u"chat-message-new-symbolic"},
    {u"calendar", u"x-office-calendar-symbolic"}, {u"checkmark.circle", u"emblem-ok-symbolic"},
    {u"checkmark.circle.fill", u"emblem-ok-symbolic"}, {u"circle", u"radio-symbolic"},
    {u"circle.fill", u"media-record-symbolic"}, {u"clock", u"preferences-system-time-symbolic"},
    {u"cloud.bolt.rain", u"weather-storm-symbolic"}, {u"cloud.rain", u"weather-showers-symbolic"},
    {u"cpu", u"computer-symbolic"}, {u"cup.and.saucer", u"emoji-food-symbolic"},
    {u"cursorarrow", u"input-mouse-symbolic"}, {u"desktopcomputer", u"computer-symbolic"},
    {u"exclamationmark.circle", u"dialog-warning-symbolic"},
    {u"externaldrive.badge.exclamationmark", u"drive-harddisk-symbolic"}, {u"eye", u"view-reveal-symbolic"},
    {u"flag", u"emoji-flags-symbolic"}, {u"flame", u"plenk-flame"}, {u"folder", u"folder-symbolic"},
    {u"folder.badge.gearshape", u"folder-saved-search-symbolic"}, {u"hand.raised", u"action-unavailable-symbolic"},
    {u"hourglass", u"plenk-hourglass"}, {u"info.circle", u"dialog-information-symbolic"},
    {u"internaldrive", u"drive-harddisk-symbolic"}, {u"keyboard", u"input-keyboard-symbolic"},
    {u"leaf", u"emoji-nature-symbolic"}, {u"lightbulb", u"display-brightness-symbolic"},
    {u"link", u"insert-link-symbolic"}, {u"memorychip", u"media-flash-symbolic"},
    {u"menubar.rectangle", u"focus-top-bar-symbolic"}, {u"minus", u"list-remove-symbolic"},
    {u"moon.stars", u"weather-clear-night-symbolic"}, {u"note.text", u"text-x-generic-symbolic"},
    {u"opticaldisc", u"media-optical-symbolic"}, {u"package", u"package-x-generic-symbolic"},
    {u"pause", u"media-playback-pause-symbolic"}, {u"pause.circle", u"media-playback-pause-symbolic"},
    {u"photo", u"image-x-generic-symbolic"}, {u"photo.badge.plus", u"insert-image-symbolic"},
    {u"play", u"media-playback-start-symbolic"}, {u"play.circle", u"media-playback-start-symbolic"},
    {u"plus", u"list-add-symbolic"}, {u"puzzlepiece.extension", u"application-x-addon-symbolic"},
    {u"rectangle.and.pencil.and.ellipsis", u"document-edit-symbolic"},
    {u"rectangle.compress.vertical", u"view-restore-symbolic"},
    {u"rectangle.expand.vertical", u"view-fullscreen-symbolic"}, {u"sidebar.left", u"sidebar-show-symbolic"},
    {u"slider.horizontal.3", u"preferences-system-symbolic"}, {u"speaker", u"audio-speakers-symbolic"},
    {u"speaker.slash", u"audio-volume-muted-symbolic"}, {u"speaker.wave.2", u"audio-volume-medium-symbolic"},
    {u"square.and.arrow.down", u"document-save-symbolic"}, {u"square.dashed", u"selection-mode-symbolic"},
    {u"square.grid.2x2", u"view-grid-symbolic"}, {u"square.grid.3x3", u"view-app-grid-symbolic"},
    {u"square.stack.3d.up", u"view-paged-symbolic"}, {u"suit.spade", u"applications-games-symbolic"},
    {u"switch.2", u"plenk-toggle"}, {u"textformat.size", u"preferences-desktop-font-symbolic"},
    {u"timer", u"alarm-symbolic"}, {u"tray", u"mail-read-symbolic"}, {u"tray.full", u"mail-unread-symbolic"},
    {u"wand.and.rays", u"applications-utilities-symbolic"}, {u"water.waves", u"plenk-waves"},
    {u"waveform", u"audio-x-generic-symbolic"}, {u"waveform.slash", u"audio-volume-muted-symbolic"},
    // "mug.fill" has no fitting icon yet: it uses the drawn stand-in.
};

} // namespace

QString freedesktopIconName(QStringView symbol)
{
    // Filled on the first call and only read afterwards. The language runs this initialiser once
    // even if several threads arrive together.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> map;
        // fromUtf16 without a length reads up to the terminating zero, which the literals supply.
        // insert replaces an existing key, so if a symbol were listed twice the later entry would
        // win.
        for (const SymbolEntry &entry : symbolTable)
            map.insert(QString::fromUtf16(entry.symbol), QString::fromUtf16(entry.icon));
        return map;
    }();
    // The hash is keyed by QString, so the view is copied for the lookup. value() returns an empty
    // QString for an unknown name and adds nothing to the table.
    return table.value(symbol.toString());
}

} // namespace plenk
