#pragma once

#include "shelf/PersonalShelfApp.h"
#include "ui/PlenkPalette.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

namespace plenk {

class RetroButton;
class SymbolView;
class ThemedLabel;

// Everything a personal app tile shows; the section builds it from the store and its flags.
struct PersonalAppTileState {
    PersonalShelfApp app;
    QImage icon; // null when none is known
    PersonalShelfAppStatus status;
    bool isManaging = false;
    bool isBusy = false; // the store is busy or an open panel is up
    bool canMoveEarlier = false;
    bool canMoveLater = false;
};

// What the tile's controls ask for; the section carries them out.
struct PersonalAppTileActions {
    std::function<void()> onLaunch; // also "Try again"
    std::function<void()> onLocate;
    std::function<void(int)> onMove; // -1 earlier, +1 later
    std::function<void()> onRemove;
};

// The launch button of a personal app tile: the icon plate, the name and the state plate as
// one control. Pressed it sinks 1 pixel and shows at 0.75 (over 0.1 s), hovered it lifts 1
// pixel, disabled it shows at 0.65; with Reduce Motion it never moves or animates. Assistive
// tools read its name, its value (accessibleValue()) and its hint (the description).
class PersonalAppButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PersonalAppButton(QWidget *parent = nullptr);

    [[nodiscard]] QString accessibleValue() const { return m_value; }
    void setAccessibleValue(const QString &value);
    [[nodiscard]] int verticalOffset() const { return m_offset; }
    // The opacity the button settles at for its state.
    [[nodiscard]] double targetOpacity() const;
    [[nodiscard]] double opacity() const;
    [[nodiscard]] bool hasKeyboardFocus() const { return m_keyboardFocus && hasFocus(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    void applyState();
    void setOpacityValue(double opacity);

    QString m_value;
    bool m_reduceMotion = false;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
    int m_offset = 0;
    QVariantAnimation *m_pressAnimation;
    QGraphicsOpacityEffect *m_opacity = nullptr;
};

// A small square control of the manage row: a symbol in ink on paper, at 0.65 while pressed and
// 0.35 when disabled. Its tooltip is its spoken name.
class PersonalAppControl final : public QAbstractButton {
    Q_OBJECT
public:
    PersonalAppControl(const QString &symbol, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] double currentOpacity() const;
    void setName(const QString &name);
    [[nodiscard]] QSize sizeHint() const override { return {34, 34}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_symbol;
    PlenkPalette m_palette;
    bool m_keyboardFocus = false;
};

// The framed plate above an app's name: "P / APP", a small state light and the app's icon (or
// a dashed app symbol when none is known). Hidden from assistive tools.
class PersonalAppIconPlate final : public QWidget {
    Q_OBJECT
public:
    explicit PersonalAppIconPlate(QWidget *parent = nullptr);

    void setIcon(const QImage &icon);
    void setReady(bool ready);
    [[nodiscard]] bool isReady() const { return m_ready; }
    [[nodiscard]] bool showsIcon() const { return !m_icon.isNull(); }
    [[nodiscard]] QSize sizeHint() const override { return {96, 98}; }

    // Draws the plate with its frame's top-left corner at `origin` (the hard shadow lies 2 below).
    static void paint(
        QPainter &painter, const PlenkPalette &palette, const QImage &icon, bool ready, QPointF origin = {});

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_icon;
    bool m_ready = false;
    PlenkPalette m_palette;
};

// One of the user's own apps on the shelf: the launch button; for an app that needs attention a
// short explanation with "Locate app" and "Try again"; in manage mode the controls that move it
// or take it off the shelf. A pure view: it shows the state it is given and passes each request
// on; it changes nothing itself.
class PersonalAppShelfTile final : public QWidget {
    Q_OBJECT
public:
    PersonalAppShelfTile(PersonalAppTileState state, PersonalAppTileActions actions, QWidget *parent = nullptr);

    void setState(const PersonalAppTileState &state);
    [[nodiscard]] const PersonalAppTileState &state() const { return m_state; }

    // Missing, needing access again or failed to open.
    [[nodiscard]] static bool needsHelp(const PersonalShelfAppStatus &status);
    [[nodiscard]] static QString statusText(const PersonalShelfAppStatus &status);

    [[nodiscard]] PersonalAppButton *launchButton() const { return m_launch; }
    [[nodiscard]] PersonalAppIconPlate *iconPlate() const { return m_plate; }
    [[nodiscard]] QWidget *nameView() const { return m_name; }
    [[nodiscard]] ThemedLabel *plateText() const { return m_plateText; }
    [[nodiscard]] SymbolView *plateSymbol() const { return m_plateSymbol; }
    [[nodiscard]] QLabel *helpText() const { return m_helpText; }
    [[nodiscard]] RetroButton *locateButton() const { return m_locate; }
    [[nodiscard]] RetroButton *retryButton() const { return m_retry; }
    [[nodiscard]] PersonalAppControl *moveEarlierControl() const { return m_moveEarlier; }
    [[nodiscard]] PersonalAppControl *moveLaterControl() const { return m_moveLater; }
    [[nodiscard]] PersonalAppControl *removeControl() const { return m_remove; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    PersonalAppTileState m_state;
    PersonalAppTileActions m_actions;
    PlenkPalette m_palette;

    PersonalAppButton *m_launch;
    PersonalAppIconPlate *m_plate;
    QWidget *m_name;
    ThemedLabel *m_plateText;
    SymbolView *m_plateSymbol;
    QLabel *m_helpText;
    QWidget *m_helpButtons;
    RetroButton *m_locate;
    RetroButton *m_retry;
    QWidget *m_manageRow;
    PersonalAppControl *m_moveEarlier;
    PersonalAppControl *m_moveLater;
    PersonalAppControl *m_remove;
};

} // namespace plenk
