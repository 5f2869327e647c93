/*
 * Builds the open panel for choosing desktop entries and hands the answer to a callback. The
 * presenter takes a configured dialog from makePersonalAppPickerDialog(), listens for its finished
 * signal and opens it without blocking, so present() returns before the user has chosen anything.
 * The start folder is worked out separately and reaches the dialog through the request.
 */
#include "shelf/views/PersonalAppPicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStandardPaths>

namespace plenk {

namespace {

class SystemPersonalAppPickerPresenter final : public PersonalAppPickerPresenter {
public:
    void present(QWidget *window, const PersonalAppPickerRequest &request,
        std::function<void(std::optional<QStringList>)> done) override
    {
        QFileDialog *dialog = makePersonalAppPickerDialog(window, request);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // finished comes for both accept and reject, so one connection covers the two answers. The
        // dialog is also the context object, which ends the connection with it.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
            if (result == QDialog::Accepted)
                done(dialog->selectedFiles());
            else
                done(std::nullopt);
        });
        dialog->open();
    }
};

} // namespace

std::unique_ptr<PersonalAppPickerPresenter> makeSystemPersonalAppPickerPresenter()
{
    return std::make_unique<SystemPersonalAppPickerPresenter>();
}

QFileDialog *makePersonalAppPickerDialog(QWidget *window, const PersonalAppPickerRequest &request)
{
    auto *dialog = new QFileDialog(window ? window->window() : nullptr, request.title);
    // With the native dialog off, Qt builds the panel from its own widgets, and the message label
    // below needs their layout.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontResolveSymlinks);
    // Read-only: no folders made, nothing renamed or deleted from the panel.
    dialog->setOption(QFileDialog::ReadOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(request.allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Applications (*.desktop)"));
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
    dialog->setDirectory(request.startFolder);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Qt's dialog has no message line of its own: the message goes under the file list.
    auto *message = new QLabel(request.message, dialog);
    message->setObjectName(QStringLiteral("shelf.picker.message"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    // rowCount() is the first free row below the existing ones, and the label spans the full width
    // of the grid.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout()))
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    return dialog;
}

QString personalAppPickerStartFolder()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString own = home + QStringLiteral("/applications");
    // An empty home would turn the path into "/applications", so it is ruled out before the folder
    // is looked up.
    if (!home.isEmpty() && QFileInfo(own).isDir())
        return own;
    return QStringLiteral("/usr/share/applications");
}

} // namespace plenk
