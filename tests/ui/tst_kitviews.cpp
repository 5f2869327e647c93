/*
 * Checks that the kit's widgets follow the Environment of their window while they exist: palette,
 * text size, contrast, transparency and motion. Most tests build a Window, put a widget into its
 * root, change a setting and then read pixels from a grab or values from the widget. Widgets
 * without such an environment are expected to use the morningCafe palette. Further tests cover key
 * handling, the card layout, recoloured symbols and the palette fade. Most widgets are never
 * shown, so sizes are set by hand and events are sent directly.
 */
#include "ui/Environment.h"
#include "ui/SymbolImages.h"
#include "ui/views/Accessibility.h"
#include "ui/views/PageHeading.h"
#include "ui/views/PaletteFade.h"
#include "ui/views/PixelCompanion.h"
#include "ui/views/PlenkBackground.h"
#include "ui/views/AdaptiveGridLayout.h"
#include "ui/views/RetroButton.h"
#include "ui/views/RetroPanel.h"
#include "ui/views/ScreenSurface.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;
using plenk::PlenkPalette;
using plenk::ui::Environment;

class tst_KitViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backgroundRepalettesLive();
    void smallBackgroundRepaintsMatchTheWholePicture();
    void decorationIsHiddenAndIgnoresTheMouse();
    void textSizeReappliesRoleFontsLive();
    void headingEyebrowIsUpperCase();
    void disabledButtonIsDashedAndMuted();
    void keysPressTheFocusedButton_data();
    void keysPressTheFocusedButton();
    void pressedButtonOffsetFollowsReduceMotion();
    void hoverFillsSecondaryButtonsOnlyWhenEnabled();
    void panelOutlineFollowsContrast();
    void screenSurfaceScanlines();
    void companionWidgetCells();
    void subtreeBuiltDetachedTakesTheWindowPalette();
    void followReappliesOnChangeAndReparent();
    void cardLayoutColumns();
    void symbolsAreRecoloured();
    void paletteFadeBlendsThenLands();
};

namespace {

// The order of the members matters. root has to exist before the constructor attaches the
// environment to it, and on destruction the environment goes first, followed by root with the
// child widgets it owns. Tests therefore create widgets with new and do not delete them.
struct Window {
    QWidget root;
    Environment environment;
    Window() { environment.attachTo(&root); }
};

// QWidget::grab paints the widget and its children even when it was never shown. The fixed format
// gives the tests one pixel layout to compare. They read pixels at widget coordinates, which
// matches at a device pixel ratio of 1.
QImage grab(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

void tst_KitViews::backgroundRepalettesLive()
{
    Window window;
    auto *background = new plenk::PlenkBackground(&window.root);
    background->resize(200, 100);
    // With reduced transparency the backdrop is one flat colour, so a single pixel can be compared
    // exactly. The last check turns the setting off again and expects the same pixel to differ
    // from that colour.
    window.environment.setReduceTransparency(true);
    QCOMPARE(QColor(grab(*background).pixel(50, 50)), PlenkPalette::morningCafe().backdropTop);
    window.environment.setPalette(PlenkPalette::stillwater());
    QCOMPARE(QColor(grab(*background).pixel(50, 50)), PlenkPalette::stillwater().backdropTop);
    window.environment.setReduceTransparency(false);
    QVERIFY(QColor(grab(*background).pixel(50, 50)) != PlenkPalette::stillwater().backdropTop);
}

// A small repaint of the linen backdrop copies kept pieces: they join seamlessly and follow the
// size and the palette, like the picture drawn whole. A gradient drawn from another start may
// round a level apart; a misplaced linen dot differs by several.
void tst_KitViews::smallBackgroundRepaintsMatchTheWholePicture()
{
    Window window;
    auto *background = new plenk::PlenkBackground(&window.root);
    const QRect small(100, 90, 200, 60); // across the edges of several pieces
    // Draws the backdrop once as a whole and once only inside small, then counts the pixels that
    // disagree. It is called again after each change of size or palette, so pieces kept from the
    // earlier state would show up as differences.
    const auto differences = [&] { // pixels more than one level apart
        const QImage whole = grab(*background);
        QImage part(background->size(), QImage::Format_ARGB32);
        // Magenta marks what the partial repaint left untouched, so a hole in it is counted as a
        // difference.
        part.fill(Qt::magenta);
        // render places the region's top-left corner at the given target offset. Passing
        // small.topLeft() keeps the pixels at the same coordinates as in whole, so the loop can
        // use one x and y for both images.
        background->render(&part, small.topLeft(), QRegion(small));
        int count = 0;
        for (int y = small.top(); y <= small.bottom(); ++y) {
            for (int x = small.left(); x <= small.right(); ++x) {
                const QRgb a = part.pixel(x, y);
                const QRgb b = whole.pixel(x, y);
                // The largest difference of the four channels decides, so a clear error in one
                // channel is not averaged away by the other three.
                const int delta = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                count += delta > 1 ? 1 : 0;
            }
        }
        return count;
    };
    background->resize(700, 500);
    QCOMPARE(differences(), 0);
    background->resize(640, 480);
    QCOMPARE(differences(), 0);
    // Only backdropTop differs from the palette in use before; scheme, texture and ink stay the
    // same. Kept pieces must therefore be renewed for a changed colour too, not just for another
    // scheme or texture.
    PlenkPalette warmer = PlenkPalette::morningCafe();
    warmer.backdropTop = QColor(0xF0, 0xC0, 0x90);
    window.environment.setPalette(warmer);
    QCOMPARE(differences(), 0);
}

void tst_KitViews::decorationIsHiddenAndIgnoresTheMouse()
{
    Window window;
    auto *background = new plenk::PlenkBackground(&window.root);
    auto *companion = new plenk::PixelCompanion({u"1"_s}, &window.root);
    auto *button = new plenk::RetroButton(u"Go"_s, false, &window.root);
    // The window has to be shown: Qt reports a widget that is not visible as invisible to
    // accessibility. Without this the button would fail its check, and the decorations would pass
    // for the wrong reason.
    window.root.show();
    for (QWidget *decoration : {static_cast<QWidget *>(background), static_cast<QWidget *>(companion)}) {
        QVERIFY(decoration->testAttribute(Qt::WA_TransparentForMouseEvents));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(decoration);
        QVERIFY(accessible);
        QVERIFY(accessible->state().invisible);
    }
    QVERIFY(!QAccessible::queryAccessibleInterface(button)->state().invisible);
}

// The widgets are created before the text size changes, so the new sizes can only come from the
// live update. Title and button grow by 2 pixels (28 to 30, 12 to 14), while the eyebrow stays at
// 10.
void tst_KitViews::textSizeReappliesRoleFontsLive()
{
    Window window;
    auto *heading
        = new plenk::PageHeading(u"Focus"_s, u"Make a little room"_s, u"One thing at a time."_s, &window.root);
    auto *button = new plenk::RetroButton(u"Start"_s, true, &window.root);
    QCOMPARE(heading->titleLabel()->font().pixelSize(), 28);
    QCOMPARE(button->font().pixelSize(), 12);
    // Size hints are compared with each other and not with fixed numbers, because text widths
    // depend on the installed fonts.
    const QSize before = button->sizeHint();
    window.environment.setTextSize(plenk::PlenkTextSize::comfortable);
    QCOMPARE(heading->titleLabel()->font().pixelSize(), 30);
    QCOMPARE(heading->subtitleLabel()->font().pixelSize(), 15);
    QCOMPARE(heading->eyebrowLabel()->font().pixelSize(), 10); // fixed font
    QCOMPARE(button->font().pixelSize(), 14);
    QVERIFY(button->sizeHint().height() > before.height());
    QVERIFY(button->sizeHint().width() > before.width());
    const QSize larger = button->sizeHint();
    // A longer text must widen the hint at once, so a hint kept from the earlier text may not be
    // returned.
    button->setText(u"Start the timer"_s);
    QVERIFY(button->sizeHint().width() > larger.width());
}

// The heading has no parent and no environment, so its colours are those used for detached
// widgets. The eyebrow is upper-cased in the text itself, as text() shows, and not merely
// displayed in capitals.
void tst_KitViews::headingEyebrowIsUpperCase()
{
    plenk::PageHeading heading(u"your Space"_s, u"Pick a room"_s, u"Calm corners."_s);
    QCOMPARE(heading.eyebrowLabel()->text(), u"YOUR SPACE"_s);
    QCOMPARE(heading.titleLabel()->text(), u"Pick a room"_s);
    QCOMPARE(heading.subtitleLabel()->text(), u"Calm corners."_s);
    QCOMPARE(heading.titleLabel()->palette().color(QPalette::WindowText), PlenkPalette::morningCafe().ink);
    QCOMPARE(heading.subtitleLabel()->palette().color(QPalette::WindowText), PlenkPalette::morningCafe().mutedInk);
}

void tst_KitViews::disabledButtonIsDashedAndMuted()
{
    Window window;
    window.environment.setPalette(PlenkPalette::rainyWindow());
    auto *button = new plenk::RetroButton(u"Keep"_s, true, &window.root);
    button->resize(140, 42);
    // The button is disabled after it was created as a primary one, so the look has to follow the
    // change of state. Fill, outline and label must all leave the primary colours.
    button->setEnabled(false);
    const PlenkPalette &p = PlenkPalette::rainyWindow();
    const QImage image = grab(*button);
    QCOMPARE(QColor(image.pixel(6, 20)), p.casing);
    QString pattern;
    // The 36 pixels hold six dash periods of 6. LLLcccLLL shows that the line comes back after a
    // gap, which a single break in a solid outline could also do, but not at these exact lengths
    // by chance.
    for (int x = 12; x < 48; ++x) {
        const QColor c = image.pixel(x, 0);
        pattern += c == p.line ? u'L' : (c == p.casing ? u'c' : u'?');
    }
    QVERIFY2(pattern.contains(u"LLLcccLLL"_s), qPrintable(pattern));
    QCOMPARE(button->currentLook().label, p.mutedInk);
    // Label pixels: some are muted ink, none are the primary label colour.
    bool sawMuted = false;
    // Glyph edges are blended with the fill, so most label pixels match neither colour exactly.
    // The scan therefore asks for at least one pure mutedInk pixel, and for no pixel of pure
    // primaryLabel.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixel(x, y);
            QVERIFY(c != p.primaryLabel);
            sawMuted = sawMuted || c == p.mutedInk;
        }
    }
    QVERIFY(sawMuted);
}

void tst_KitViews::pressedButtonOffsetFollowsReduceMotion()
{
    Window window;
    window.environment.setReduceMotion(true); // also settles animations at once
    auto *button = new plenk::RetroButton(u"Go"_s, false, &window.root);
    button->resize(100, 42);
    // setDown presses the button without a mouse event, and it stays down to the end. When reduced
    // motion is switched off, the held button must take its offset of 1 at once, without a new
    // press.
    button->setDown(true);
    QCOMPARE(button->currentLook().pressOffset, 0.0);
    QCOMPARE(button->currentLook().shadow.alpha(), 0);
    window.environment.setReduceMotion(false);
    QCOMPARE(button->currentLook().pressOffset, 1.0);
}

void tst_KitViews::hoverFillsSecondaryButtonsOnlyWhenEnabled()
{
    Window window;
    window.environment.setReduceMotion(true); // no hover animation: the fill changes at once
    auto *button = new plenk::RetroButton(u"Pause"_s, false, &window.root);
    button->resize(100, 42);
    const PlenkPalette &p = PlenkPalette::morningCafe();
    // This point is near the left edge, away from the centred label, so it shows the plain fill.
    const QPoint inside(8, 20);
    QCOMPARE(QColor(grab(*button).pixel(inside)), p.panel);
    // The enter event is sent straight to the button, so the test does not depend on where the
    // real pointer is. sendEvent returns after the event was handled, so the hover state can be
    // read on the next line.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &enter);
    QVERIFY(button->isHovered());
    QCOMPARE(QColor(grab(*button).pixel(inside)), p.paper);
    // The button is disabled while still hovered: casing must win over the hover fill paper.
    button->setEnabled(false);
    QCOMPARE(QColor(grab(*button).pixel(inside)), p.casing);
    button->setEnabled(true);
    // The button is enabled again before it gets the leave event, so the final panel colour shows
    // that the hover has ended and is not a leftover of the disabled look.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QCOMPARE(QColor(grab(*button).pixel(inside)), p.panel);
}

void tst_KitViews::panelOutlineFollowsContrast()
{
    Window window;
    auto *panel = new plenk::RetroPanel(u"Your saved session"_s, u"arrow.counterclockwise"_s, &window.root);
    panel->resize(300, 160);
    const PlenkPalette &p = PlenkPalette::morningCafe();
    // The sample points come from the panel's own body rectangle, so they stay on the outline and
    // inside the fill if the body moves within the widget.
    const QRectF body = panel->bodyRect();
    const QPoint onOutline(qRound(body.center().x()), qRound(body.top()));
    const QColor normal = grab(*panel).pixel(onOutline);
    window.environment.setIncreaseContrast(true);
    const QColor contrast = grab(*panel).pixel(onOutline);
    QCOMPARE(contrast, p.ink);
    QVERIFY(normal != p.ink);
    QCOMPARE(panel->title(), u"Your saved session"_s);
    // Reduce Transparency: a flat panel fill instead of the paper-to-panel gradient.
    const QPoint nearBottomLeft(qRound(body.left()) + 14, qRound(body.bottom()) - 14);
    QVERIFY(QColor(grab(*panel).pixel(nearBottomLeft)) != p.panel);
    window.environment.setReduceTransparency(true);
    QCOMPARE(QColor(grab(*panel).pixel(nearBottomLeft)), p.panel);
}

void tst_KitViews::screenSurfaceScanlines()
{
    Window window;
    window.environment.setPalette(PlenkPalette::midnightDesk());
    auto *surface = new plenk::ScreenSurface(&window.root);
    // The label holds just a space, so the surface has content but no glyphs that could cover the
    // sampled pixels.
    surface->contentLayout()->addWidget(new QLabel(u" "_s));
    surface->resize(200, 120);
    // Scanlines repeat every 4 pixels: 40 is a multiple of 4 and 42 lies midway between two lines.
    // With reduced transparency both rows must show the plain screen colour.
    const QImage with = grab(*surface);
    // Row 40 has a scanline, row 42 not: the scanline darkens.
    QVERIFY(qGray(with.pixel(100, 40)) < qGray(with.pixel(100, 42)));
    window.environment.setReduceTransparency(true);
    QVERIFY(!surface->showsScanlines());
    const QImage without = grab(*surface);
    QCOMPARE(without.pixel(100, 40), without.pixel(100, 42));
    QCOMPARE(QColor(without.pixel(100, 40)), PlenkPalette::midnightDesk().screen);
}

void tst_KitViews::companionWidgetCells()
{
    Window window;
    window.environment.setPalette(PlenkPalette::stillwater());
    auto *companion = new plenk::PixelCompanion({u"0110"_s}, &window.root);
    // At 60 x 120 a cell is 5 pixels, so x = 2, 7, 12 and 17 are the middles of cells 0 to 3. Of
    // the row "0110" only the middle two may show phosphor.
    companion->resize(60, 120);
    const QImage image = grab(*companion);
    const QColor phosphor = PlenkPalette::stillwater().phosphor;
    QVERIFY(QColor(image.pixel(2, 2)) != phosphor);
    QCOMPARE(QColor(image.pixel(7, 2)), phosphor);
    QCOMPARE(QColor(image.pixel(12, 2)), phosphor);
    QVERIFY(QColor(image.pixel(17, 2)) != phosphor);
}

// The heading sits inside the panel, and only the panel is given a new parent. The heading must
// still notice that it has come under another environment; until then it keeps the morningCafe
// ink.
void tst_KitViews::subtreeBuiltDetachedTakesTheWindowPalette()
{
    Window window;
    window.environment.setPalette(PlenkPalette::midnightDesk());
    auto *panel = new plenk::RetroPanel(u"T"_s, u"timer"_s); // detached
    auto *label = new QLabel(u"x"_s);
    panel->addContent(label);
    auto *heading = new plenk::PageHeading(u"a"_s, u"b"_s, u"c"_s);
    panel->addContent(heading);
    QCOMPARE(heading->titleLabel()->palette().color(QPalette::WindowText), PlenkPalette::morningCafe().ink);
    panel->setParent(&window.root);
    QCOMPARE(heading->titleLabel()->palette().color(QPalette::WindowText), PlenkPalette::midnightDesk().ink);
}

void tst_KitViews::followReappliesOnChangeAndReparent()
{
    Window a;
    Window b;
    b.environment.setPalette(PlenkPalette::midnightDesk());

    // Built detached, with a child that follows: it must pick up the window's environment when
    // its subtree moves in.
    auto *subtree = new QWidget;
    auto *child = new QWidget(subtree);
    // The callback holds a reference to this list, so the list has to outlive the follower, which
    // is deleted with subtree before the function ends.
    QList<plenk::ColorScheme> seen;
    // follow calls back once straight away, even without a window: the list has its first entry,
    // the light default scheme, before anything is attached.
    Environment::follow(child, [&](Environment &environment) { seen.append(environment.palette().scheme); });
    QCOMPARE(seen, QList {plenk::ColorScheme::light});

    subtree->setParent(&b.root);
    QCOMPARE(seen.last(), plenk::ColorScheme::dark);

    b.environment.setPalette(PlenkPalette::morningCafe());
    QCOMPARE(seen.last(), plenk::ColorScheme::light);
    // The count is taken before the other window changes, because only an unchanged number proves
    // that no call came. Elsewhere the last entry is compared, which leaves open how often a
    // change calls back.
    const qsizetype count = seen.size();
    a.environment.setPalette(PlenkPalette::stillwater()); // not ours
    QCOMPARE(seen.size(), count);

    // a already has a dark palette while the follower last saw a light one, so the dark entry can
    // only come from the move to a.
    subtree->setParent(&a.root);
    QCOMPARE(seen.last(), plenk::ColorScheme::dark);
    // Deleting the parent also deletes child. The change that follows would reach the callback if
    // the environment still held on to it.
    delete subtree;
    a.environment.setPalette(PlenkPalette::rainyWindow()); // no call into a destroyed follower
    QCOMPARE(seen.last(), plenk::ColorScheme::dark);
}

// At a width of 700 two columns fit: (700 - 12) / 2 = 344, and the second starts at 344 + 12 =
// 356. The minimum heights are 50, 60 and 70, so the first row is 60 high and the third card
// starts at 60 + 12 = 72.
void tst_KitViews::cardLayoutColumns()
{
    QWidget host;
    auto *layout = new plenk::AdaptiveGridLayout(plenk::AdaptiveColumns::cards(12), 12, &host);
    QList<QWidget *> cards;
    for (int i = 0; i < 3; ++i) {
        auto *card = new QWidget;
        card->setMinimumHeight(50 + 10 * i);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        layout->addWidget(card);
        cards.append(card);
    }
    layout->setGeometry(QRect(0, 0, 700, 400));
    QCOMPARE(cards[0]->geometry(), QRect(0, 0, 344, 60));
    QCOMPARE(cards[1]->geometry(), QRect(356, 0, 344, 60));
    QCOMPARE(cards[2]->geometry().topLeft(), QPoint(0, 72));
    // One pixel less would leave only 343.5 for each column, so the layout falls back to one
    // column of the full width. QRect::bottom() is the last row inside the card, hence the + 1
    // before the spacing.
    layout->setGeometry(QRect(0, 0, 699, 400));
    QCOMPARE(cards[1]->geometry().topLeft(), QPoint(0, cards[0]->geometry().bottom() + 1 + 12));
    QCOMPARE(cards[1]->width(), 699);
    // A card that grows is measured again, not taken from an earlier answer.
    QCOMPARE(layout->heightForWidth(700), 60 + 12 + 70);
    cards[2]->setMinimumHeight(90);
    QCOMPARE(layout->heightForWidth(700), 60 + 12 + 90);
    // A hidden card gives up its place: the remaining two, 60 and 90 high, share one row, so the
    // height is 90. Were its cell kept, the result would still be 162.
    cards[0]->hide();
    QCOMPARE(layout->heightForWidth(700), 90);
}

void tst_KitViews::symbolsAreRecoloured()
{
    const QColor green = PlenkPalette::stillwater().green;
    // Three routes are covered: a symbol that may come from the icon theme, one drawn by the kit,
    // and a name that neither knows. Each must give a 24 x 24 image in the requested colour.
    for (const QString &name : {u"speaker.slash"_s, u"flame"_s /* drawn by Plenk */, u"no.such.symbol"_s}) {
        const QImage image = plenk::symbolPixmap(name, green, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(24, 24));
        int opaque = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const QRgb px = image.pixel(x, y);
                // Only fully opaque pixels are compared, since the colour of a translucent edge
                // pixel can shift by rounding when it is converted from premultiplied form.
                if (qAlpha(px) == 255) {
                    ++opaque;
                    QCOMPARE(QColor(px).rgb(), green.rgb());
                }
            }
        }
        // Without this count an empty image would pass, because the colour check above would never
        // run.
        QVERIFY2(opaque > 10, qPrintable(name));
    }
    QVERIFY(plenk::freedesktopIconName(u"no.such.symbol").isEmpty());
    // The symbols the icon set lacks are drawn as themselves, not as the stand-in or another icon.
    const QImage standIn = plenk::symbolPixmap(u"no.such.symbol"_s, green, 24).toImage();
    QList<QImage> own;
    for (const QString &name : {u"flame"_s, u"water.waves"_s, u"switch.2"_s}) {
        QVERIFY2(plenk::hasThemeSymbol(name), qPrintable(name));
        const QImage image = plenk::symbolPixmap(name, green, 24).toImage();
        QVERIFY2(image != standIn, qPrintable(name));
        // Compares with the symbols drawn before it, so in the end each pair of the three has been
        // checked once.
        for (const QImage &other : own)
            QVERIFY2(image != other, qPrintable(name));
        own.append(image);
    }
    // Which icons are installed depends on the machine, so a missing theme gives a warning and not
    // a failure.
    if (!plenk::hasThemeSymbol(u"speaker.slash"_s))
        qWarning("Adwaita is not installed: symbols use the drawn stand-in");
}

void tst_KitViews::paletteFadeBlendsThenLands()
{
    const PlenkPalette &light = PlenkPalette::morningCafe();
    const PlenkPalette &dark = PlenkPalette::midnightDesk();
    // The ends must equal the given palettes exactly, as the later wait compares the environment
    // with the target by ==.
    QVERIFY(plenk::blend(light, dark, 0) == light);
    QVERIFY(plenk::blend(light, dark, 1) == dark);
    // 0.49 and 0.5 lie on either side of the switch. Colours mix gradually, so ink is already
    // different from both ends at 0.49, while scheme and texture have no value in between and
    // jump.
    const PlenkPalette before = plenk::blend(light, dark, 0.49);
    const PlenkPalette after = plenk::blend(light, dark, 0.5);
    QCOMPARE(before.scheme, light.scheme); // scheme and texture switch half way
    QCOMPARE(after.texture, dark.texture);
    QVERIFY(before.ink != light.ink && before.ink != dark.ink);

    plenk::ui::Environment environment;
    plenk::PaletteFade fade(environment);
    fade.fadeTo(PlenkPalette::rainyWindow(), false);
    QVERIFY(environment.palette() == PlenkPalette::rainyWindow());
    QVERIFY(!fade.isRunning());

    int changes = 0;
    // Connected after the immediate change, so that only the steps of the running fade are
    // counted.
    connect(&environment, &plenk::ui::Environment::paletteChanged, this, [&changes] { ++changes; });
    fade.fadeTo(dark, true);
    QVERIFY(fade.isRunning());
    // The fade needs the event loop to advance. QTRY_VERIFY keeps it running and checks again
    // until the palette has arrived or its timeout ends, so the test waits no longer than needed.
    QTRY_VERIFY(environment.palette() == dark);
    QVERIFY(changes > 1); // steps on the way, not one jump
    QVERIFY(!fade.isRunning());
}

void tst_KitViews::keysPressTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    // Enter on the keypad arrives with KeypadModifier set, so a button that accepts Enter only
    // without modifiers would miss it. Control, on the other hand, must keep Return from clicking.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    QTest::newRow("Ctrl+Return is someone else's") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
}

void tst_KitViews::keysPressTheFocusedButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, clicks);
    // Outside a dialog, where a plain push button ignores Return.
    QWidget window;
    auto *button = new plenk::RetroButton(u"Start"_s, true, &window);
    int clicked = 0;
    connect(button, &QAbstractButton::clicked, &window, [&clicked] { ++clicked; });
    // keyClick sends press and release directly to the button, so the window need not be shown.
    // The count is read straight afterwards: it must be exactly 1, whether the key acts on press
    // or on release, and a click delayed by a timer would come too late.
    QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicked, clicks);
}

// Widgets need a QApplication, which QTEST_MAIN creates before it runs the slots.
QTEST_MAIN(tst_KitViews)
#include "tst_kitviews.moc"
