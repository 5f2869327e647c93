#include "app/StartupWarmUp.h"

#include "space/Mascot.h"
#include "ui/PlenkTheme.h"

#include <QFontMetrics>
#include <QThread>

namespace plenk {

StartupWarmUp::StartupWarmUp()
    : m_thread(QThread::create([] {
        // Fonts of the helper's own: a font shared between threads keeps its engine for one of them.
        for (const auto design :
            {PlenkTheme::Design::standard, PlenkTheme::Design::rounded, PlenkTheme::Design::monospaced})
            (void)QFontMetrics(PlenkTheme::makeFont(13, QFont::Normal, design)).height();
        // The mascot Home shows first.
        (void)MascotSprites::shared().image(mascotFrontNeutralAsset);
    }))
{
    m_thread->setObjectName(QStringLiteral("plenk-warm-up"));
    m_thread->start();
}

StartupWarmUp::~StartupWarmUp()
{
    m_thread->wait();
}

} // namespace plenk
