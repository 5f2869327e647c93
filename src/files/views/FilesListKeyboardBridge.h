#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QAbstractItemView;
class QWidget;

namespace plenk {

// Connects the Files list (the item view named "files.list") to the keyboard: while the list has
// keyboard focus in the active window, with no modal widget over it, Return or Enter renames and
// Space previews the selected item; a click on a row gives the list focus on the next turn of
// the event loop. It watches the window its host widget sits in and reports focus changes.
// Work posted for a window the host has left is dropped.
class FilesListKeyboardBridge final : public QObject {
    Q_OBJECT
public:
    // `host` is any widget in the list's window; the bridge follows it from window to window.
    explicit FilesListKeyboardBridge(QWidget *host);
    ~FilesListKeyboardBridge() override;

    bool isEnabled = false;
    std::function<void(bool)> onFocusChange;
    std::function<void()> onPreview;
    std::function<void()> onRename;

    // A newer focus request drops a pending click focus.
    void raiseFocusRequestGeneration() { ++m_focusRequestGeneration; }
    [[nodiscard]] std::optional<bool> publishedFocus() const { return m_publishedFocus; }
    [[nodiscard]] QWidget *observedWindow() const { return m_observedWindow; }
    [[nodiscard]] bool listHasFocus();
    [[nodiscard]] QAbstractItemView *findFileList(QWidget *root) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();
    void detach();
    void scheduleRefresh();
    void refreshFocus(int generation);
    void publish(bool focused);
    [[nodiscard]] bool windowUsable() const;
    [[nodiscard]] QAbstractItemView *fileList();
    void focusListOnClick(QWidget *target, const QPoint &globalPosition);

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_observedWindow;
    QPointer<QAbstractItemView> m_fileList;
    bool m_refreshScheduled = false;
    std::optional<bool> m_publishedFocus;
    int m_generation = 0;
    int m_focusRequestGeneration = 0;
};

} // namespace plenk
