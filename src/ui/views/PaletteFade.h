#pragma once

#include "ui/PlenkPalette.h"

#include <QObject>
#include <QPointer>

class QVariantAnimation;

namespace plenk {

namespace ui {
class Environment;
}

// A palette part way between two (t in 0...1), for the fade between Spaces. Colours mix
// linearly; the scheme and texture switch half way.
[[nodiscard]] PlenkPalette blend(const PlenkPalette &from, const PlenkPalette &to, double t);

// Moves an environment's palette to a new one, at once or over 0.45 s with an in-out curve, as a
// change of Space does. A fade under way is replaced by the next one, which starts from the
// palette shown at that moment.
class PaletteFade final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaletteFade)
public:
    static constexpr int durationMilliseconds = 450;

    explicit PaletteFade(ui::Environment &environment, QObject *parent = nullptr);
    ~PaletteFade() override;

    void fadeTo(const PlenkPalette &target, bool animated);
    [[nodiscard]] bool isRunning() const { return m_animation != nullptr; }

private:
    void stop();

    QPointer<ui::Environment> m_environment;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace plenk
