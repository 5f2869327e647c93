// plenk-gallery: every piece of the retro kit in one window, in any Space and text size, so a
// person can look at them (and so screenshots can be taken under Xvfb).
//
//   plenk-gallery [--space morningCafe|rainyWindow|midnightDesk|stillwater] [--comfortable]
//                 [--reduce-transparency] [--increase-contrast] [--reduce-motion]
//                 [--grab FILE.png]        save the window and quit
//                 [--grab-all FOLDER]      save gallery-<space>[-comfortable].png for each Space

#include "ui/AccessibilitySettings.h"
#include "ui/Environment.h"
#include "ui/InteractionVolumeModel.h"
#include "ui/KitDrawing.h"
#include "ui/PlenkPalette.h"
#include "ui/views/Binding.h"
#include "ui/views/GameSaveRecoveryPanel.h"
#include "ui/views/InteractionVolumeControl.h"
#include "ui/views/PageHeading.h"
#include "ui/views/PixelCompanion.h"
#include "ui/views/PlenkBackground.h"
#include "ui/views/AdaptiveGridLayout.h"
#include "ui/views/RetroButton.h"
#include "ui/views/RetroPanel.h"
#include "ui/views/ScreenSurface.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace plenk {
namespace {

// Keeps the volume in memory only, so the shared volume control has a working model in the
// gallery. The value stays within 0 to 1.
class GalleryVolume final : public InteractionVolumeModel {
public:
    double interactionVolume() const override { return m_volume; }
    void setInteractionVolume(double volume) override
    {
        // 1.4 becomes 1.0 and -0.2 becomes 0.0. NaN and infinity fall back to the current volume,
        // so they end at the check below; std::clamp alone would let NaN through.
        const double clamped = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : m_volume;
        // Signals only real changes, so a listener that writes the same value back does not start
        // a loop.
        if (clamped == m_volume)
            return;
        m_volume = clamped;
        Q_EMIT interactionVolumeChanged(m_volume);
    }
    void playInteractionPreview() override { QApplication::beep(); }

private:
    double m_volume = 0.57;
};

// The pixel backdrop at full strength, as the Stillwater scene draws it.
class BackdropView final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        drawPixelBackdrop(painter, false, width(), height());
    }
};

// Twelve strings of twelve characters, a square grid handed to PixelCompanion below.
const QStringList companionPixels {u"000111111000"_s, u"001111111100"_s, u"011011110110"_s, u"011111111110"_s,
    u"011100001110"_s, u"001111111100"_s, u"000111111000"_s, u"001111111100"_s, u"011011110110"_s, u"010011110010"_s,
    u"000110011000"_s, u"001100001100"_s};

// Creates a wrapping label that follows text size and palette through the two bindings. The parent
// owns it, but the caller still has to add it to a layout.
QLabel *bodyText(const QString &text, QWidget *parent,
    PlenkTheme::FunctionalText role = PlenkTheme::FunctionalText::body, PaletteRole colour = PaletteRole::ink)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    ui::bindFont(label, role);
    ui::bindTextColor(label, colour);
    return label;
}

// Builds the whole scrollable page and returns it without a parent, so the caller must take
// ownership. Callbacks made here keep references to the environment and the accessibility
// settings, which therefore have to outlive the page.
QWidget *buildContent(ui::Environment &environment, AccessibilitySettings &accessibility, GalleryVolume &volume)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);

    column->addWidget(new PageHeading(u"Retro kit"_s, u"Plenk gallery"_s,
        u"Every piece of the kit in the palette of the chosen Space. Change the Space, "
        u"the text size or the accessibility settings to see them follow."_s,
        content));

    // Controls of the gallery itself.
    auto *controls = new QHBoxLayout;
    controls->setSpacing(12);
    auto *space = new QComboBox(content);
    space->setObjectName(u"gallery.space"_s);
    // Items are added in the order of allSpacePresets, so a combo index is also an index into that
    // array in both directions below.
    for (const SpacePreset preset : allSpacePresets)
        space->addItem(title(preset), rawValue(preset));
    // The environment stores a palette, not a preset, so the current Space is found by comparing
    // palettes. If none matches, morningCafe is selected. This runs before the connection below,
    // so choosing the initial item does not write a palette back.
    space->setCurrentIndex(static_cast<int>(std::find(allSpacePresets.begin(), allSpacePresets.end(), [&] {
        for (const SpacePreset preset : allSpacePresets) {
            if (PlenkPalette::forSpace(preset) == environment.palette())
                return preset;
        }
        return SpacePreset::morningCafe;
    }()) - allSpacePresets.begin()));
    QObject::connect(space, &QComboBox::currentIndexChanged, content, [&environment](int index) {
        environment.setPalette(PlenkPalette::forSpace(allSpacePresets.at(static_cast<size_t>(index))));
    });
    ui::bindNativePalette(space);
    // The opposite direction: a palette set elsewhere, as the --grab-all loop does, moves the
    // combo box along. Setting an index that is already current emits nothing, so the two
    // directions do not chase each other. A palette that matches no preset leaves the selection
    // alone.
    ui::Environment::follow(space, [space](ui::Environment &env) {
        for (size_t i = 0; i < allSpacePresets.size(); ++i) {
            if (PlenkPalette::forSpace(allSpacePresets.at(i)) == env.palette())
                space->setCurrentIndex(static_cast<int>(i));
        }
    });
    controls->addWidget(space);
    // Each box follows its setting both ways, whoever changes it.
    const auto addToggle = [&](const QString &text, auto value, auto setter) {
        auto *box = new QCheckBox(text, content);
        ui::bindTextColor(box, PaletteRole::ink);
        ui::bindFont(box, PlenkTheme::FunctionalText::callout);
        controls->addWidget(box);
        // The callable returned by bindToggle runs on the environment's notifications. Changes to
        // the accessibility settings get here through followAccessibility in main.
        ui::Environment::follow(box, [refresh = ui::bindToggle(box, value, setter)](ui::Environment &) { refresh(); });
    };
    // Text size lives in the environment, while the three settings after it live in the
    // accessibility object.
    addToggle(
        u"Comfortable text"_s, [&environment] { return environment.textSize() == PlenkTextSize::comfortable; },
        [&environment](bool on) { environment.setTextSize(on ? PlenkTextSize::comfortable : PlenkTextSize::normal); });
    addToggle(
        u"Reduce Transparency"_s, [&accessibility] { return accessibility.reduceTransparency(); },
        [&accessibility](bool on) { accessibility.setReduceTransparency(on); });
    addToggle(
        u"Increase Contrast"_s, [&accessibility] { return accessibility.increaseContrast(); },
        [&accessibility](bool on) { accessibility.setIncreaseContrast(on); });
    addToggle(
        u"Reduce Motion"_s, [&accessibility] { return accessibility.reduceMotion(); },
        [&accessibility](bool on) { accessibility.setReduceMotion(on); });
    controls->addStretch(1);
    column->addLayout(controls);

    auto *cards = new AdaptiveGridLayout(AdaptiveColumns::cards(20), 20);
    column->addLayout(cards);

    // Buttons.
    auto *buttons = new RetroPanel(u"Buttons"_s, u"switch.2"_s, content);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new RetroButton(u"Start focus"_s, true, buttons));
    row->addWidget(new RetroButton(u"Pause"_s, false, buttons));
    auto *withSymbol = new RetroButton(u"Sidebar"_s, false, buttons);
    withSymbol->setSymbol(u"sidebar.left"_s);
    row->addWidget(withSymbol);
    row->addStretch(1);
    // addContent accepts only widgets, so nested rows go in through the content layout.
    buttons->contentLayout()->addLayout(row);
    auto *disabledRow = new QHBoxLayout;
    disabledRow->setSpacing(10);
    auto *disabledPrimary = new RetroButton(u"Keep a copy"_s, true, buttons);
    disabledPrimary->setEnabled(false);
    auto *disabledSecondary = new RetroButton(u"Reset"_s, false, buttons);
    disabledSecondary->setEnabled(false);
    disabledRow->addWidget(disabledPrimary);
    disabledRow->addWidget(disabledSecondary);
    disabledRow->addStretch(1);
    buttons->contentLayout()->addLayout(disabledRow);
    buttons->addContent(bodyText(u"Disabled buttons: casing fill, muted label, dashed outline."_s, buttons,
        PlenkTheme::FunctionalText::caption, PaletteRole::mutedInk));
    cards->addWidget(buttons);

    // Screen surface with the companion and a clock.
    auto *screenPanel = new RetroPanel(u"Screen surface"_s, u"desktopcomputer"_s, content);
    auto *surface = new ScreenSurface(screenPanel);
    auto *surfaceRow = new QHBoxLayout;
    // Static sample text, with no timer behind it. It has no colour binding of its own and
    // inherits the phosphor text colour from the surface's palette.
    auto *clock = new QLabel(u"24:59"_s, surface);
    // Set once rather than bound, so the Comfortable text box does not change this font.
    clock->setFont(PlenkTheme::compactClock());
    // The stretch gives the clock the spare width and pushes the companion to the right edge.
    surfaceRow->addWidget(clock, 1);
    auto *companion = new PixelCompanion(companionPixels, surface);
    companion->setFixedSize(72, 72);
    surfaceRow->addWidget(companion);
    surface->contentLayout()->addLayout(surfaceRow);
    auto *status = new QLabel(u"FOCUS · RUNNING"_s, surface);
    status->setFont(PlenkTheme::microLabel());
    surface->contentLayout()->addWidget(status);
    screenPanel->addContent(surface);
    cards->addWidget(screenPanel);

    // Role fonts.
    auto *type = new RetroPanel(u"Text roles"_s, u"textformat.size"_s, content);
    // The array size is written out, so adding a role means raising the 10 as well; an extra entry
    // would not compile.
    const std::array<std::pair<PlenkTheme::FunctionalText, QString>, 10> roles {{
        {PlenkTheme::FunctionalText::hero, u"hero 12:34"_s},
        {PlenkTheme::FunctionalText::title, u"title Make a little room"_s},
        {PlenkTheme::FunctionalText::cardTitle, u"cardTitle Your atmosphere"_s},
        {PlenkTheme::FunctionalText::body, u"body A little room for your day."_s},
        {PlenkTheme::FunctionalText::callout, u"callout One thing at a time."_s},
        {PlenkTheme::FunctionalText::caption, u"caption Overall volume applies to both."_s},
        {PlenkTheme::FunctionalText::navigation, u"navigation App shelf"_s},
        {PlenkTheme::FunctionalText::button, u"button START"_s},
        {PlenkTheme::FunctionalText::label, u"label YOUR SPACE"_s},
        {PlenkTheme::FunctionalText::status, u"status Ambience playing"_s},
    }};
    // Each sample is drawn in the role it names, in the default ink colour.
    for (const auto &[role, text] : roles)
        type->addContent(bodyText(text, type, role));
    // Replaces the panel's content spacing of 16. The gap below the header belongs to the outer
    // layout and stays at 16.
    type->contentLayout()->setSpacing(6);
    cards->addWidget(type);

    // Symbols.
    auto *symbols = new RetroPanel(u"Symbols"_s, u"square.grid.2x2"_s, content);
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    const QStringList names {u"desktopcomputer"_s, u"square.grid.2x2"_s, u"timer"_s, u"waveform"_s, u"cpu"_s,
        u"square.stack.3d.up"_s, u"slider.horizontal.3"_s, u"suit.spade"_s, u"square.grid.3x3"_s, u"wand.and.rays"_s,
        u"mug.fill"_s, u"cup.and.saucer"_s, u"cloud.rain"_s, u"moon.stars"_s, u"water.waves"_s, u"speaker.slash"_s,
        u"speaker.wave.2"_s, u"keyboard"_s, u"flame"_s, u"info.circle"_s};
    // Ten symbols to a line: index 13, moon.stars, lands in row 1, column 3. The twenty names fill
    // two lines exactly.
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto *symbol = new SymbolView(names.at(i), PaletteRole::green, 22, symbols);
        // The symbol shows no text, so hovering is how a viewer learns its name.
        symbol->setToolTip(names.at(i));
        grid->addWidget(symbol, static_cast<int>(i / 10), static_cast<int>(i % 10));
    }
    symbols->contentLayout()->addLayout(grid);
    symbols->addContent(bodyText(u"Drawn from the icon theme in the accent colour; \"flame\" and \"mug.fill\" use the "
                                 u"drawn stand-in."_s,
        symbols, PlenkTheme::FunctionalText::caption, PaletteRole::mutedInk));
    cards->addWidget(symbols);

    // Shared controls.
    auto *sound = new RetroPanel(u"The sound of small things"_s, u"waveform"_s, content);
    sound->addContent(new InteractionVolumeControl(volume, u"sounds.interactionVolume"_s, sound));
    cards->addWidget(sound);

    auto *backdrop = new RetroPanel(u"Pixel backdrop"_s, u"water.waves"_s, content);
    auto *scene = new BackdropView(backdrop);
    // BackdropView has no size hint, so without a minimum the layout could squeeze it to no
    // height.
    scene->setMinimumHeight(150);
    backdrop->addContent(scene);
    cards->addWidget(backdrop);

    // The callback is empty, so the sample panel can be tried without touching any saved game.
    column->addWidget(new GameSaveRecoveryPanel(
        u"The saved Solitaire game could not be read, so it was left as it is."_s, u"solitaire"_s, [] {}, content));
    column->addStretch(1);
    return content;
}

} // namespace
} // namespace plenk

// Reads the options, prepares settings and environment, builds the window, then either runs
// interactively or schedules pictures and quits. Declaration order matters: locals are destroyed
// in reverse, so the window and its widgets go before the volume, environment and accessibility
// objects they refer to.
int main(int argc, char *argv[])
{
    using namespace plenk;
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"plenk-gallery"_s);
    // Fusion draws its controls from the QPalette, which the palette bindings rely on; native
    // styles may ignore parts of it.
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Shows the retro kit in every palette."_s);
    parser.addHelpOption();
    const QCommandLineOption spaceOption(
        u"space"_s, u"The Space whose palette to use."_s, u"space"_s, u"morningCafe"_s);
    const QCommandLineOption comfortableOption(u"comfortable"_s, u"Use the comfortable text size."_s);
    const QCommandLineOption transparencyOption(u"reduce-transparency"_s, u"Reduce Transparency."_s);
    const QCommandLineOption contrastOption(u"increase-contrast"_s, u"Increase Contrast."_s);
    const QCommandLineOption motionOption(u"reduce-motion"_s, u"Reduce Motion."_s);
    const QCommandLineOption grabOption(u"grab"_s, u"Save the window to this PNG file and quit."_s, u"file"_s);
    const QCommandLineOption grabAllOption(
        u"grab-all"_s, u"Save a picture per Space and text size and quit."_s, u"folder"_s);
    parser.addOptions(
        {spaceOption, comfortableOption, transparencyOption, contrastOption, motionOption, grabOption, grabAllOption});
    // Prints a message and ends the program here for --help or an unknown option, before any
    // window exists.
    parser.process(app);

    AccessibilitySettings accessibility;
    accessibility.setReduceTransparency(parser.isSet(transparencyOption));
    accessibility.setIncreaseContrast(parser.isSet(contrastOption));
    accessibility.setReduceMotion(parser.isSet(motionOption));

    ui::Environment environment;
    environment.followAccessibility(accessibility);
    // A Space name that is not recognised falls back to morningCafe without an error.
    environment.setPalette(
        PlenkPalette::forSpace(spacePresetFromRawValue(parser.value(spaceOption)).value_or(SpacePreset::morningCafe)));
    environment.setTextSize(parser.isSet(comfortableOption) ? PlenkTextSize::comfortable : PlenkTextSize::normal);

    GalleryVolume volume;
    QWidget window;
    window.setObjectName(u"gallery"_s);
    window.setWindowTitle(u"Plenk gallery"_s);
    environment.attachTo(&window);
    ui::Environment::follow(&window, [&window](ui::Environment &env) { window.setPalette(toQPalette(env.palette())); });

    // Kept out of the layout so it can lie behind the scroll area; the resizer below gives it its
    // size.
    auto *background = new PlenkBackground(&window);
    auto *scroll = new QScrollArea(&window);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width, so text and cards wrap again when the window is
    // resized.
    scroll->setWidgetResizable(true);
    // Without this the viewport would paint over the background widget behind it.
    scroll->viewport()->setAutoFillBackground(false);
    QWidget *content = buildContent(environment, accessibility, volume);
    // The scroll area takes ownership of the page, which had no parent until now.
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on; the backdrop shows through
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    background->lower();

    // Keeps the background as large as the window. Returning false lets the window handle the
    // resize too. It is declared after the window and so destroyed first, at which point QObject
    // removes the filter.
    struct Resizer : QObject {
        QWidget *background;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Resize)
                background->setGeometry(static_cast<QWidget *>(watched)->rect());
            return false;
        }
    } resizer;
    // Has to be set before the filter is installed, since the pointer starts out uninitialised.
    // Installing before the window is shown lets the first resize event reach it.
    resizer.background = background;
    window.installEventFilter(&resizer);

    window.resize(1180, 850);
    window.show();

    // Grows the window until the page fits without scrolling, renders it to a file and returns
    // whether writing succeeded. The window keeps the new size afterwards.
    const auto save = [&window, content](const QString &file) {
        // Lay the whole content out so the picture shows everything, not just the first screen.
        const int contentHeight = content->layout()->hasHeightForWidth() ? content->layout()->totalHeightForWidth(1180)
                                                                         : content->sizeHint().height();
        // A page 2400 high gives a picture of 1180 by 2400; one only 600 high still gives 850.
        const int full = std::max(850, contentHeight);
        window.resize(1180, full);
        // Delivers pending layout and update events, so the picture reflects the new size, palette
        // and text size.
        QApplication::processEvents();
        return window.grab().save(file);
    };

    // With no bar taking room, the viewport also keeps the full 1180 width for which save computes
    // the height.
    if (parser.isSet(grabOption) || parser.isSet(grabAllOption))
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the picture shows everything anyway
    // If both options are given, --grab wins and the folder is ignored.
    if (parser.isSet(grabOption)) {
        // Runs from the event loop because exit has no effect before exec has started; the delay
        // lets the window be shown and laid out first. Capturing by reference works because main's
        // locals live until exec returns. The exit code is 0 on success and 1 when the file could
        // not be written.
        QTimer::singleShot(200, &app, [&] { QApplication::exit(save(parser.value(grabOption)) ? 0 : 1); });
    } else if (parser.isSet(grabAllOption)) {
        QTimer::singleShot(200, &app, [&] {
            const QDir folder(parser.value(grabAllOption));
            // mkpath also creates missing parent folders. A failure is remembered, but the
            // pictures are still attempted.
            bool ok = folder.exists() || QDir().mkpath(folder.path());
            for (const SpacePreset preset : allSpacePresets) {
                environment.setPalette(PlenkPalette::forSpace(preset));
                for (const PlenkTextSize size : allTextSizes) {
                    environment.setTextSize(size);
                    // Only the comfortable size gets a suffix, so the pictures of one Space do not
                    // overwrite each other.
                    const QString suffix = size == PlenkTextSize::comfortable ? u"-comfortable"_s : QString();
                    // save stands before the && so that it runs even after an earlier failure. One
                    // failed picture still makes the final exit code 1.
                    ok = save(folder.filePath(u"gallery-"_s + rawValue(preset) + suffix + u".png"_s)) && ok;
                }
            }
            QApplication::exit(ok ? 0 : 1);
        });
    }
    return QApplication::exec();
}
