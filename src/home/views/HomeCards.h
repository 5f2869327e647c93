#pragma once

#include "focus/FocusSession.h"
#include "ui/PlenkModule.h"

#include "ui/views/RetroPanel.h"

#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QVBoxLayout;

namespace plenk {

class DashboardLayout;
class FocusPreferences;
class PersonalAppShelf;
class RetroButton;
class SoundService;
class TodayController;
class TodayVisibilityRefresh;

using HomeNavigate = std::function<void(PlenkModule)>;

// The texts that follow the Focus session, shared by the heading, the Space panel and the Focus card.
struct HomeFocusTexts {
    [[nodiscard]] static QString headingTitle(FocusSession::Phase phase);
    [[nodiscard]] static QString statusLine(FocusSession::Phase phase, bool decisionPending);
    [[nodiscard]] static QString actionTitle(FocusSession::Phase phase, bool decisionPending);
    [[nodiscard]] static QString actionLabel(FocusSession::Phase phase, bool decisionPending);
};

// "One thing at a time": the clock (or the invitation while idle), the status line, the intention
// and the progress of a run. It has no start or pause control of its own.
class HomeFocusCard final : public RetroPanel {
    Q_OBJECT
public:
    HomeFocusCard(
        FocusSession &session, FocusPreferences &preferences, HomeNavigate navigate, QWidget *parent = nullptr);

    // 1 − remaining ÷ duration, kept within 0…1.
    [[nodiscard]] static double progress(double remaining, double duration);

private:
    void refresh();

    FocusSession &m_session;
    FocusPreferences &m_preferences;
    QWidget *m_invitation;
    QLabel *m_clock;
    QLabel *m_status;
    QLabel *m_intention;
    QLabel *m_noIntention;
    QProgressBar *m_progress;
};

// "A softer soundtrack": the mix and what the ambience is doing.
class HomeSoundsCard final : public RetroPanel {
    Q_OBJECT
public:
    HomeSoundsCard(SoundService &sound, HomeNavigate navigate, QWidget *parent = nullptr);

private:
    void refresh();

    SoundService &m_sound;
    QLabel *m_mix;
    QLabel *m_explanation;
};

// The quick note: a small editor whose every keystroke is the layout's quick note.
class QuickNoteCard final : public RetroPanel {
    Q_OBJECT
public:
    explicit QuickNoteCard(DashboardLayout &layout, QWidget *parent = nullptr);

    [[nodiscard]] QPlainTextEdit *editor() const { return m_editor; }

private:
    QPlainTextEdit *m_editor;
};

// "Your app shelf": the first three apps (or the ways to Focus, Sounds and System when the shelf
// is empty), the shelf's message and the way to the shelf. Each time it is shown it asks the
// shelf to check its apps.
class HomeShelfCard final : public RetroPanel {
    Q_OBJECT
public:
    static constexpr int shownApps = 3;

    HomeShelfCard(PersonalAppShelf &shelf, SoundService &sound, HomeNavigate navigate, QWidget *parent = nullptr);

    // A missing app or one without access leads to the shelf; any other is opened after buttonPress.
    void openApp(const QUuid &id);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void refreshStates();

    PersonalAppShelf &m_shelf;
    SoundService &m_sound;
    HomeNavigate m_navigate;
    QLabel *m_intro;
    QVBoxLayout *m_rows;
    QList<RetroButton *> m_appButtons;
    QLabel *m_message;
};

// "Today": the shown day, a line on its events and reminders and how fresh that is, redrawn on
// every change of the controller, and the way to Today, which navigation ignores. While shown it
// is a Today surface.
class HomeTodayCard final : public RetroPanel {
    Q_OBJECT
public:
    HomeTodayCard(TodayController &today, HomeNavigate navigate, QWidget *parent = nullptr);
    // Withdraws the surface before the widget goes, and hears no more of the controller.
    ~HomeTodayCard() override;

    [[nodiscard]] TodayVisibilityRefresh *visibility() const { return m_visibility; }

private:
    void refresh();

    TodayController &m_today;
    QLabel *m_weekday;
    QLabel *m_date;
    QLabel *m_summary;
    QLabel *m_freshness;
    TodayVisibilityRefresh *m_visibility;
};

} // namespace plenk
