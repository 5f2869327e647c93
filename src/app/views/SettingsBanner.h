#pragma once

#include <QFrame>
#include <QString>

namespace plenk {

namespace platform {
class UserDefaults;
}

// What the banner says about the settings file of this run, or empty when all is well: a file
// that could not be opened (this run's changes live in memory only), and a damaged file that
// was moved aside at start-up.
[[nodiscard]] QString settingsBannerText(const platform::UserDefaults &defaults);

// One calm line over the window's content about the settings file; hidden when there is
// nothing to say. "Dismiss" hides it for the rest of the run.
class SettingsBanner final : public QFrame {
    Q_OBJECT
public:
    explicit SettingsBanner(const platform::UserDefaults &defaults, QWidget *parent = nullptr);
};

} // namespace plenk
