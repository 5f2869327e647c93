#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace plenk::DraftWindowCloseProtection {

// Stands in front of one window's own close handling: a close request the closure refuses is
// ignored and goes no further (closeEvent never sees it, so the window neither hides nor quits).
// Every other event passes untouched. Created and owned by a GuardView.
class CloseDelegate final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloseDelegate)
public:
    CloseDelegate(QWidget *window, std::function<bool()> shouldClose);
    ~CloseDelegate() override;

    [[nodiscard]] QWidget *window() const { return m_window.data(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    std::function<bool()> m_shouldClose;
};

// An invisible, empty child of a window's content that makes every attempt to close that window
// (the close button, the window menu, close()) ask `shouldClose` first. It puts its CloseDelegate
// on the window it is in whenever it gets a parent or is shown, moves it along when it changes
// window, and takes it away (only it) when it leaves its window or is destroyed. Without a guard
// or a closure, closing is allowed. Main thread.
class GuardView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuardView)
public:
    explicit GuardView(QWidget *parent = nullptr);
    GuardView(std::function<bool()> shouldClose, QWidget *parent);
    ~GuardView() override;

    // Replaces the question and makes sure the delegate is in place.
    void setShouldClose(std::function<bool()> shouldClose);
    [[nodiscard]] CloseDelegate *forwardingDelegate() const { return m_forwardingDelegate.get(); }

    void attachCloseDelegate();
    void detachCloseDelegate();

protected:
    bool event(QEvent *event) override;

private:
    std::function<bool()> m_shouldClose;
    std::unique_ptr<CloseDelegate> m_forwardingDelegate;
};

} // namespace plenk::DraftWindowCloseProtection
