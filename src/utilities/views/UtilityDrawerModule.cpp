/*
 * Lays out a page that loads one image, edits export options and saves a converted copy, while the
 * controller holds the image, the options, the error and the last result. Controls write to the
 * controller, its signals lead to refresh(), and refresh() rewrites the panels from its current
 * state. Choosing and saving each open a dialog through the presenter, wait for the controller's
 * asynchronous work and then unlock; `m_panelIsOpen` stays set throughout and, with the
 * controller's busy flag, blocks a second action. The long edge differs from the other options:
 * its typed text is kept in the page beside the parsed number.
 */
#include "utilities/views/UtilityDrawerModule.h"

#include "utilities/UtilityImageController.h"

#include "sound/SoundService.h"
#include "ui/views/KitLayout.h"
#include "ui/views/Accessibility.h"
#include "ui/views/Binding.h"
#include "ui/views/PageHeading.h"
#include "ui/views/RetroButton.h"
#include "ui/views/RetroPanel.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;

QLabel *label(const QString &text, Role role, PaletteRole colour, QWidget *parent)
{
    return ui::wrappedLabel(text, role, colour, parent);
}

using ui::row;

QString byteCount(qint64 bytes)
{
    // SI units count in thousands, so 1500000 bytes read as 1.5 MB, with one decimal and the
    // locale's decimal sign.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString pixelSize(qint64 width, qint64 height)
{
    return QString::number(width) + QStringLiteral(" × ") + QString::number(height) + QStringLiteral(" px");
}

// A label with the exclamation mark; the whole line is one element named by its text.
QWidget *messageLine(QWidget *parent, const QString &name, QLabel **text)
{
    auto *line = new QWidget(parent);
    line->setObjectName(name);
    auto *layout = row(8, line);
    auto *symbol = new SymbolView(QStringLiteral("exclamationmark.circle"), PaletteRole::ink, 16, line);
    ui::markDecorative(symbol);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    *text = label(QString(), Role::callout, PaletteRole::ink, line);
    layout->addWidget(*text, 1);
    return line;
}

// The presenter used when the page is given none. Both methods return before the user has answered
// and report through `done`, which gets the chosen URL, or nullopt when the dialog is cancelled or
// does not hold exactly one.
class SystemUtilityFilePresenter final : public UtilityFilePresenter {
public:
    void chooseImage(QWidget *window, std::function<void(std::optional<QUrl>)> done) override
    {
        auto *dialog = new QFileDialog(window ? window->window() : nullptr, QStringLiteral("Choose an image"));
        // The dialog is opened without blocking, so no caller is left waiting to delete it;
        // closing it does.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose image"));
        dialog->setMimeTypeFilters(
            {QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/tiff"),
                QStringLiteral("image/gif"), QStringLiteral("image/webp"), QStringLiteral("image/bmp")});
        // Keeps the URL of a link as picked instead of that of the file it points to.
        dialog->setOption(QFileDialog::DontResolveSymlinks);
        // Window modality blocks the parent's window, so without a parent the dialog has to block
        // the whole application.
        dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        present(dialog, std::move(done));
    }

    void chooseDestination(QWidget *window, const QString &suggestedName, UtilityImageFormat format,
        std::function<void(std::optional<QUrl>)> done) override
    {
        auto *dialog = new QFileDialog(window ? window->window() : nullptr, QStringLiteral("Save a new image copy"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // AnyFile accepts a name that does not exist yet, which a new copy needs.
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Save copy"));
        const QString mime = format == UtilityImageFormat::png
            ? QStringLiteral("image/png")
            : (format == UtilityImageFormat::jpeg ? QStringLiteral("image/jpeg") : QStringLiteral("image/tiff"));
        dialog->setMimeTypeFilters({mime});
        dialog->selectFile(suggestedName);
        dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        present(dialog, std::move(done));
    }

private:
    static void present(QFileDialog *dialog, std::function<void(std::optional<QUrl>)> done)
    {
        // `selectedUrls()` can hold an entry even after a cancel, so the result code decides as
        // well. The dialog is its own context object: the connection, and the `done` it holds,
        // goes when the dialog does.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
            const QList<QUrl> urls = dialog->selectedUrls();
            done(result == QDialog::Accepted && urls.size() == 1 ? std::optional<QUrl>(urls.first()) : std::nullopt);
        });
        dialog->open();
    }
};

} // namespace

std::unique_ptr<UtilityFilePresenter> makeSystemUtilityFilePresenter()
{
    return std::make_unique<SystemUtilityFilePresenter>();
}

// Reads a whole decimal number with an optional sign, ignoring spaces at both ends. Anything else
// gives 0: empty text, a lone sign, "12px", "1 600" or a value beyond 64 bits. "0" itself gives
// the same, so a caller cannot tell these apart. No pixel range is applied: "-5" gives -5 and
// "9000" gives 9000.
qint64 parseLongEdge(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-'))
        negative = trimmed[i++] == u'-';
    if (i == trimmed.size())
        return 0;
    // Accumulate towards the negative side, which holds one more value.
    qint64 value = 0;
    for (; i < trimmed.size(); ++i) {
        const char16_t c = trimmed[i].unicode();
        // Compared by code unit instead of with isDigit(), which also accepts the digits of other
        // scripts.
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c - u'0';
        // Checked before multiplying, since signed overflow is undefined. With digit 8 the limit
        // is -922337203685477580, so a value of exactly that may take the 8 and becomes the
        // minimum; with digit 9 the division, which rounds towards zero, gives -922337203685477579
        // and the same value is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return 0;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" without a minus is out
        // of range.
        if (value == std::numeric_limits<qint64>::min())
            return 0;
        return -value;
    }
    return value;
}

// Builds the panels once, in page order; refresh() later shows, hides and fills them. The
// controller is held by reference and has to outlive the page. A null presenter selects the system
// dialogs.
UtilityDrawerModule::UtilityDrawerModule(UtilityImageController &controller, SoundService &sound,
    std::function<void()> goBack, std::unique_ptr<UtilityFilePresenter> presenter, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_sound(sound)
    , m_goBack(std::move(goBack))
    , m_presenter(presenter ? std::move(presenter) : makeSystemUtilityFilePresenter())
{
    setObjectName(QStringLiteral("utility.content"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(24);

    // Uses the member, because the parameter `goBack` was moved from in the initialiser list.
    page->addWidget(makeShelfBackButton(QStringLiteral("utility.back"), m_goBack, this), 0, Qt::AlignLeft);
    page->addWidget(new PageHeading(QStringLiteral("UTILITY DRAWER"), QStringLiteral("Little jobs, neatly done."),
        QStringLiteral("Resize an image or change its format, with a fresh copy to take away."), this));

    // Trust note.
    const QString trust1 = QStringLiteral("One chosen image. One new copy.");
    const QString trust2
        = QStringLiteral("Everything happens on this computer. Plenk reads only the image you choose, and saves a new "
                         "file wherever you select. Your original is never changed or replaced.");
    const QString trust3 = QStringLiteral(
        "New copies contain fresh image data without the original camera or location metadata. Nothing is uploaded.");
    auto *trust = new QWidget(this);
    trust->setObjectName(QStringLiteral("utility.trust"));
    // The three paragraphs are joined into one accessible name on the container and the labels are
    // marked decorative below, so that a screen reader meets one element instead of the same text
    // twice.
    trust->setAccessibleName(trust1 + u' ' + trust2 + u' ' + trust3);
    auto *trustLayout = row(8, trust);
    trustLayout->setContentsMargins(16, 16, 16, 16);
    auto *hand = new SymbolView(QStringLiteral("hand.raised"), PaletteRole::green, 18, trust);
    ui::markDecorative(hand);
    trustLayout->addWidget(hand, 0, Qt::AlignTop);
    auto *trustTexts = new QVBoxLayout;
    trustTexts->setSpacing(8);
    for (const auto &[text, role] :
        {std::pair {trust1, Role::cardTitle}, std::pair {trust2, Role::callout}, std::pair {trust3, Role::callout}}) {
        QLabel *line = label(text, role, PaletteRole::ink, trust);
        ui::markDecorative(line);
        trustTexts->addWidget(line);
    }
    trustLayout->addLayout(trustTexts, 1);
    page->addWidget(trust);

    // Choose row.
    m_chooseRow = new QWidget(this);
    auto *chooseLayout = row(8, m_chooseRow);
    m_choose = new RetroButton(QStringLiteral("Choose image"), true, m_chooseRow);
    m_choose->setObjectName(QStringLiteral("utility.choose"));
    m_choose->setSymbol(QStringLiteral("photo.badge.plus"));
    connect(m_choose, &QAbstractButton::clicked, this, &UtilityDrawerModule::chooseImage);
    chooseLayout->addWidget(m_choose);
    m_clear = new RetroButton(QStringLiteral("Clear"), false, m_chooseRow);
    m_clear->setObjectName(QStringLiteral("utility.clear"));
    connect(m_clear, &QAbstractButton::clicked, this, &UtilityDrawerModule::clearImage);
    chooseLayout->addWidget(m_clear);
    chooseLayout->addStretch(1);
    page->addWidget(m_chooseRow);

    // Busy row.
    m_busy = new QWidget(this);
    m_busy->setObjectName(QStringLiteral("utility.busy"));
    auto *busyLayout = row(8, m_busy);
    auto *spinner = new QProgressBar(m_busy);
    // A range of 0 to 0 makes the bar an endless busy indicator; nothing here supplies a progress
    // value.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(60);
    spinner->setTextVisible(false);
    spinner->setAccessibleName(QStringLiteral("Working"));
    busyLayout->addWidget(spinner);
    busyLayout->addWidget(
        label(QStringLiteral("Working on your chosen image…"), Role::callout, PaletteRole::ink, m_busy), 1);
    page->addWidget(m_busy);

    m_error = messageLine(this, QStringLiteral("utility.error"), &m_errorText);
    page->addWidget(m_error);

    // Empty panel.
    m_empty = new RetroPanel(QStringLiteral("Image tools"), QStringLiteral("slider.horizontal.3"), this);
    m_empty->setObjectName(QStringLiteral("utility.empty"));
    m_empty->addContent(
        label(QStringLiteral("A smaller image. A different format."), Role::cardTitle, PaletteRole::ink, m_empty));
    m_empty->addContent(label(QStringLiteral("Choose an image to see its size, keep its proportions, and save a PNG, "
                                             "JPEG or TIFF copy. Your preview stays local too."),
        Role::body, PaletteRole::mutedInk, m_empty));
    page->addWidget(m_empty);

    // Source panel.
    m_source = new RetroPanel(QStringLiteral("Your original"), QStringLiteral("photo"), this);
    m_source->setObjectName(QStringLiteral("utility.sourcePanel"));
    m_sourceName = label(QString(), Role::cardTitle, PaletteRole::ink, m_source);
    m_sourceName->setObjectName(QStringLiteral("utility.sourceName"));
    m_source->addContent(m_sourceName);
    m_sourceDimensions = label(QString(), Role::callout, PaletteRole::mutedInk, m_source);
    m_sourceDimensions->setObjectName(QStringLiteral("utility.sourceDimensions"));
    m_source->addContent(m_sourceDimensions);
    m_preview = new QLabel(m_source);
    m_preview->setObjectName(QStringLiteral("utility.preview"));
    m_preview->setContentsMargins(8, 8, 8, 8);
    m_source->contentLayout()->addWidget(m_preview, 0, Qt::AlignLeft);
    m_sourcePath = label(QString(), Role::caption, PaletteRole::mutedInk, m_source);
    m_sourcePath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_source->addContent(m_sourcePath);
    m_alpha
        = label(QStringLiteral("This image supports transparency."), Role::caption, PaletteRole::mutedInk, m_source);
    m_source->addContent(m_alpha);
    page->addWidget(m_source);

    // Options panel.
    m_optionsPanel
        = new RetroPanel(QStringLiteral("Make it fit"), QStringLiteral("arrow.up.left.and.arrow.down.right"), this);
    // Adds a row with a caption and a combo box, and hands the box back through `box`. The items
    // added to it afterwards carry a raw value as their data, which is what the change handlers
    // and refresh() use to identify a choice; the visible text can change without touching either.
    const auto picker = [this](const QString &title, const QString &name, QComboBox **box) {
        auto *line = new QWidget(m_optionsPanel);
        auto *layout = row(8, line);
        auto *caption = label(title, Role::body, PaletteRole::ink, line);
        caption->setWordWrap(false);
        layout->addWidget(caption);
        *box = new QComboBox(line);
        (*box)->setObjectName(name);
        (*box)->setAccessibleName(title);
        ui::bindNativePalette(*box); // the Space's colours, not the desktop's
        caption->setBuddy(*box);
        layout->addWidget(*box);
        layout->addStretch(1);
        m_optionsPanel->addContent(line);
    };
    picker(QStringLiteral("New format"), QStringLiteral("utility.format"), &m_format);
    for (auto format : {UtilityImageFormat::png, UtilityImageFormat::jpeg, UtilityImageFormat::tiff})
        m_format->addItem(displayName(format), rawValue(format));
    // activated is emitted only for a choice made by the user, so the setCurrentIndex() calls in
    // refresh() do not write the option back.
    connect(m_format, &QComboBox::activated, this, [this](int index) {
        // The result is dereferenced without a check, so each item's data has to be a raw value
        // that utilityImageFormat() can parse.
        const auto format = utilityImageFormat(m_format->itemData(index).toString());
        writeOption([format](UtilityImageOptions &o) { o.format = *format; }, int(InteractionSound::buttonPress));
    });
    picker(QStringLiteral("Image size"), QStringLiteral("utility.resizeMode"), &m_resizeMode);
    m_resizeMode->addItem(QStringLiteral("Original size"), rawValue(UtilityResizeMode::original));
    m_resizeMode->addItem(QStringLiteral("Small · 1024 px"), rawValue(UtilityResizeMode::small));
    m_resizeMode->addItem(QStringLiteral("Large · 1920 px"), rawValue(UtilityResizeMode::large));
    m_resizeMode->addItem(QStringLiteral("Custom long edge"), rawValue(UtilityResizeMode::custom));
    connect(m_resizeMode, &QComboBox::activated, this, [this](int index) {
        const auto mode = utilityResizeMode(m_resizeMode->itemData(index).toString());
        writeOption([mode](UtilityImageOptions &o) { o.resizeMode = *mode; }, int(InteractionSound::buttonPress));
    });

    m_custom = new QWidget(m_optionsPanel);
    auto *customLayout = new QVBoxLayout(m_custom);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customLayout->setSpacing(8);
    auto *edgeRow = new QHBoxLayout;
    edgeRow->setSpacing(8);
    auto *longest = label(QStringLiteral("Longest side"), Role::body, PaletteRole::ink, m_custom);
    longest->setWordWrap(false);
    edgeRow->addWidget(longest);
    m_longEdge = new QLineEdit(m_custom);
    m_longEdge->setObjectName(QStringLiteral("utility.longEdge"));
    m_longEdge->setAccessibleName(QStringLiteral("Custom longest side in pixels"));
    m_longEdge->setPlaceholderText(QStringLiteral("1600"));
    m_longEdge->setFixedWidth(100);
    m_longEdge->setAlignment(Qt::AlignRight);
    ui::bindNativePalette(m_longEdge);
    longest->setBuddy(m_longEdge);
    edgeRow->addWidget(m_longEdge);
    edgeRow->addWidget(label(QStringLiteral("px"), Role::body, PaletteRole::mutedInk, m_custom));
    edgeRow->addStretch(1);
    customLayout->addLayout(edgeRow);
    customLayout->addWidget(
        label(QStringLiteral("From 1 to 8192 pixels. The other side follows the original proportions."), Role::caption,
            PaletteRole::mutedInk, m_custom));
    m_optionsPanel->addContent(m_custom);
    // The field shows `m_longEdgeText`, not the stored number, so unfinished input such as an
    // empty field stays as typed although the option already holds 0.
    m_refreshLongEdge = ui::bindText(
        m_longEdge, [this] { return m_longEdgeText; }, [this](const QString &text) { applyLongEdgeText(text); });

    m_enlarging = new QWidget(m_optionsPanel);
    auto *enlargingLayout = new QVBoxLayout(m_enlarging);
    enlargingLayout->setContentsMargins(0, 0, 0, 0);
    m_allowEnlarging = new QCheckBox(QStringLiteral("Allow enlarging smaller images"), m_enlarging);
    m_allowEnlarging->setObjectName(QStringLiteral("utility.allowEnlarging"));
    m_allowEnlarging->setAccessibleName(m_allowEnlarging->text());
    ui::bindNativePalette(m_allowEnlarging); // the tick takes the accent colour
    ui::bindTextColor(m_allowEnlarging, PaletteRole::ink);
    enlargingLayout->addWidget(m_allowEnlarging);
    m_enlargingNote = label(QString(), Role::caption, PaletteRole::mutedInk, m_enlarging);
    enlargingLayout->addWidget(m_enlargingNote);
    m_optionsPanel->addContent(m_enlarging);
    m_refreshEnlarging = ui::bindToggle(
        m_allowEnlarging, [this] { return m_controller.options().allowEnlarging; },
        [this](bool on) {
            writeOption([on](UtilityImageOptions &o) { o.allowEnlarging = on; }, int(InteractionSound::toggle));
        });

    m_quality = new QWidget(m_optionsPanel);
    auto *qualityLayout = new QVBoxLayout(m_quality);
    qualityLayout->setContentsMargins(0, 0, 0, 0);
    qualityLayout->setSpacing(8);
    auto *qualityRow = new QHBoxLayout;
    qualityRow->addWidget(label(QStringLiteral("JPEG quality"), Role::body, PaletteRole::ink, m_quality));
    qualityRow->addStretch(1);
    m_qualityValue = label(QString(), Role::body, PaletteRole::mutedInk, m_quality);
    m_qualityValue->setObjectName(QStringLiteral("utility.jpegQualityValue"));
    qualityRow->addWidget(m_qualityValue);
    qualityLayout->addLayout(qualityRow);
    // Steps of 0.05 from 0.10 to 1.00, held as 2 to 20 twentieths.
    m_qualitySlider = new QSlider(Qt::Horizontal, m_quality);
    m_qualitySlider->setObjectName(QStringLiteral("utility.jpegQuality"));
    m_qualitySlider->setAccessibleName(QStringLiteral("JPEG quality"));
    ui::bindNativePalette(m_qualitySlider); // the filled groove takes the accent colour
    m_qualitySlider->setRange(2, 20);
    m_qualitySlider->setSingleStep(1);
    // Qt's default page step is 10, which would cross more than half of the 18 steps at once.
    m_qualitySlider->setPageStep(1);
    qualityLayout->addWidget(m_qualitySlider);
    qualityLayout->addWidget(label(QStringLiteral("Lower quality usually makes a smaller file. JPEG uses a white "
                                                  "background wherever the original is transparent."),
        Role::caption, PaletteRole::mutedInk, m_quality));
    m_optionsPanel->addContent(m_quality);
    // Rounds to the nearest twentieth: a stored 0.85 gives 17, while 0.82 gives 16.4 and so 16.
    // Truncating could put the handle one step low when a product falls just under a whole number.
    // The changing values pass no cue; the sound is left to finishQualityEditing().
    m_refreshQuality = ui::bindSlider(
        m_qualitySlider, [this] { return int(std::lround(m_controller.options().jpegQuality * 20.0)); },
        [this](int twentieths) {
            writeOption([twentieths](UtilityImageOptions &o) { o.jpegQuality = twentieths / 20.0; }, std::nullopt);
        },
        [this] { finishQualityEditing(); });
    m_transparencyNote = label(QStringLiteral("PNG and TIFF keep the original transparency."), Role::caption,
        PaletteRole::mutedInk, m_optionsPanel);
    m_optionsPanel->addContent(m_transparencyNote);
    page->addWidget(m_optionsPanel);

    // Output panel.
    m_output = new RetroPanel(QStringLiteral("Ready to save"), QStringLiteral("square.and.arrow.down"), this);
    m_output->setObjectName(QStringLiteral("utility.outputPanel"));
    m_plan = label(QString(), Role::cardTitle, PaletteRole::ink, m_output);
    m_plan->setObjectName(QStringLiteral("utility.outputPlan"));
    m_output->addContent(m_plan);
    m_validation = messageLine(m_output, QStringLiteral("utility.validation"), &m_validationText);
    m_output->addContent(m_validation);
    m_output->addContent(label(QStringLiteral("Choose a new filename or a new folder. Existing files are never "
                                              "replaced, even if the save dialog offers to replace one."),
        Role::callout, PaletteRole::mutedInk, m_output));
    m_save = new RetroButton(QStringLiteral("Save a new copy…"), true, m_output);
    m_save->setObjectName(QStringLiteral("utility.export"));
    m_save->setSymbol(QStringLiteral("square.and.arrow.down"));
    connect(m_save, &QAbstractButton::clicked, this, &UtilityDrawerModule::saveCopy);
    m_output->contentLayout()->addWidget(m_save, 0, Qt::AlignLeft);
    page->addWidget(m_output);

    // Success panel.
    m_success = new RetroPanel(QStringLiteral("Your new copy"), QStringLiteral("checkmark.circle"), this);
    m_success->setObjectName(QStringLiteral("utility.success"));
    m_successName = label(QString(), Role::cardTitle, PaletteRole::ink, m_success);
    m_success->addContent(m_successName);
    m_successSize = label(QString(), Role::callout, PaletteRole::mutedInk, m_success);
    m_success->addContent(m_successSize);
    m_successPath = label(QString(), Role::caption, PaletteRole::mutedInk, m_success);
    m_successPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_success->addContent(m_successPath);
    m_success->addContent(label(QStringLiteral("Saved. Your original image is still just as you left it."),
        Role::callout, PaletteRole::ink, m_success));
    page->addWidget(m_success);
    page->addStretch(1);

    // Recorded before connecting, so that a first selectedChanged for an image already loaded does
    // not count as a new source.
    m_lastSource = m_controller.selected() ? std::optional<QUrl>(m_controller.selected()->sourceURL) : std::nullopt;
    const auto follow = [this](auto signal) { connect(&m_controller, signal, this, &UtilityDrawerModule::refresh); };
    follow(&UtilityImageController::optionsChanged);
    follow(&UtilityImageController::isBusyChanged);
    follow(&UtilityImageController::errorChanged);
    follow(&UtilityImageController::lastExportChanged);
    connect(&m_controller, &UtilityImageController::selectedChanged, this, [this] {
        const auto source
            = m_controller.selected() ? std::optional<QUrl>(m_controller.selected()->sourceURL) : std::nullopt;
        // The field is rewritten only when the source becomes another one or is cleared; a signal
        // for the same source leaves the typed text alone.
        if (source != m_lastSource) {
            m_lastSource = source;
            syncLongEdgeText();
        }
        refresh();
    });
    // Comes last, since refresh() uses the widgets and the callables for enlarging and quality
    // without null checks.
    refresh();
}

UtilityDrawerModule::~UtilityDrawerModule() = default;

// Rereads the long edge on each show event, since a change to the stored value does not rewrite
// the field while the source stays the same. Text that did not parse, such as "abc", therefore
// comes back as "0".
void UtilityDrawerModule::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    syncLongEdgeText();
}

// `cue` is an InteractionSound cast to int by the callers; the cast back is unchecked, so no other
// number belongs here.
void UtilityDrawerModule::play(int cue)
{
    m_sound.playInteractionCue(InteractionSound(cue));
}

// The flag belongs to the page and has no change signal, so refresh() is called here to lock or
// release the controls.
void UtilityDrawerModule::setPanelIsOpen(bool open)
{
    m_panelIsOpen = open;
    refresh();
}

void UtilityDrawerModule::chooseImage()
{
    if (m_panelIsOpen || m_controller.isBusy())
        return;
    m_controller.clearError();
    setPanelIsOpen(true);
    play(int(InteractionSound::panelOpen));
    // The answer comes later, and by then the page may be gone; the guarded pointer then drops it
    // instead of calling into a deleted object.
    m_presenter->chooseImage(this, [self = QPointer(this)](std::optional<QUrl> url) {
        if (self)
            self->finishChoosing(url);
    });
}

void UtilityDrawerModule::finishChoosing(const std::optional<QUrl> &url)
{
    if (!url) {
        setPanelIsOpen(false);
        play(int(InteractionSound::panelClose));
        return;
    }
    // The continuation runs on the page's thread once the selection is done, and not at all if the
    // page has been destroyed by then. The lock is released last, so a second dialog cannot open
    // before the field is up to date.
    m_controller.select(*url).then(this, [this] {
        // Synced here as well as on selectedChanged, because choosing the same file again leaves
        // the source URL equal and that handler then skips it.
        syncLongEdgeText();
        if (!m_controller.error() && m_controller.selected())
            play(int(InteractionSound::success));
        setPanelIsOpen(false);
    });
}

void UtilityDrawerModule::clearImage()
{
    if (m_panelIsOpen || m_controller.isBusy())
        return;
    m_controller.reset();
    syncLongEdgeText();
    play(int(InteractionSound::buttonPress));
}

void UtilityDrawerModule::saveCopy()
{
    // validate() returns a message when something stands in the way and nothing otherwise, so an
    // engaged value stops the save.
    if (m_panelIsOpen || m_controller.isBusy() || !m_controller.selected() || m_controller.validate())
        return;
    m_controller.clearError();
    setPanelIsOpen(true);
    play(int(InteractionSound::panelOpen));
    m_presenter->chooseDestination(this, m_controller.suggestedFileName(), m_controller.options().format,
        [self = QPointer(this)](std::optional<QUrl> url) {
            if (self)
                self->finishSaving(url);
        });
}

void UtilityDrawerModule::finishSaving(const std::optional<QUrl> &url)
{
    if (!url) {
        setPanelIsOpen(false);
        play(int(InteractionSound::panelClose));
        return;
    }
    // Copied because `url` refers to the caller's optional, which is gone when the continuation
    // runs.
    const QUrl chosen = *url;
    m_controller.exportCopy(chosen).then(this, [this, chosen] {
        // The URL comparison ties the result to this request: a last export that went to another
        // file does not play the success cue.
        if (!m_controller.error() && m_controller.lastExport() && m_controller.lastExport()->url == chosen)
            play(int(InteractionSound::success));
        setPanelIsOpen(false);
    });
}

// The way in for the format, size, enlarging and quality controls. It refuses while the page is
// locked; otherwise it hands `edit` to the controller and plays `cue` if there is one. It does not
// call refresh() after an edit, as the page follows optionsChanged for that.
void UtilityDrawerModule::writeOption(const std::function<void(UtilityImageOptions &)> &edit, std::optional<int> cue)
{
    if (m_panelIsOpen || m_controller.isBusy()) {
        refresh(); // the control snaps back to the stored value
        return;
    }
    m_controller.editOptions(edit);
    if (cue)
        play(*cue);
}

// Overwrites the field with the stored number, dropping what was typed. In custom mode the text is
// then parsed and stored again, which leaves the option as it was: 1600 becomes "1600" and then
// 1600.
void UtilityDrawerModule::syncLongEdgeText()
{
    m_longEdgeText = QString::number(m_controller.options().customLongEdge);
    if (m_refreshLongEdge)
        m_refreshLongEdge();
    // isHidden() and not isVisible(): it follows the setVisible() call in refresh() even while the
    // page itself is off screen, when isVisible() would be false in custom mode too.
    if (m_custom && !m_custom->isHidden())
        applyLongEdgeText(m_longEdgeText);
}

// Keeps the text and stores its number. It does not go through writeOption(), which would refuse
// the sync that finishChoosing() makes while `m_panelIsOpen` is still set. The range is not
// checked here: 0 or 9000 is passed on as it is, and refresh() shows any message validate() has
// for it.
void UtilityDrawerModule::applyLongEdgeText(const QString &text)
{
    m_longEdgeText = text;
    const qint64 edge = parseLongEdge(text);
    m_controller.editOptions([edge](UtilityImageOptions &o) { o.customLongEdge = edge; });
}

// Plays the one sound of a quality change, so a drag is heard once however many values it passed
// through.
void UtilityDrawerModule::finishQualityEditing()
{
    play(int(InteractionSound::buttonPress));
}

// Rewrites the page from the controller's state. Visibility depends mostly on having an image,
// enabling on the lock; while busy without an image, the empty panel and the image panels are all
// hidden. Setting a control here must not write back to the options, or each edit would set off
// another round of edits and refreshes.
void UtilityDrawerModule::refresh()
{
    const auto &selected = m_controller.selected();
    const bool busy = m_controller.isBusy();
    const bool locked = m_panelIsOpen || busy;
    const UtilityImageOptions &options = m_controller.options();

    m_chooseRow->setEnabled(!locked);
    m_choose->setText(selected ? QStringLiteral("Choose another") : QStringLiteral("Choose image"));
    m_clear->setVisible(selected.has_value());
    m_busy->setVisible(busy);
    m_error->setVisible(m_controller.error().has_value());
    m_errorText->setText(m_controller.error().value_or(QString()));
    m_error->setAccessibleName(m_errorText->text());
    m_empty->setVisible(!selected && !busy);
    m_source->setVisible(selected.has_value());
    m_optionsPanel->setVisible(selected.has_value());
    m_output->setVisible(selected.has_value());

    if (selected) {
        m_sourceName->setText(selected->name);
        m_sourceName->setAccessibleName(selected->name);
        const QString dimensions
            = pixelSize(selected->width, selected->height) + QStringLiteral(" · ") + byteCount(selected->byteCount);
        m_sourceDimensions->setText(dimensions);
        m_sourceDimensions->setAccessibleName(dimensions);
        const QImage preview = QImage::fromData(selected->previewData);
        m_preview->setVisible(!preview.isNull());
        if (!preview.isNull()) {
            // Only taller previews are scaled: 640 by 480 becomes about 227 by 170, while 300 by
            // 100 keeps its size. The limit is on height alone, so a wide, low preview stays wide.
            m_preview->setPixmap(QPixmap::fromImage(
                preview.height() > 170 ? preview.scaledToHeight(170, Qt::SmoothTransformation) : preview));
            m_preview->setAccessibleName(QStringLiteral("Preview of ") + selected->name);
        }
        const QString path = selected->sourceURL.path(QUrl::FullyDecoded);
        m_sourcePath->setText(path);
        m_sourcePath->setToolTip(path);
        m_alpha->setVisible(selected->hasAlpha);
    }

    m_optionsPanel->setEnabled(!locked);
    {
        // Blocked while the indexes are set, so showing the stored choice sends out no
        // currentIndexChanged. findData() looks for the raw value stored with each item and gives
        // -1, an empty box, if there is no match.
        const QSignalBlocker formatBlock(m_format);
        const QSignalBlocker modeBlock(m_resizeMode);
        m_format->setCurrentIndex(m_format->findData(rawValue(options.format)));
        m_resizeMode->setCurrentIndex(m_resizeMode->findData(rawValue(options.resizeMode)));
    }
    m_custom->setVisible(options.resizeMode == UtilityResizeMode::custom);
    m_enlarging->setVisible(options.resizeMode != UtilityResizeMode::original);
    m_refreshEnlarging();
    m_enlargingNote->setText(options.allowEnlarging
            ? QStringLiteral("Enlarging adds pixels, but cannot bring back detail.")
            : QStringLiteral("Smaller images keep their current size. Nothing is stretched or cropped."));
    const bool jpeg = options.format == UtilityImageFormat::jpeg;
    m_quality->setVisible(jpeg);
    m_transparencyNote->setVisible(!jpeg);
    m_refreshQuality();
    // Taken from the stored value and not from the slider, so 0.82 reads as 82% although the
    // handle rests at 16 twentieths.
    m_qualityValue->setText(QString::number(std::lround(options.jpegQuality * 100.0)) + u'%');

    const auto planned = m_controller.plannedSize();
    const auto validation = m_controller.validate();
    m_plan->setVisible(planned.has_value());
    if (planned) {
        const QString name = displayName(options.format);
        m_plan->setText(pixelSize(planned->width(), planned->height()) + u'\n' + name
            + QStringLiteral(" · proportions preserved · fresh metadata"));
        m_plan->setAccessibleName(pixelSize(planned->width(), planned->height()) + QStringLiteral(". ") + name
            + QStringLiteral(". Proportions preserved. Fresh metadata."));
    }
    m_validation->setVisible(validation.has_value());
    m_validationText->setText(validation.value_or(QString()));
    m_validation->setAccessibleName(m_validationText->text());
    // A missing planned size blocks the button too, even when validate() has no message.
    m_save->setEnabled(!locked && !validation && planned.has_value());

    const auto &saved = m_controller.lastExport();
    // Tied to neither `selected` nor the lock: the panel shows as long as the controller keeps a
    // last export.
    m_success->setVisible(saved.has_value());
    if (saved) {
        const QString path = saved->url.path(QUrl::FullyDecoded);
        const QString name = QFileInfo(path).fileName();
        m_successName->setText(name);
        m_successSize->setText(
            pixelSize(saved->width, saved->height) + QStringLiteral(" · ") + byteCount(saved->byteCount));
        m_successPath->setText(path);
        m_success->setAccessibleName(QStringLiteral("Your new copy. ") + name + QStringLiteral(". ")
            + pixelSize(saved->width, saved->height) + QStringLiteral(". ") + byteCount(saved->byteCount)
            + QStringLiteral(". Saved to ") + path
            + QStringLiteral(". Your original image is still just as you left it."));
    }
}

} // namespace plenk
