/*
 * Checks a single tile on its own, fed with hand-made states and with no store behind it. A state
 * goes in through the constructor or setState; what comes out is read from the labels, the enabled
 * and visible controls, the accessibility interface and the painted plate. The tile's four actions
 * write into a log, so a test can tell which one an input reached and how often. Tests that send
 * real focus and key input show the tile first, while the others ask for visibility relative to
 * the tile and need no window.
 */
#include "shelf/views/PersonalAppShelfTile.h"

#include "ui/Environment.h"
#include "ui/views/RetroButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemedLabel.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

// Lets the status be a column of a test table. It has to stand outside any namespace, with the
// type's full name, and before the first use as a column.
Q_DECLARE_METATYPE(plenk::PersonalShelfAppStatus)

namespace {

// A fixed id with letters among its digits, so the test of identifiers can check the upper-case
// spelling as well as the grouping.
const QUuid appID(0x12345678, 0xabcd, 0xef01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01);

// The defaults describe an idle tile in the middle of a shelf, outside manage mode and free to
// move both ways. A test then names just what it changes.
PersonalAppTileState tileState(
    PersonalShelfAppStatus status, bool managing = false, bool busy = false, bool earlier = true, bool later = true)
{
    return {
        .app = {appID, u"Tool"_s, u"org.example.Tool.desktop"_s, u"/apps/org.example.Tool.desktop"_s, "b"},
        .icon = {},
        .status = std::move(status),
        .isManaging = managing,
        .isBusy = busy,
        .canMoveEarlier = earlier,
        .canMoveLater = later,
    };
}

// A tile whose actions write into a log.
struct Tile {
    // Declared before the tile, as is the environment, so both are still there while the tile is
    // destroyed.
    QStringList log;
    ui::Environment environment;
    PersonalAppShelfTile tile;

    // The actions keep this object's address, so a Tile has to stay where it was made. The widget
    // member already rules out copying and moving.
    explicit Tile(const PersonalAppTileState &state)
        : tile(state,
            {
                .onLaunch = [this] { log.append(u"launch"_s); },
                .onLocate = [this] { log.append(u"locate"_s); },
                .onMove = [this](int offset) { log.append(u"move %1"_s.arg(offset)); },
                .onRemove = [this] { log.append(u"remove"_s); },
            })
    {
        // Done here so that every test has a palette and motion setting in place before it looks
        // at the tile.
        environment.attachTo(&tile);
        tile.resize(240, 420);
    }
    [[nodiscard]] QAbstractButton *control(const QString &prefix) const
    {
        // A name is the prefix plus the app's bundle identifier, for instance
        // "shelf.remove.org.example.Tool.desktop". Hidden controls are found too, and a wrong
        // prefix stops the program.
        auto *found = tile.findChild<QAbstractButton *>(prefix + u".org.example.Tool.desktop"_s);
        if (!found)
            qFatal("no control %s", qPrintable(prefix));
        return found;
    }
    [[nodiscard]] QList<QAbstractButton *> controls() const
    {
        // All six controls, hidden ones included, so a test can also try those the current state
        // does not show.
        QList<QAbstractButton *> all;
        for (const QString &prefix : {u"shelf.launch"_s, u"shelf.locate"_s, u"shelf.retry"_s, u"shelf.moveEarlier"_s,
                 u"shelf.moveLater"_s, u"shelf.remove"_s})
            all.append(control(prefix));
        return all;
    }
};

QString accessibleText(QWidget *widget, QAccessible::Text text)
{
    // Asks the accessibility interface and not the widget, so the test sees what an assistive tool
    // is told. That covers the value, for which a plain widget has no getter.
    return QAccessible::queryAccessibleInterface(widget)->text(text);
}

void accessiblePress(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    // A failed check returns from this helper alone. The caller carries on, and its own comparison
    // of the log then fails as well.
    QVERIFY(accessible && accessible->actionInterface());
    QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once for
// each row on a new tile.
class tst_PersonalAppShelfTile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusTable_data();
    void statusTable();
    void identifiersAndNames();
    void moveControls_data();
    void moveControls();
    void everyControlByEveryInput_data();
    void everyControlByEveryInput();
    void disabledControlsRefuseEveryInput();
    void launchButtonStyle_data();
    void launchButtonStyle();
    void iconOrItsStandIn();
};

// The values in a row must follow the order and the types of these columns. An empty symbol means
// that none is shown, and an empty help text means that locate and retry are hidden along with it.
void tst_PersonalAppShelfTile::statusTable_data()
{
    QTest::addColumn<PersonalShelfAppStatus>("status");
    QTest::addColumn<bool>("managing");
    QTest::addColumn<bool>("launchEnabled");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QString>("plateSymbol");
    // True when the plate's text takes the palette's green, false for its muted ink. This is about
    // the text only, not the plate's light.
    QTest::addColumn<bool>("green");
    QTest::addColumn<QString>("help");

    const QString opens = u"Opens this app on your computer."_s;
    const QString below = u"Use Locate app or Try again below."_s;
    const QString arrange = u"Use the controls below to arrange or remove this app."_s;
    // This text and the two after it appear twice in a row, as the button's spoken value and as
    // the visible help, so the two cannot drift apart unnoticed.
    const QString missing = u"This app may have moved or been removed. Locate it to bring it back."_s;
    const QString access = u"Choose this app again so Plenk can open it."_s;
    const QString failed = u"This app couldn\u2019t open. Try again, or locate it on your computer."_s;
    const QString helpPlate = u"NEEDS A LITTLE HELP"_s;
    const QString warning = u"exclamationmark.circle"_s;

    QTest::newRow("ready") << PersonalShelfAppStatus::ready() << false << true << u"Open Tool"_s << u"Ready to open"_s
                           << opens << u"OPEN"_s << u"arrow.up.right"_s << true << QString();
    // An app that has not been checked may still be opened. It looks just like a ready one and
    // differs in the spoken value.
    QTest::newRow("unchecked") << PersonalShelfAppStatus::unchecked() << false << true << u"Open Tool"_s
                               << u"Not yet checked"_s << opens << u"OPEN"_s << u"arrow.up.right"_s << true
                               << QString();
    QTest::newRow("missing") << PersonalShelfAppStatus::missing() << false << false << u"Tool"_s << missing << below
                             << helpPlate << warning << false << missing;
    QTest::newRow("needs access") << PersonalShelfAppStatus::needsAccess() << false << false << u"Tool"_s << access
                                  << below << helpPlate << warning << false << access;
    // The reason passed in is not expected anywhere: the tile shows its own fixed sentence instead
    // of the system's words.
    QTest::newRow("launch failed") << PersonalShelfAppStatus::launchFailed(u"The system said no."_s) << false << false
                                   << u"Tool"_s << failed << below << helpPlate << warning << false << failed;
    // Manage mode turns the launch button off even for a ready app and replaces the plate's text,
    // and the status moves behind "On your shelf. " in the value.
    QTest::newRow("ready, managing") << PersonalShelfAppStatus::ready() << true << false << u"Tool"_s
                                     << u"On your shelf. Ready to open"_s << arrange << u"ON YOUR SHELF"_s << QString()
                                     << false << QString();
    // Plate, hint and name come from manage mode, while the help stays that of the missing app.
    QTest::newRow("missing, managing") << PersonalShelfAppStatus::missing() << true << false << u"Tool"_s
                                       << u"On your shelf. "_s + missing << arrange << u"ON YOUR SHELF"_s << QString()
                                       << false << missing;
}

void tst_PersonalAppShelfTile::statusTable()
{
    QFETCH(PersonalShelfAppStatus, status);
    QFETCH(bool, managing);
    QFETCH(bool, launchEnabled);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, hint);
    QFETCH(QString, plate);
    QFETCH(QString, plateSymbol);
    QFETCH(bool, green);
    QFETCH(QString, help);

    Tile t(tileState(status, managing));
    PersonalAppShelfTile &tile = t.tile;
    QAbstractButton *launch = tile.launchButton();
    QCOMPARE(launch->isEnabled(), launchEnabled);
    QCOMPARE(accessibleText(launch, QAccessible::Name), name);
    QCOMPARE(accessibleText(launch, QAccessible::Value), value);
    QCOMPARE(accessibleText(launch, QAccessible::Description), hint);
    // A custom-drawn button still has to announce itself as a button, whether it is enabled or
    // not.
    QCOMPARE(QAccessible::queryAccessibleInterface(launch)->role(), QAccessible::Button);

    QCOMPARE(tile.plateText()->text(), plate);
    QCOMPARE(tile.plateSymbol()->isVisibleTo(&tile), !plateSymbol.isEmpty());
    // The symbol is compared only when one is due, since a hidden view may keep an older one.
    if (!plateSymbol.isEmpty())
        QCOMPARE(tile.plateSymbol()->symbol(), plateSymbol);
    const PlenkPalette &palette = t.environment.palette();
    // The colour the label draws with (its foreground role, not just WindowText).
    QCOMPARE(tile.plateText()->palette().color(tile.plateText()->foregroundRole()),
        green ? palette.green : palette.mutedInk);
    // The plate's light is green for a usable app, in manage mode too.
    QCOMPARE(tile.iconPlate()->isReady(), !PersonalAppShelfTile::needsHelp(status));

    // Help text, locate and retry appear and vanish together, so one column decides all three.
    QCOMPARE(tile.helpText()->isVisibleTo(&tile), !help.isEmpty());
    QCOMPARE(t.control(u"shelf.locate"_s)->isVisibleTo(&tile), !help.isEmpty());
    QCOMPARE(t.control(u"shelf.retry"_s)->isVisibleTo(&tile), !help.isEmpty());
    if (!help.isEmpty()) {
        QCOMPARE(tile.helpText()->text(), help);
        // In manage mode these two stay in place but are switched off, as in the row "missing,
        // managing".
        QCOMPARE(t.control(u"shelf.locate"_s)->isEnabled(), !managing);
        QCOMPARE(t.control(u"shelf.retry"_s)->isEnabled(), !managing);
    }
    // These controls exist in every state and are merely hidden outside manage mode, which is why
    // they can be looked up in each row.
    for (const QString &prefix : {u"shelf.moveEarlier"_s, u"shelf.moveLater"_s, u"shelf.remove"_s})
        QCOMPARE(t.control(prefix)->isVisibleTo(&tile), managing);
}

void tst_PersonalAppShelfTile::identifiersAndNames()
{
    // A missing app in manage mode is the one state in which every control is on show.
    Tile t(tileState(PersonalShelfAppStatus::missing(), true));
    // The id is written in upper case and without the braces that QUuid's own text form has by
    // default.
    QCOMPARE(t.tile.objectName(), u"shelf.personal.12345678-ABCD-EF01-2345-6789ABCDEF01"_s);
    QCOMPARE(t.control(u"shelf.locate"_s)->accessibleName(), u"Locate Tool"_s);
    QCOMPARE(t.control(u"shelf.retry"_s)->accessibleName(), u"Try opening Tool again"_s);
    QCOMPARE(t.control(u"shelf.moveEarlier"_s)->accessibleName(), u"Move Tool earlier"_s);
    QCOMPARE(t.control(u"shelf.moveLater"_s)->accessibleName(), u"Move Tool later"_s);
    QAbstractButton *remove = t.control(u"shelf.remove"_s);
    QCOMPARE(remove->accessibleName(), u"Remove Tool from shelf"_s);
    QCOMPARE(remove->toolTip(), remove->accessibleName());
    QCOMPARE(remove->accessibleDescription(), u"Only removes this shortcut. The app stays on your computer."_s);
    QCOMPARE(t.tile.removeControl()->symbol(), u"minus"_s);
    QCOMPARE(t.tile.moveEarlierControl()->symbol(), u"arrow.left"_s);
    QCOMPARE(t.tile.moveLaterControl()->symbol(), u"arrow.right"_s);

    // The name is shown exactly as stored, never looked up.
    PersonalAppTileState renamed = t.tile.state();
    // An ampersand can mark a shortcut in Qt's button texts, and "%1" is a placeholder for arg.
    // Both have to come through unchanged.
    renamed.app.name = u"Plenk & Co %1"_s;
    t.tile.setState(renamed);
    // Controls are named after the bundle identifier, so this lookup still works although the
    // app's name has changed.
    QCOMPARE(t.control(u"shelf.retry"_s)->accessibleName(), u"Try opening Plenk & Co %1 again"_s);
}

void tst_PersonalAppShelfTile::moveControls_data()
{
    QTest::addColumn<bool>("canEarlier");
    QTest::addColumn<bool>("canLater");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("earlierEnabled");
    QTest::addColumn<bool>("laterEnabled");
    QTest::addColumn<bool>("removeEnabled");
    QTest::newRow("first") << false << true << false << false << true << true;
    QTest::newRow("last") << true << false << false << true << false << true;
    // A single app has nowhere to go but can still be removed.
    QTest::newRow("only one") << false << false << false << false << false << true;
    // Busy wins over everything: both moves are possible here, yet all three controls are off.
    QTest::newRow("middle, busy") << true << true << true << false << false << false;
}

void tst_PersonalAppShelfTile::moveControls()
{
    QFETCH(bool, canEarlier);
    QFETCH(bool, canLater);
    QFETCH(bool, busy);
    QFETCH(bool, earlierEnabled);
    QFETCH(bool, laterEnabled);
    QFETCH(bool, removeEnabled);
    // Manage mode is on in each row, since the controls under test show in no other.
    Tile t(tileState(PersonalShelfAppStatus::ready(), true, busy, canEarlier, canLater));
    QCOMPARE(t.control(u"shelf.moveEarlier"_s)->isEnabled(), earlierEnabled);
    QCOMPARE(t.control(u"shelf.moveLater"_s)->isEnabled(), laterEnabled);
    QCOMPARE(t.control(u"shelf.remove"_s)->isEnabled(), removeEnabled);
}

void tst_PersonalAppShelfTile::everyControlByEveryInput_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("managing");
    QTest::addColumn<QString>("action");
    QTest::newRow("launch") << u"shelf.launch"_s << false << u"launch"_s;
    QTest::newRow("locate") << u"shelf.locate"_s << false << u"locate"_s;
    // Try again has no action of its own: it asks for the same launch as the main button.
    QTest::newRow("try again") << u"shelf.retry"_s << false << u"launch"_s;
    // The number is the step in the shelf's order, -1 towards the front and 1 towards the end.
    QTest::newRow("earlier") << u"shelf.moveEarlier"_s << true << u"move -1"_s;
    QTest::newRow("later") << u"shelf.moveLater"_s << true << u"move 1"_s;
    QTest::newRow("remove") << u"shelf.remove"_s << true << u"remove"_s;
}

void tst_PersonalAppShelfTile::everyControlByEveryInput()
{
    QFETCH(QString, control);
    QFETCH(bool, managing);
    QFETCH(QString, action);
    // The launch button works for a ready app; locate and retry show for one that needs help.
    const bool launching = control == u"shelf.launch";
    // Earlier, later and remove get the missing app too. That does no harm, because in manage mode
    // they work whatever the status.
    Tile t(tileState(launching ? PersonalShelfAppStatus::ready() : PersonalShelfAppStatus::missing(), managing));
    t.tile.show();
    // Focus and real key input need a window on the screen, unlike the checks of state above.
    QVERIFY(QTest::qWaitForWindowExposed(&t.tile));
    QAbstractButton *button = t.control(control);
    QVERIFY(button->isVisible() && button->isEnabled());

    // Four inputs follow: mouse, Space, Return and an assistive press. Each must log the action
    // once, so the row "earlier" ends with "move -1" four times.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    accessiblePress(button);
    QTRY_COMPARE(t.log, QStringList(4, action)); // Qt's buttons click a moment after an assistive press
}

void tst_PersonalAppShelfTile::disabledControlsRefuseEveryInput()
{
    // Busy: every control is disabled, and none of them reaches an action by any input.
    Tile t(tileState(PersonalShelfAppStatus::missing(), false, true));
    t.tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tile));
    // Outside manage mode three of the six are hidden as well, and they have to refuse just the
    // same.
    for (QAbstractButton *button : t.controls()) {
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTest::keyClick(button, Qt::Key_Return);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        // A disabled button need not offer any actions. Having none counts as a refusal here, so
        // this is a condition and not a check.
        if (accessible->actionInterface())
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    // The round controls have a disabled look of their own, dimmer than the 0.65 of the launch
    // button.
    QCOMPARE(t.tile.removeControl()->currentOpacity(), 0.35);
    // A later press of an enabled control is the marker: anything refused before would show first.
    t.tile.setState(tileState(PersonalShelfAppStatus::missing()));
    accessiblePress(t.control(u"shelf.locate"_s));
    // Assistive presses arrive late, so an empty log right after the loop would prove nothing. The
    // log must hold this one entry and no other before it.
    QTRY_COMPARE(t.log, QStringList {u"locate"_s});
}

void tst_PersonalAppShelfTile::launchButtonStyle_data()
{
    // The columns hold the button's vertical offset under the pointer and while it is held down.
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<int>("hovered");
    QTest::addColumn<int>("pressed");
    QTest::newRow("motion") << false << -1 << 1;
    // Less motion removes both shifts. The change of opacity is no movement and is expected in
    // both rows.
    QTest::newRow("reduce motion") << true << 0 << 0;
}

void tst_PersonalAppShelfTile::launchButtonStyle()
{
    QFETCH(bool, reduceMotion);
    QFETCH(int, hovered);
    QFETCH(int, pressed);
    Tile t(tileState(PersonalShelfAppStatus::ready()));
    // Set after the tile was attached, so the tile has to follow a change and not just the setting
    // it started with.
    t.environment.setReduceMotion(reduceMotion);
    PersonalAppButton *launch = t.tile.launchButton();
    // Sent by hand because the tile is not shown in this test and no real pointer could enter it.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(launch, &enter);
    QCOMPARE(launch->verticalOffset(), hovered);
    QTest::mousePress(launch, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(launch->verticalOffset(), pressed);
    QCOMPARE(launch->opacity(), 0.75);
    QTest::mouseRelease(launch, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(launch->opacity(), 1.0);
    // The release was inside the button, so the press counts as a click and launches once.
    QCOMPARE(t.log, QStringList {u"launch"_s});

    // Disabled (an app that needs help): dimmed to 0.65 and never moved by the pointer.
    t.tile.setState(tileState(PersonalShelfAppStatus::missing()));
    // The pointer has not left, so a ready button would now sit at its hover offset, -1 in the
    // first row. Being disabled brings it back to 0.
    QCOMPARE(launch->opacity(), 0.65);
    QCOMPARE(launch->verticalOffset(), 0);
    t.tile.setState(tileState(PersonalShelfAppStatus::ready()));
    // The dimming belongs to the state and goes with it; no new pointer event is needed.
    QCOMPARE(launch->opacity(), 1.0);
}

void tst_PersonalAppShelfTile::iconOrItsStandIn()
{
    Tile t(tileState(PersonalShelfAppStatus::ready()));
    QVERIFY(!t.tile.iconPlate()->showsIcon());
    QImage icon(64, 64, QImage::Format_ARGB32);
    // One flat colour, so that any point inside the drawn icon gives the same value, whatever the
    // scaling.
    icon.fill(QColor(200, 10, 10));
    // The rest of the state is kept, so the icon alone makes the difference to the plate.
    PersonalAppTileState withIcon = t.tile.state();
    withIcon.icon = icon;
    t.tile.setState(withIcon);
    QVERIFY(t.tile.iconPlate()->showsIcon());

    // The icon fills the 52-pixel box in the plate's middle; the stand-in stays inside its inset.
    QImage plate(96, 98, QImage::Format_ARGB32_Premultiplied);
    // A new image starts with undefined pixels, and reading one the plate did not paint would give
    // a random colour.
    plate.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are read and the image is used again.
        QPainter painter(&plate);
        PersonalAppIconPlate::paint(painter, PlenkPalette::morningCafe(), icon, true);
    }
    // The middle of the plate is (48, 49), so a centred box of 52 pixels covers x from 22 to 74
    // and y from 23 to 75. The point lies well inside it, away from the blended edges.
    QCOMPARE(plate.pixelColor(48, 62), QColor(200, 10, 10));
    QImage standIn(96, 98, QImage::Format_ARGB32_Premultiplied);
    standIn.fill(Qt::transparent);
    {
        QPainter painter(&standIn);
        PersonalAppIconPlate::paint(painter, PlenkPalette::morningCafe(), {}, true);
    }
    // The same point without an icon. An image drawn earlier must not be remembered, since the
    // painting depends on its arguments alone.
    QVERIFY(standIn.pixelColor(48, 62) != QColor(200, 10, 10));
}

// Starts the tests with an application object for the widgets, and the generated code that follows
// belongs to the test class defined above.
QTEST_MAIN(tst_PersonalAppShelfTile)
#include "tst_personalappshelftile.moc"
