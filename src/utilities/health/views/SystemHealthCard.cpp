/*
 * Shows a short health summary with a button leading to the full screen. The constructor builds
 * the widgets with empty texts, then passes the first snapshot through the same setter that later
 * updates use, so there is one path from snapshot to screen. The card keeps the callback but no
 * copy of the snapshot.
 */
#include "utilities/health/views/SystemHealthCard.h"

#include "utilities/health/views/HealthViewParts.h"

#include "ui/views/RetroButton.h"
#include "ui/views/SymbolView.h"

#include <QHBoxLayout>

namespace plenk {

using Role = PlenkTheme::FunctionalText;

SystemHealthCard::SystemHealthCard(
    const SystemHealthSnapshot &snapshot, std::function<void()> openSystem, QWidget *parent)
    : RetroPanel(QStringLiteral("Your computer"), QStringLiteral("desktopcomputer"), parent)
    , m_openSystem(std::move(openSystem))
    , m_liveDot(new SymbolView(QStringLiteral("circle"), PaletteRole::mutedInk, 8, this))
    , m_title(health::makeLabel(QString(), Role::cardTitle, PaletteRole::ink, this, true))
    , m_detail(health::makeLabel(QString(), Role::callout, PaletteRole::mutedInk, this, true))
    , m_open(new RetroButton(QStringLiteral("Open System  ↗"), false, this))
{
    setObjectName(QStringLiteral("home.systemHealth"));
    setAccessibleName(QStringLiteral("Your computer"));

    auto *headline = new QHBoxLayout;
    headline->setContentsMargins(0, 0, 0, 0);
    headline->setSpacing(8);
    headline->addWidget(m_liveDot, 0, Qt::AlignVCenter); // the dot is decoration: SymbolView stays unnamed
    m_title->setObjectName(QStringLiteral("home.systemHealth.title"));
    headline->addWidget(m_title, 1);
    contentLayout()->addLayout(headline);

    m_detail->setObjectName(QStringLiteral("home.systemHealth.detail"));
    addContent(m_detail);

    m_open->setObjectName(QStringLiteral("home.system"));
    m_open->setAccessibleName(QStringLiteral("Open System"));
    m_open->setAutoDefault(true); // Return presses it, as Space does
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a card built without a callback ignores
        // the click.
        if (m_openSystem)
            m_openSystem();
    });
    contentLayout()->addWidget(m_open, 0, Qt::AlignLeft);

    // Must come after the widgets exist, because it writes to the dot and both labels.
    setSnapshot(snapshot);
}

void SystemHealthCard::setSnapshot(const SystemHealthSnapshot &snapshot)
{
    // Symbol and colour change together: filled and green when live, outlined and muted otherwise.
    // The difference therefore doesn't rest on colour alone.
    m_liveDot->setSymbol(snapshot.isLive ? QStringLiteral("circle.fill") : QStringLiteral("circle"));
    m_liveDot->setRole(snapshot.isLive ? PaletteRole::green : PaletteRole::mutedInk);
    m_title->setText(snapshot.title);
    m_detail->setText(snapshot.detail);
}

} // namespace plenk
