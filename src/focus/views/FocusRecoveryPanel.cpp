/*
 * Maps the session's recovery state onto two panels, of which at most one is shown: the decision
 * about a saved session, or a failed save. The constructor builds both once, and refresh then only
 * changes texts, visibility and enabled states. Buttons call the session and ignore its return
 * values, because the outcome comes back as signals that run refresh. Starting fresh takes a
 * detour through a dialog, whose finished signal leads to the actual call.
 */
#include "focus/views/FocusRecoveryPanel.h"

#include "focus/views/FocusScreenTexts.h"
#include "focus/views/FocusViewParts.h"
#include "ui/views/WrappingButtonRow.h"

#include "focus/FocusSession.h"
#include "ui/views/RetroButton.h"
#include "ui/views/RetroPanel.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace plenk {

namespace {
using Role = PlenkTheme::FunctionalText;
} // namespace

// Both panels must be built before the first refresh, which writes through member pointers that
// are null until then. The four signals share one slot because refresh derives everything from the
// session's current state, whichever signal came first.
FocusRecoveryPanel::FocusRecoveryPanel(FocusSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("focus.recoveryPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildSavedSessionPanel());
    layout->addWidget(buildSaveErrorPanel());

    refresh();
    const auto follow
        = [this, &session](auto signal) { connect(&session, signal, this, &FocusRecoveryPanel::refresh); };
    follow(&FocusSession::pendingRecoveryChanged);
    follow(&FocusSession::blockedRecoveryChanged);
    follow(&FocusSession::recoveryErrorChanged);
    follow(&FocusSession::isPreparingToQuitChanged);
}

// Builds the panel for both kinds of decision, with an offer and without one. The labels start
// empty, and refresh fills them and hides the parts that do not apply.
QWidget *FocusRecoveryPanel::buildSavedSessionPanel()
{
    m_savedSession
        = new RetroPanel(QStringLiteral("Your saved session"), QStringLiteral("arrow.counterclockwise"), this);
    m_savedSession->setObjectName(QStringLiteral("focus.recovery"));
    m_savedSession->setAccessibleName(QStringLiteral("Your saved session"));

    m_remaining = makeFocusLabel(QString(), Role::cardTitle, PaletteRole::ink, m_savedSession);
    m_remaining->setObjectName(QStringLiteral("focus.recovery.remaining"));
    m_explanation = makeFocusLabel(QString(), Role::callout, PaletteRole::mutedInk, m_savedSession);
    m_explanation->setObjectName(QStringLiteral("focus.recovery.explanation"));
    makeWrapping(m_explanation);
    m_savedSession->addContent(m_remaining);
    m_savedSession->addContent(m_explanation);

    m_decisionError = makeFocusLabel(QString(), Role::callout, PaletteRole::ink, m_savedSession);
    m_decisionError->setObjectName(QStringLiteral("focus.recovery.error"));
    makeWrapping(m_decisionError);
    m_savedSession->addContent(m_decisionError);

    m_decisionButtons = new WrappingButtonRow({}, m_savedSession);
    m_resume = new RetroButton(QStringLiteral("Resume saved session"), true);
    m_resume->setObjectName(QStringLiteral("focus.recovery.resume"));
    m_fresh = new RetroButton(QStringLiteral("Start fresh…"), false);
    m_fresh->setObjectName(QStringLiteral("focus.recovery.fresh"));
    m_decisionButtons->addButton(m_resume);
    m_decisionButtons->addButton(m_fresh);
    m_savedSession->addContent(m_decisionButtons);

    connect(m_resume, &QPushButton::clicked, this, [this] { (void)m_session.resumeSavedSession(); });
    // This only opens the question; the session is not touched until the dialog finishes with the
    // confirm button.
    connect(m_fresh, &QPushButton::clicked, this, &FocusRecoveryPanel::showConfirmation);
    return m_savedSession;
}

QWidget *FocusRecoveryPanel::buildSaveErrorPanel()
{
    m_saveError
        = new RetroPanel(QStringLiteral("Focus could not be saved"), QStringLiteral("exclamationmark.circle"), this);
    m_saveError->setObjectName(QStringLiteral("focus.checkpoint"));
    m_saveErrorText = makeFocusLabel(QString(), Role::callout, PaletteRole::ink, m_saveError);
    m_saveErrorText->setObjectName(QStringLiteral("focus.checkpoint.error"));
    makeWrapping(m_saveErrorText);
    m_saveError->addContent(m_saveErrorText);
    m_retry = new RetroButton(QStringLiteral("Try saving again"), false, m_saveError);
    m_retry->setObjectName(QStringLiteral("focus.checkpoint.retry"));
    // Goes through the layout directly so that the alignment can be given, which keeps the button
    // at its own width instead of stretching it across the panel.
    m_saveError->contentLayout()->addWidget(m_retry, 0, Qt::AlignLeft);
    connect(m_retry, &QPushButton::clicked, this, &FocusRecoveryPanel::retrySave);
    return m_saveError;
}

// One error text in the session serves two places. While a decision is needed it appears inside
// the saved-session panel; otherwise its presence alone means a failed save and brings up the
// other panel. With neither a decision nor an error, the whole widget hides.
void FocusRecoveryPanel::refresh()
{
    const FocusSession &session = m_session;
    const bool deciding = session.needsRecoveryDecision();
    const std::optional<QString> &error = session.recoveryError();
    const bool quitting = session.isPreparingToQuit();

    if (deciding) {
        const std::optional<FocusRecoveryOffer> &offer = session.pendingRecovery();
        if (offer) {
            m_remaining->setText(FocusSession::clockText(offer->remaining) + QStringLiteral(" remaining"));
            m_explanation->setText(recoveryExplanation(offer->reason));
        }
        // A decision can be needed without an offer. Then the time, the explanation and the resume
        // button disappear, leaving the error, if there is one, and the fresh start.
        m_remaining->setVisible(offer.has_value());
        m_explanation->setVisible(offer.has_value());
        m_resume->setVisible(offer.has_value());
        m_decisionError->setText(error.value_or(QString()));
        m_decisionError->setVisible(error.has_value());
        m_resume->setEnabled(!quitting);
        m_fresh->setEnabled(!quitting);
    } else if (m_confirmation) {
        // The decision was taken elsewhere: the question no longer stands.
        m_confirmation->reject();
    }
    m_savedSession->setVisible(deciding);

    const bool saveFailed = !deciding && error.has_value();
    if (saveFailed)
        m_saveErrorText->setText(*error);
    m_retry->setEnabled(!quitting);
    m_saveError->setVisible(saveFailed);

    // Hiding the inner panels would not be enough: the empty outer widget would still count as an
    // item in its parent's layout, spacing included.
    setVisible(deciding || saveFailed);
}

// Opens the question without blocking and returns at once; the answer is handled in the finished
// connection. The pointer doubles as the "already open" flag, so a second call changes nothing,
// and refresh uses it to dismiss a question that no longer applies.
void FocusRecoveryPanel::showConfirmation()
{
    if (m_confirmation)
        return;
    auto *dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("focus.recovery.dialog"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QStringLiteral("Start with a fresh timer?"));
    dialog->setText(QStringLiteral("Start with a fresh timer?"));
    dialog->setInformativeText(
        QStringLiteral("The saved session will not resume. If its file cannot be read, Plenk preserves a copy before "
                       "replacing it. The new timer stays idle until you start it."));
    dialog->setIcon(QMessageBox::Question);
    QPushButton *confirm = dialog->addButton(QStringLiteral("Start fresh"), QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("focus.recovery.confirmFresh"));
    QPushButton *keep = dialog->addButton(QStringLiteral("Keep saved session"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("focus.recovery.keep"));
    // Escape and closing the dialog count as keeping the saved session.
    dialog->setEscapeButton(keep);
    dialog->setDefaultButton(keep); // Return must not throw the saved session away
    m_confirmation = dialog;

    // Runs for every way the dialog can end, including the reject call in refresh. Only a click on
    // the confirm button starts fresh, so a dismissal leaves the session alone.
    connect(dialog, &QMessageBox::finished, this, [this, dialog, confirm] {
        const bool confirmed = dialog->clickedButton() == confirm;
        // Cleared before startFresh, whose signals can run refresh while the decision is gone;
        // with the pointer still set, refresh would reject a dialog that has already finished.
        m_confirmation = nullptr;
        // Deferred because the dialog is still emitting its finished signal here.
        dialog->deleteLater();
        if (confirmed)
            (void)m_session.startFresh(); // a failure leaves its sentence in recoveryError
    });
    dialog->open();
}

// Reports nothing back: the panel disappears when the session clears its error and signals it.
void FocusRecoveryPanel::retrySave()
{
    // Skipped by the session while a decision is pending or it prepares to quit.
    m_session.tickAndCheckpoint();
}

} // namespace plenk
