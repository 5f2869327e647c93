/*
 * Builds the form once in the constructor and then keeps it in step with a draft it does not own.
 * Input goes to the draft first; the draft's signals come back and drive refreshMessage() for the
 * text and counter and refresh() for the rest, so the widgets follow the draft rather than each
 * other. The result of the last copy is kept here, not in the draft, and statusLine() ranks it
 * against the draft's own status.
 */
#include "settings/feedback/views/FeedbackView.h"

#include "settings/feedback/views/FeedbackClipboard.h"

#include "ui/Environment.h"
#include "ui/views/Binding.h"
#include "ui/views/KitLayout.h"
#include "ui/views/PageHeading.h"
#include "ui/views/RetroButton.h"
#include "ui/views/WrappingButtonRow.h"
#include "ui/views/RetroPanel.h"
#include "ui/views/SegmentedPicker.h"
#include "ui/views/ThemeBinding.h"
#include "ui/views/ThemedLabel.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>

#include <algorithm>

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;

QString kindTitle(FeedbackKind kind)
{
    return kind == FeedbackKind::bug ? QStringLiteral("Report a bug") : QStringLiteral("Leave feedback");
}

QString kindName(FeedbackKind kind)
{
    return kind == FeedbackKind::bug ? QStringLiteral("bug") : QStringLiteral("feedback");
}

// Names the relay twice, for the processing and for the connection details, so both statements are
// about the same party. With an empty relayName the text reads “The feedback relay processes your
// message and emails it to …”.
QString privacyNote(const FeedbackSettings &settings, const QString &recipient)
{
    const QString relay = settings.relayName.isEmpty() ? QStringLiteral("The feedback relay") : settings.relayName;
    return QStringLiteral("Send directly from plenk. ") + relay
        + QStringLiteral(" processes your message and emails it to ") + recipient
        + QStringLiteral(". Your report contains your message, report type, the app’s public identity and the version "
                         "details you choose. ")
        + relay
        + QStringLiteral(" also receives connection details such as your IP address. Please leave out passwords and "
                         "private details.");
}

} // namespace

// The draft is held by reference and has to outlive the view; the clipboard is owned. The draft's
// signals are connected last, because their slots use the widget pointers without null checks and
// those have no value until this body sets them.
FeedbackView::FeedbackView(
    FeedbackDraft &draft, FeedbackVersions versions, std::unique_ptr<FeedbackClipboard> clipboard, QWidget *parent)
    : QWidget(parent)
    , m_draft(draft)
    , m_versions(std::move(versions))
    , m_clipboard(clipboard ? std::move(clipboard) : makeSystemFeedbackClipboard())
{
    setMinimumSize(minimumPageSize);
    auto *outer = ui::stack(0, this);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("feedback.scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false); // the window's backdrop shows through
    outer->addWidget(scroll);

    auto *page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    auto *layout = ui::stack(24, page);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->addWidget(new PageHeading(QStringLiteral("A LITTLE FEEDBACK"), QStringLiteral("Help shape plenk."),
        QStringLiteral("An idea, a rough edge, or something you love."), page));

    // Your message.
    auto *panel = new RetroPanel(QStringLiteral("Your message"), QStringLiteral("bubble.left"), page);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(panel);

    auto *picker = new SegmentedPicker(panel);
    m_kindPicker = picker;
    m_kindPicker->setObjectName(QStringLiteral("feedback.kind"));
    m_kindPicker->setAccessibleName(QStringLiteral("Report type"));
    // Each kind gets a segment and a refresh function, kept so the kindChanged slot can re-read
    // the whole picker. The list order is the order on screen, and the object names come out as
    // feedback.kind.feedback and feedback.kind.bug.
    for (const FeedbackKind kind : {FeedbackKind::feedback, FeedbackKind::bug}) {
        QAbstractButton *segment
            = picker->addSegment(kindTitle(kind), QStringLiteral("feedback.kind.") + kindName(kind));
        // Choosing the chosen segment again keeps it: the binding snaps it back on.
        m_kindRefreshes.push_back(ui::bindToggle(
            segment, [this, kind] { return m_draft.kind() == kind; },
            [this, kind](bool on) {
                // A segment going off does not say which kind was chosen, so just the one going on
                // writes to the draft.
                if (on)
                    m_draft.setKind(kind);
            }));
    }
    auto *pickerRow = ui::row(0);
    pickerRow->addWidget(m_kindPicker);
    pickerRow->addStretch(1);
    panel->contentLayout()->addLayout(pickerRow);

    m_prompt = ui::wrappedLabel({}, Role::callout, PaletteRole::mutedInk, panel);
    m_prompt->setObjectName(QStringLiteral("feedback.prompt"));
    panel->addContent(m_prompt);

    m_editor = new QPlainTextEdit(panel);
    m_editor->setObjectName(QStringLiteral("feedback.message"));
    m_editor->setAccessibleName(QStringLiteral("Your message"));
    m_editor->setAccessibleDescription(QStringLiteral("Up to 500 characters, including bug reproduction steps."));
    m_editor->setTabChangesFocus(true); // Tab moves on, as in every other field
    m_editor->setFixedHeight(135); // longer messages scroll inside the editor
    ui::bindFont(m_editor, Role::body);
    // The stylesheet is rebuilt from the environment's palette, since colours written into its
    // text do not change with the theme by themselves. With increased contrast the border takes
    // the ink colour in place of the line colour.
    ui::Environment::follow(m_editor, [this](ui::Environment &environment) {
        const PlenkPalette &p = environment.palette();
        const QColor outline = environment.increaseContrast() ? p.ink : p.line;
        m_editor->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 6px; padding: 8px;"
                           " color: %3; selection-background-color: %4; selection-color: %5; }")
                .arg(p.casing.name(), outline.name(), p.ink.name(), p.green.name(), p.primaryLabel.name()));
    });
    panel->addContent(m_editor);
    // The edit reaches the draft before the editor is compared with it. The direct
    // refreshMessage() call does not rely on messageChanged: if extra typing leaves the stored
    // message as it was, the editor still has to drop the surplus.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        m_draft.setMessage(m_editor->toPlainText());
        refreshMessage(); // a text cut at the limit shows cut
    });

    auto *countRow = ui::row(8);
    auto *saved = ui::wrappedLabel(
        QStringLiteral("Saved on this computer until you clear it."), Role::callout, PaletteRole::mutedInk, panel);
    countRow->addWidget(saved, 1, Qt::AlignBaseline);
    m_count = new ThemedLabel({}, Role::callout, PaletteRole::mutedInk, panel);
    m_count->setObjectName(QStringLiteral("feedback.count"));
    m_count->setMonospacedDigits(true);
    countRow->addWidget(m_count, 0, Qt::AlignBaseline | Qt::AlignRight);
    panel->contentLayout()->addLayout(countRow);

    m_limit = ui::wrappedLabel(
        QStringLiteral("You’ve reached the 500-character limit."), Role::callout, PaletteRole::ink, panel);
    m_limit->setObjectName(QStringLiteral("feedback.limit"));
    panel->addContent(m_limit);

    m_includeVersions = new QCheckBox(QStringLiteral("Include app and system versions"), panel);
    m_includeVersions->setObjectName(QStringLiteral("feedback.includeVersions"));
    ui::bindFont(m_includeVersions, Role::body);
    ui::bindNativePalette(m_includeVersions);
    m_includeVersionsRefresh = ui::bindToggle(
        m_includeVersions, [this] { return m_draft.includeVersions(); },
        [this](bool on) { m_draft.setIncludeVersions(on); });
    panel->addContent(m_includeVersions);

    // The text is set once here; the checkbox later just shows or hides it through refresh().
    m_versionLines = ui::wrappedLabel(m_versions.reportLines(), Role::callout, PaletteRole::mutedInk, panel);
    m_versionLines->setObjectName(QStringLiteral("feedback.versions"));
    m_versionLines->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    panel->addContent(m_versionLines);

    // Who receives it, what leaves the computer, and the actions.
    auto *footer = ui::stack(12);
    layout->addLayout(footer);
    auto *to = ui::wrappedLabel(QStringLiteral("To: ") + m_draft.recipientText(), Role::label, PaletteRole::ink, page);
    to->setObjectName(QStringLiteral("feedback.to"));
    footer->addWidget(to);
    auto *privacy = ui::wrappedLabel(
        privacyNote(m_draft.settings(), m_draft.recipientText()), Role::callout, PaletteRole::mutedInk, page);
    privacy->setObjectName(QStringLiteral("feedback.privacy"));
    footer->addWidget(privacy);

    m_send = new RetroButton(QStringLiteral("Send feedback"), true, page);
    m_send->setObjectName(QStringLiteral("feedback.send"));
    m_copy = new RetroButton(QStringLiteral("Copy report"), false, page);
    m_copy->setObjectName(QStringLiteral("feedback.copy"));
    m_copy->setAccessibleName(m_copy->text());
    footer->addWidget(new WrappingButtonRow({m_send, m_copy}, page));
    connect(m_send, &QAbstractButton::clicked, this, &FeedbackView::send);
    connect(m_copy, &QAbstractButton::clicked, this, &FeedbackView::copyReport);

    m_status = ui::wrappedLabel({}, Role::callout, PaletteRole::ink, page);
    m_status->setObjectName(QStringLiteral("feedback.status"));
    m_status->setAccessibleName(QStringLiteral("Feedback status"));
    footer->addWidget(m_status);

    auto *endRow = ui::row(12);
    m_clear = new RetroButton(QStringLiteral("Clear draft"), false, page);
    m_clear->setObjectName(QStringLiteral("feedback.clear"));
    m_clear->setAccessibleName(m_clear->text());
    m_done = new RetroButton(QStringLiteral("Done"), false, page);
    m_done->setObjectName(QStringLiteral("feedback.done"));
    m_done->setAccessibleName(m_done->text());
    endRow->addWidget(m_clear);
    endRow->addStretch(1);
    endRow->addWidget(m_done);
    footer->addLayout(endRow);
    connect(m_clear, &QAbstractButton::clicked, this, &FeedbackView::askToClear);
    connect(m_done, &QAbstractButton::clicked, this, &FeedbackView::doneRequested);
    // The shortcut works with focus anywhere inside this view, the editor included. It clicks Done
    // rather than emitting the signal itself, so key and button share one path.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, m_done, &QAbstractButton::click);
    layout->addStretch(1);

    // Any change of what would be sent makes an earlier copy status stale.
    for (const auto signal :
        {&FeedbackDraft::messageChanged, &FeedbackDraft::kindChanged, &FeedbackDraft::includeVersionsChanged}) {
        connect(&m_draft, signal, this, [this] { setCopyStatus(std::nullopt); });
    }
    connect(&m_draft, &FeedbackDraft::messageChanged, this, &FeedbackView::refreshMessage);
    connect(&m_draft, &FeedbackDraft::kindChanged, this, [this] {
        for (const auto &refreshSegment : m_kindRefreshes)
            refreshSegment();
        refresh();
    });
    connect(&m_draft, &FeedbackDraft::includeVersionsChanged, this, [this] {
        m_includeVersionsRefresh();
        refresh();
    });
    connect(&m_draft, &FeedbackDraft::sendStateChanged, this, &FeedbackView::refresh);
    // Signals report changes, so the first fill is done by hand. This loads a stored message into
    // the editor and ends in refresh(), which settles prompt, buttons and status.
    refreshMessage();
}

// Defined here because the header just forward-declares FeedbackClipboard, and unique_ptr needs
// the complete type to delete it.
FeedbackView::~FeedbackView() = default;

// A send in progress outranks a copy result, which outranks the draft's status at rest. After a
// successful copy the “Report copied” line shows; once the copy status is reset, the draft's text,
// if it has one, comes back.
std::optional<QString> FeedbackView::statusLine() const
{
    if (m_draft.isSending())
        return m_draft.statusText();
    if (m_copyStatus)
        return m_copyStatus;
    return m_draft.statusText();
}

void FeedbackView::send()
{
    // A leftover copy result would otherwise hide the draft's outcome once sending ends.
    setCopyStatus(std::nullopt);
    // The draft owns the outcome: the send goes on when this view is gone.
    m_draft.send(m_versions);
}

void FeedbackView::copyReport()
{
    // Repeats the test that enables the button in refresh(), because this public method can be
    // called without the button. A report that was already accepted can still be copied.
    if (!m_draft.canSend() || m_draft.isSending())
        return;
    if (m_clipboard->copy(m_draft.copyReportText(m_versions))) {
        setCopyStatus(QStringLiteral("Report copied. Paste it into an email to ") + m_draft.recipientText()
            + QStringLiteral(". Copying does not send another message."));
    } else {
        setCopyStatus(QStringLiteral("Couldn’t copy your report. Your message is still saved here; please try again."));
    }
}

void FeedbackView::askToClear()
{
    // m_confirmation is a QPointer and turns null when the box is deleted, so a second request
    // does nothing while the box exists and works again afterwards.
    if (m_confirmation || m_draft.message().isEmpty() || m_draft.isSending())
        return;
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("feedback.clearConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Clear your feedback draft?"));
    box->setInformativeText(QStringLiteral(
        "This removes the message saved on this computer. Feedback already submitted is not withdrawn."));
    QPushButton *keep = box->addButton(QStringLiteral("Keep draft"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("feedback.clearConfirmation.keep"));
    QPushButton *clear = box->addButton(QStringLiteral("Clear draft"), QMessageBox::DestructiveRole);
    clear->setObjectName(QStringLiteral("feedback.clearConfirmation.clear"));
    // Enter on opening and Escape both keep the draft, so clearing takes a deliberate choice.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    // Either button fires this signal, so the pointer tells them apart. open() below returns at
    // once, which is why the answer is handled here and not after it.
    connect(box, &QMessageBox::buttonClicked, this, [this, clear](QAbstractButton *button) {
        if (button == clear)
            m_draft.clear();
    });
    m_confirmation = box;
    box->open();
}

void FeedbackView::setCopyStatus(std::optional<QString> status)
{
    // Matters while typing: each messageChanged resets the copy status, and without this return
    // each would cost an extra refresh().
    if (status == m_copyStatus)
        return;
    m_copyStatus = std::move(status);
    refresh();
}

void FeedbackView::refreshMessage()
{
    const QString message = m_draft.message();
    // setPlainText() resets the cursor and the undo history, so the text is replaced just when it
    // differs from the draft.
    if (m_editor->toPlainText() != message) {
        // Keep the cursor where it was, or at the end of a text that was cut.
        const QSignalBlocker blocker(m_editor);
        // Read now because setPlainText() moves the cursor to the start. The blocker above keeps
        // the replacement from going back to the draft through textChanged.
        const int position = m_editor->textCursor().position();
        m_editor->setPlainText(message);
        QTextCursor cursor = m_editor->textCursor();
        // The clamp keeps the position inside the new text: 503 in a message of size 500 becomes
        // 500, while 20 stays 20. Both numbers count UTF-16 units.
        cursor.setPosition(std::min(position, static_cast<int>(message.size())));
        m_editor->setTextCursor(cursor);
    }
    // The counter and the limit note share this count, which need not equal message.size().
    const qsizetype count = feedbackCharacterCount(message);
    m_count->setText(QString::number(count) + QStringLiteral(" / ") + QString::number(feedbackMessageLimit));
    m_count->setAccessibleName(QString::number(count) + QStringLiteral(" of ") + QString::number(feedbackMessageLimit)
        + QStringLiteral(" characters used"));
    m_limit->setVisible(count == feedbackMessageLimit);
    refresh();
}

// Works out the state of buttons, prompt and inputs from the draft and not from what the widgets
// showed before, so running it repeatedly does no harm. Text and counter are left to
// refreshMessage(), which calls this last.
void FeedbackView::refresh()
{
    const FeedbackKind kind = m_draft.kind();
    m_prompt->setText(kind == FeedbackKind::bug
            ? QStringLiteral("What happened? Include the steps to try it and what you expected instead.")
            : QStringLiteral("What would make plenk. feel more at home on your computer?"));
    m_versionLines->setVisible(m_draft.includeVersions());

    const bool sending = m_draft.isSending();
    const bool canSend = m_draft.canSend();
    // Keeps an accepted report from being sent again unchanged: with accepted and current revision
    // both at 4 Send is off; with 4 accepted and 5 current it can be used again.
    const bool accepted = m_draft.acceptedRevision() == m_draft.revision();
    m_send->setEnabled(canSend && !sending && !accepted);
    m_send->setBusy(sending);
    m_send->setText(sending ? QStringLiteral("Sending…") : QStringLiteral("Send feedback"));
    m_send->setAccessibleName(m_send->text());
    m_copy->setEnabled(canSend && !sending);
    m_clear->setEnabled(!m_draft.message().isEmpty() && !sending);
    // Locked during a send so the form keeps showing the message that is on its way. The casts
    // give the braced list the single element type it needs.
    for (QWidget *input : {static_cast<QWidget *>(m_kindPicker), static_cast<QWidget *>(m_editor),
             static_cast<QWidget *>(m_includeVersions)}) {
        input->setEnabled(!sending);
    }

    const std::optional<QString> status = statusLine();
    m_status->setText(status.value_or(QString()));
    m_status->setVisible(status.has_value());
}

} // namespace plenk
