#pragma once

#include <QDialog>

namespace plenk {

class PlenkStore;

// The least welcome: a sheet over the main window with one way in, "Enter Plenk", which
// completes the welcome with the choices as they stand, so that a first launch is never stuck.
// Until the welcome has been completed once, it cannot be dismissed any other way.
class WelcomeSheet final : public QDialog {
    Q_OBJECT
public:
    explicit WelcomeSheet(PlenkStore &store, QWidget *parent);

    [[nodiscard]] bool canDismiss() const;
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    PlenkStore &m_store;
};

} // namespace plenk
