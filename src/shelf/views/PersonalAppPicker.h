#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace plenk {

// What the personal shelf's open panel shows: adding (several entries) or locating one app.
struct PersonalAppPickerRequest {
    QString title;
    QString message;
    QString prompt; // the confirm button
    bool allowsMultiple = false;
    QString startFolder;

    friend bool operator==(const PersonalAppPickerRequest &, const PersonalAppPickerRequest &) = default;
};

// The open panel behind an interface, so that tests answer it. `done` runs once, on the main
// thread: with the chosen paths when the user confirmed, with none when the panel was cancelled.
class PersonalAppPickerPresenter {
public:
    virtual ~PersonalAppPickerPresenter() = default;
    virtual void present(
        QWidget *window, const PersonalAppPickerRequest &request, std::function<void(std::optional<QStringList>)> done)
        = 0;
};

// Qt's own file dialog, window-modal on `window` (free-standing without one).
[[nodiscard]] std::unique_ptr<PersonalAppPickerPresenter> makeSystemPersonalAppPickerPresenter();

// The dialog the system presenter shows, set up but not shown: files only (no folders chosen or
// made), desktop entries only, and links kept as links: Flatpak exports its apps' entries as
// links, and the shelf checks where a chosen entry leads itself.
[[nodiscard]] QFileDialog *makePersonalAppPickerDialog(QWidget *window, const PersonalAppPickerRequest &request);

// Where the panel starts: the user's own applications folder when it exists, otherwise the
// system's.
[[nodiscard]] QString personalAppPickerStartFolder();

} // namespace plenk
