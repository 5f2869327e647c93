// Draws the feedback window with a draft and after an accepted send, into PNG files for people
// to look at. Not a test: run it by hand with the output folder as its argument.
#include "settings/feedback/views/FeedbackClipboard.h"
#include "settings/feedback/views/FeedbackView.h"

#include "platform/UserDefaults.h"
#include "ui/Environment.h"
#include "ui/views/PlenkBackground.h"
#include "ui/views/ThemeBinding.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace plenk;

namespace {

// Answers without suspending: a default-built result holds no error, so it counts as an accepted
// send and the picture needs no network.
class AcceptingSender final : public FeedbackSubmitting {
public:
    QCoro::Task<FeedbackSubmissionResult> submit(FeedbackSubmission) override { co_return FeedbackSubmissionResult(); }
};

// Claims success but leaves the desktop's clipboard alone.
class NoClipboard final : public FeedbackClipboard {
public:
    bool copy(const QString &) override { return true; }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Without an argument the pictures land in the current directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const FeedbackSettings settings {
        .endpoint = QUrl(QStringLiteral("https://relay.example.org/ajax/hello@example.org")),
        .recipient = QStringLiteral("hello@example.org"),
        .website = QStringLiteral("https://plenk.example.org"),
        .relayName = QStringLiteral("Relay")};
    const FeedbackVersions versions {.appVersion = QStringLiteral("0.1.0"),
        .build = QStringLiteral("42"),
        .macOS = QStringLiteral("Debian GNU/Linux 12 (bookworm)")};

    struct Shot {
        const char *name;
        bool sent;
        SpacePreset space;
    };
    const Shot shots[] = {
        {"feedback-draft-morningCafe", false, SpacePreset::morningCafe},
        {"feedback-sent-midnightDesk", true, SpacePreset::midnightDesk},
    };
    for (const Shot &shot : shots) {
        // A new in-memory store for each shot keeps the bug text of the first draft out of the
        // second and leaves the user's saved settings untouched.
        const auto defaults = platform::UserDefaults::inMemory();
        FeedbackDraft draft(*defaults, std::make_unique<AcceptingSender>(), settings);
        draft.setKind(shot.sent ? FeedbackKind::feedback : FeedbackKind::bug);
        draft.setMessage(shot.sent ? QStringLiteral("The rain in the Rainy window Space is lovely while I work.")
                                   : QStringLiteral("The timer skipped a minute after the laptop woke up.\n"
                                                    "1. Start a Focus session\n2. Close the lid for a minute\n"
                                                    "3. Open it again: the clock shows one minute less than "
                                                    "expected."));
        // Declared after the draft, so it is destroyed first, and the child view that was given
        // the draft goes with it. The widgets made with new below are owned through their parents.
        QWidget window;
        window.setWindowTitle(QStringLiteral("Feedback · plenk."));
        auto *environment = new ui::Environment(&window);
        environment->setPalette(PlenkPalette::forSpace(shot.space));
        environment->setReduceMotion(true);
        environment->attachTo(&window);
        ui::bindNativePalette(&window);
        ui::bindFont(&window, PlenkTheme::FunctionalText::body);
        auto *host = new BackdropHost(&window);
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(host);
        auto *inner = new QVBoxLayout(host);
        inner->setContentsMargins(0, 0, 0, 0);
        auto *view = new FeedbackView(draft, versions, std::make_unique<NoClipboard>(), host);
        inner->addWidget(view);
        window.resize(560, 650);
        window.show();
        // A window that is not exposed in time ends the run with exit code 1 instead of leaving an
        // empty picture.
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        if (shot.sent) {
            view->send();
            // Lets the event loop deliver the outcome and lay the page out again; the scroll bar's
            // maximum read below depends on that layout.
            QTest::qWait(50);
            // The status line sits at the foot of the page.
            QScrollBar *bar = view->findChild<QScrollArea *>(QStringLiteral("feedback.scroll"))->verticalScrollBar();
            bar->setValue(bar->maximum());
        }
        // Gives pending layout and paint events time to run before the window is grabbed.
        QTest::qWait(200);
        const QString path = folder + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png");
        // save() reports failure, for example when the folder does not exist. The first failure
        // stops the run, so later shots are not drawn.
        if (!window.grab().save(path))
            return 1;
    }
    return 0;
}
