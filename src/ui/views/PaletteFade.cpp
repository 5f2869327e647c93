/*
 * Fades by writing a blended palette into the environment at each animation tick. A call to fadeTo
 * first drops any running fade, then either sets the target at once or animates from the palette
 * the environment holds now. m_animation doubles as the running flag, so it has to be null
 * whenever no fade runs.
 */
#include "ui/views/PaletteFade.h"

#include "ui/Environment.h"

#include <QVariantAnimation>

namespace plenk {

namespace {

QColor mix(const QColor &from, const QColor &to, double t)
{
    // At t = 0.25 a channel going from 0.2 to 0.6 gives 0.2 + 0.25 * 0.4 = 0.3.
    const auto lerp = [t](float a, float b) { return a + static_cast<float>(t) * (b - a); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
        lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

} // namespace

PlenkPalette blend(const PlenkPalette &from, const PlenkPalette &to, double t)
{
    // The copy supplies the members that can't be mixed; at exactly 0.5 they already come from the
    // target. A colour missing from the list below would jump half way too.
    PlenkPalette result = t < 0.5 ? from : to;
    for (QColor PlenkPalette::*role :
        {&PlenkPalette::casing, &PlenkPalette::panel, &PlenkPalette::paper, &PlenkPalette::line, &PlenkPalette::ink,
            &PlenkPalette::mutedInk, &PlenkPalette::green, &PlenkPalette::screen, &PlenkPalette::phosphor,
            &PlenkPalette::primaryLabel, &PlenkPalette::backdropTop, &PlenkPalette::backdropBottom, &PlenkPalette::wash,
            &PlenkPalette::screenBottom, &PlenkPalette::shadowColor})
        result.*role = mix(from.*role, to.*role, t);
    return result;
}

PaletteFade::PaletteFade(ui::Environment &environment, QObject *parent)
    : QObject(parent)
    , m_environment(&environment)
{
}

PaletteFade::~PaletteFade() = default;

void PaletteFade::stop()
{
    if (!m_animation)
        return;
    // Disconnected first, so the old animation can't write to the environment or clear the pointer
    // once a new fade has begun.
    m_animation->disconnect(this);
    m_animation->stop();
    m_animation->deleteLater();
    m_animation = nullptr;
}

void PaletteFade::fadeTo(const PlenkPalette &target, bool animated)
{
    stop();
    if (!m_environment)
        return;
    if (!animated) {
        m_environment->setPalette(target);
        return;
    }
    const PlenkPalette from = m_environment->palette();
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(durationMilliseconds);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant &value) {
        if (m_environment)
            m_environment->setPalette(blend(from, target, value.toDouble()));
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this, target] {
        if (m_environment)
            m_environment->setPalette(target);
        m_animation = nullptr;
    });
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace plenk
