#include "settings/feedback/views/FeedbackClipboard.h"
#include "settings/feedback/views/FeedbackView.h"

#include "platform/UserDefaults.h"
#include "settings/feedback/PendingFeedbackResult.h"
#include "ui/views/RetroButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// Leaves each submission waiting until the test completes it.
class HandSender final : public FeedbackSubmitting {
public:
    // The log is borrowed, so it must outlive every submission made through this sender.
    explicit HandSender(std::vector<std::shared_ptr<PendingFeedbackResult>> *log)
        : m_log(log)
    {
    }
    // A QCoro task starts running when it is called, so the pending result is in the log before
    // the caller gets the task back. The coroutine then stays suspended until a test calls
    // complete(). The submission itself is ignored.
    QCoro::Task<FeedbackSubmissionResult> submit(FeedbackSubmission) override
    {
        // Shared between the log and the suspended coroutine, so the result lives as long as
        // either still needs it.
        auto pending = std::make_shared<PendingFeedbackResult>();
        m_log->push_back(pending);
        co_return co_await pending->wait();
    }

private:
    std::vector<std::shared_ptr<PendingFeedbackResult>> *m_log;
};

class FakeClipboard final : public FeedbackClipboard {
public:
    // Sets only the return value of copy(). The text is recorded even when the copy is reported as
    // failed.
    bool accepts = true;
    QStringList copies;
    bool copy(const QString &text) override
    {
        copies.append(text);
        return accepts;
    }
};

const FeedbackVersions versions {
    .appVersion = u"1.2"_s, .build = u"45"_s, .macOS = u"Debian GNU/Linux 12 (bookworm)"_s};

// Member order matters here. The draft uses defaults and keeps a pointer to sends through its
// sender, and the view refers to the draft, so each must be declared after what it uses.
// Destruction runs backwards and takes the view away first.
struct Form {
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    std::vector<std::shared_ptr<PendingFeedbackResult>> sends;
    FeedbackDraft draft {*defaults, std::make_unique<HandSender>(&sends),
        {.endpoint = QUrl(u"https://relay.invalid/ajax/me@example.org"_s),
            .recipient = u"me@example.org"_s,
            .website = u"https://plenk.example.org"_s,
            .relayName = u"Relay"_s}};
    // The view takes ownership through the unique_ptr below. This raw pointer only lets tests read
    // the copies and change accepts, and must not be deleted.
    FakeClipboard *clipboard = new FakeClipboard;
    FeedbackView view {draft, versions, std::unique_ptr<FeedbackClipboard>(clipboard)};

    // The view has to be shown, because isVisible() is false for any child of a hidden window and
    // both status() and the limit checks rely on it.
    Form()
    {
        view.resize(560, 650);
        view.show();
    }
    // A wrong object name ends the run with that name in the message, so callers can use the
    // result without a null check.
    template<typename T = QWidget> [[nodiscard]] T *find(const QString &name) const
    {
        auto *widget = view.findChild<T *>(name);
        if (!widget)
            qFatal("no widget %s", qPrintable(name));
        return widget;
    }
    [[nodiscard]] QPlainTextEdit *editor() const { return find<QPlainTextEdit>(u"feedback.message"_s); }
    [[nodiscard]] bool enabled(const QString &name) const { return find(name)->isEnabled(); }
    // Gives an empty string for a hidden label. An empty label that is visible looks the same to
    // the caller.
    [[nodiscard]] QString status() const
    {
        auto *label = find<QLabel>(u"feedback.status"_s);
        return label->isVisible() ? label->text() : QString();
    }
};

// Qt keeps the accessible interface in its own cache, so callers must not delete the result. The
// widget must support actions, as nothing here checks for null.
QAccessibleActionInterface *actions(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->actionInterface();
}

} // namespace

class tst_FeedbackView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typingStopsAtTheLimit()
    {
        Form form;
        auto *count = form.find<QLabel>(u"feedback.count"_s);
        QCOMPARE(count->text(), u"0 / 500"_s);
        QVERIFY(!form.find(u"feedback.limit"_s)->isVisible());
        // 499 characters are one short of the limit, so the notice must still be hidden.
        QTest::keyClicks(form.editor(), QString(499, u'a'));
        QVERIFY(!form.find(u"feedback.limit"_s)->isVisible());
        // Of these 11 letters only the first fits, since 499 + 1 = 500. The other ten are dropped
        // without disturbing the text already there.
        QTest::keyClicks(form.editor(), QString(11, u'b'));
        QCOMPARE(form.editor()->toPlainText(), QString(499, u'a') + u'b');
        QCOMPARE(form.draft.message(), form.editor()->toPlainText());
        QCOMPARE(count->text(), u"500 / 500"_s);
        // The spoken form spells out the count in words, unlike the "500 / 500" on screen.
        QCOMPARE(count->accessibleName(), u"500 of 500 characters used"_s);
        QVERIFY(form.find(u"feedback.limit"_s)->isVisible());
        QCOMPARE(form.find<QLabel>(u"feedback.limit"_s)->text(), u"You’ve reached the 500-character limit."_s);
    }

    void enabledStates_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("send");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("clear");
        QTest::newRow("empty") << QString() << false << false << false;
        // Whitespace alone is not worth sending or copying, but it is still text that can be
        // cleared.
        QTest::newRow("blank") << u"  \n "_s << false << false << true;
        QTest::newRow("written") << u"Hello"_s << true << true << true;
    }
    void enabledStates()
    {
        QFETCH(QString, message);
        Form form;
        // The text is set on the draft, not typed, so this also covers the path from draft to
        // editor.
        form.draft.setMessage(message);
        QCOMPARE(form.editor()->toPlainText(), message);
        QTEST(form.enabled(u"feedback.send"_s), "send");
        QTEST(form.enabled(u"feedback.copy"_s), "copy");
        QTEST(form.enabled(u"feedback.clear"_s), "clear");
        QVERIFY(form.enabled(u"feedback.done"_s));
    }

    // Follows one draft through copying, sending, acceptance and a later edit, checking at each
    // stage which controls work and which sentence wins.
    void sendingThenAccepted()
    {
        Form form;
        form.draft.setMessage(u"Lovely"_s);
        form.find<QAbstractButton>(u"feedback.copy"_s)->click();
        QVERIFY(form.status().startsWith(u"Report copied."_s));

        form.find<QAbstractButton>(u"feedback.send"_s)->click();
        // The click reaches the sender without a turn of the event loop, so the size can be read
        // at once.
        QCOMPARE(form.sends.size(), 1u);
        auto *send = form.find<RetroButton>(u"feedback.send"_s);
        QCOMPARE(send->text(), u"Sending…"_s);
        QVERIFY(send->isBusy());
        for (const QString &name : {u"feedback.send"_s, u"feedback.copy"_s, u"feedback.clear"_s, u"feedback.kind"_s,
                 u"feedback.message"_s, u"feedback.includeVersions"_s})
            QVERIFY2(!form.enabled(name), qPrintable(name));
        // Done stays usable during a send, so the user can leave without waiting.
        QVERIFY(form.enabled(u"feedback.done"_s));
        // The sending sentence wins over the copy status shown before.
        QCOMPARE(form.status(), u"Sending your feedback… Your draft stays saved on this computer."_s);

        // An empty value means success. Completing resumes the waiting coroutine directly, so the
        // view is already up to date on the next line.
        form.sends.front()->complete({});
        QCOMPARE(send->text(), u"Send feedback"_s);
        QVERIFY(!send->isBusy());
        QVERIFY(!send->isEnabled()); // this very draft was accepted
        QVERIFY(form.enabled(u"feedback.copy"_s));
        QCOMPARE(form.status(),
            u"Your feedback was accepted for delivery to me@example.org. Your draft is still saved here."_s);

        // One more character makes the draft differ from the accepted one, which allows another
        // send.
        QTest::keyClicks(form.editor(), u"!"_s);
        QVERIFY(send->isEnabled());
        QCOMPARE(form.status(), QString()); // the edit hides the acceptance
    }

    void aFailedSendShowsItsSentence()
    {
        Form form;
        form.draft.setMessage(u"Lovely"_s);
        form.view.send();
        // After a failure the same draft can be sent again, unlike after an acceptance, where
        // sending waits for an edit.
        form.sends.front()->complete(std::unexpected(FeedbackSubmissionError::rateLimited));
        QCOMPARE(form.status(), message(FeedbackSubmissionError::rateLimited));
        QVERIFY(form.enabled(u"feedback.send"_s));
        QCOMPARE(form.draft.message(), u"Lovely"_s);
    }

    void aSendOutlivesTheView()
    {
        auto form = std::make_unique<Form>();
        form->draft.setMessage(u"Lovely"_s);
        form->view.send();
        // Keeps a reference of its own to the result, so it can be completed later whatever
        // happens to the log.
        auto pending = form->sends.front();
        // This view is not shown, so its sentence is read with statusLine() and not from a visible
        // label. Being declared after form, it is destroyed before the draft it refers to.
        FeedbackView second(form->draft, versions, std::make_unique<FakeClipboard>());
        // The first view is hidden, not destroyed. The outcome reaches the second view through the
        // draft they share.
        form->view.hide();
        pending->complete({});
        QCOMPARE(second.statusLine(),
            u"Your feedback was accepted for delivery to me@example.org. Your draft is still saved here."_s);
    }

    void copyReport()
    {
        Form form;
        form.draft.setMessage(u" Lovely \n"_s);
        // Turning versions off hides their preview and leaves them out of the report, which then
        // ends with the message.
        form.draft.setIncludeVersions(false);
        QVERIFY(!form.find(u"feedback.versions"_s)->isVisible());
        form.find<QAbstractButton>(u"feedback.copy"_s)->click();
        // The spaces and the line break around " Lovely \n" are trimmed in the report.
        QCOMPARE(
            form.clipboard->copies, QStringList({u"To: me@example.org\nSubject: plenk. beta — Feedback\n\nLovely"_s}));
        QCOMPARE(form.status(),
            u"Report copied. Paste it into an email to me@example.org. Copying does not send another message."_s);
        QTest::keyClicks(form.editor(), u"x"_s);
        QCOMPARE(form.status(), QString()); // any edit clears the copy status

        // A refused copy must show its own sentence and must not claim success.
        form.clipboard->accepts = false;
        form.find<QAbstractButton>(u"feedback.copy"_s)->click();
        QCOMPARE(form.status(), u"Couldn’t copy your report. Your message is still saved here; please try again."_s);
        // Changing the kind counts as an edit, so it removes the copy status just as typing does.
        form.find<QAbstractButton>(u"feedback.kind.bug"_s)->click();
        QCOMPARE(form.status(), QString());
    }

    void clearAsksFirst()
    {
        Form form;
        form.draft.setMessage(u"Lovely"_s);
        form.find<QAbstractButton>(u"feedback.clear"_s)->click();
        // The confirmation is open but does not block, since click() has already returned. That is
        // what lets the test press its buttons.
        QMessageBox *box = form.view.clearConfirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), u"Clear your feedback draft?"_s);
        // Keeping the draft closes the question and changes nothing, so the second round starts
        // from the same text.
        box->findChild<QAbstractButton *>(u"feedback.clearConfirmation.keep"_s)->click();
        QCOMPARE(form.draft.message(), u"Lovely"_s);

        form.find<QAbstractButton>(u"feedback.clear"_s)->click();
        QTRY_VERIFY(form.view.clearConfirmation());
        // The draft is emptied within this click, and the editor follows it.
        form.view.clearConfirmation()->findChild<QAbstractButton *>(u"feedback.clearConfirmation.clear"_s)->click();
        QCOMPARE(form.draft.message(), QString());
        QCOMPARE(form.editor()->toPlainText(), QString());
        QVERIFY(!form.enabled(u"feedback.clear"_s));
    }

    // Every control works from the keyboard and through the accessibility interface, and a
    // change from the draft shows without writing back.
    void keyboardAndAccessibility()
    {
        Form form;
        auto *bug = form.find<QAbstractButton>(u"feedback.kind.bug"_s);
        auto *general = form.find<QAbstractButton>(u"feedback.kind.feedback"_s);
        auto *include = form.find<QCheckBox>(u"feedback.includeVersions"_s);

        QTest::keyClick(bug, Qt::Key_Space);
        QCOMPARE(form.draft.kind(), FeedbackKind::bug);
        QVERIFY(form.find<QLabel>(u"feedback.prompt"_s)->text().startsWith(u"What happened?"_s));
        QTest::keyClick(bug, Qt::Key_Space); // the chosen segment stays chosen
        QVERIFY(bug->isChecked());
        QCOMPARE(form.draft.kind(), FeedbackKind::bug);
        // The kinds exclude each other, so toggling one on must also switch the other off.
        actions(general)->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(form.draft.kind(), FeedbackKind::feedback);
        QVERIFY(!bug->isChecked());

        QTest::keyClick(include, Qt::Key_Space);
        QVERIFY(!form.draft.includeVersions());
        actions(include)->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(form.draft.includeVersions());
        // Here the change starts in the draft, and the checkbox must follow.
        form.draft.setIncludeVersions(false);
        QVERIFY(!include->isChecked());

        QAccessibleInterface *editor = QAccessible::queryAccessibleInterface(form.editor());
        QCOMPARE(editor->text(QAccessible::Name), u"Your message"_s);
        // Inserts at position 0 as an assistive tool would, without key events. The draft must
        // still receive the text.
        editor->editableTextInterface()->insertText(0, u"Spoken words"_s);
        QCOMPARE(form.draft.message(), u"Spoken words"_s);

        QTest::keyClick(form.find(u"feedback.copy"_s), Qt::Key_Return);
        QCOMPARE(form.clipboard->copies.size(), 1);
        actions(form.find(u"feedback.send"_s))->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(form.sends.size(), 1u); // the press is an animated click
        // Finishes the send before Clear is pressed below, because Clear is disabled while a
        // submission is open.
        form.sends.front()->complete({});

        QSignalSpy done(&form.view, &FeedbackView::doneRequested);
        QTest::keyClick(form.find(u"feedback.done"_s), Qt::Key_Space);
        actions(form.find(u"feedback.done"_s))->doAction(QAccessibleActionInterface::pressAction());
        QTest::keyClick(form.editor(), Qt::Key_Escape);
        // Space, the assistive press and Escape in the editor each ask to leave once, which makes
        // three. The wait is needed because the assistive press acts later than the two keys.
        QTRY_COMPARE(done.size(), 3);

        actions(form.find(u"feedback.clear"_s))->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(form.view.clearConfirmation());
    }
};

QTEST_MAIN(tst_FeedbackView)
#include "tst_feedbackview.moc"
