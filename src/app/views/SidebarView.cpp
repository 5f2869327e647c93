#include "app/views/SidebarView.h"

#include "ui/views/HairlineRule.h"

#include "app/DashboardNavigation.h"
#include "app/PlenkStore.h"
#include "app/ShellRules.h"
#include "app/views/ShellGuards.h"
#include "app/views/SidebarRow.h"
#include "ui/Environment.h"
#include "ui/PlenkTheme.h"
#include "ui/views/Accessibility.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace plenk {

namespace {

// Fourteen thin bars and an accent dot: decoration only.
class SidebarFooter final : public QWidget {
public:
    explicit SidebarFooter(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(20 + 2 * 20);
        ui::markDecorative(this);
        ui::Environment::follow(this, [this](ui::Environment &environment) {
            m_palette = environment.palette();
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor bar = m_palette.ink;
        bar.setAlphaF(0.17f);
        const double top = (height() - 20) / 2.0;
        double x = 24;
        for (int i = 0; i < 14; ++i) {
            QPainterPath path;
            path.addRoundedRect(QRectF(x, top, 3, 20), 1, 1);
            painter.fillPath(path, bar);
            x += 3 + 4;
        }
        painter.setBrush(m_palette.green);
        painter.drawEllipse(QRectF(width() - 24 - 7, height() / 2.0 - 3.5, 7, 7));
    }

private:
    PlenkPalette m_palette;
};

} // namespace

// MARK: - Sidebar

SidebarView::SidebarView(PlenkStore &store, std::function<bool()> consumeFocusRequest,
    std::function<void(PlenkModule)> onChoose, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_consumeFocusRequest(std::move(consumeFocusRequest))
    , m_onChoose(std::move(onChoose))
    , m_highlighted(highlightedModule(store.selection()))
{
    setObjectName(QStringLiteral("shell.sidebar"));
    setFixedWidth(width);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(buildNavigationList(), 1);

    auto *separator = new ui::HairlineRule(Qt::Horizontal, this);
    auto *separatorRow = new QHBoxLayout;
    separatorRow->setContentsMargins(24, 0, 24, 0);
    separatorRow->addWidget(separator);
    layout->addLayout(separatorRow);

    auto *settingsBox = new QVBoxLayout;
    settingsBox->setContentsMargins(12, 12, 12, 12);
    settingsBox->addWidget(addRow(PlenkModule::settings, this));
    layout->addLayout(settingsBox);

    layout->addWidget(buildTagline());
    layout->addWidget(new SidebarFooter(this));

    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        update();
    });

    showHighlight();
    connect(&m_store, &PlenkStore::selectionChanged, this, [this] {
        const PlenkModule highlighted = highlightedModule(m_store.selection());
        if (highlighted == m_highlighted)
            return;
        m_highlighted = highlighted;
        showHighlight();
        if (isVisible())
            scrollTo(highlighted, true);
    });
    connect(&m_store.navigation(), &DashboardNavigation::sidebarFocusRequestChanged, this, [this] {
        if (isVisible())
            applyFocusRequest();
    });
}

QWidget *SidebarView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(24, 28, 24, 24);
    layout->setSpacing(4);

    auto *wordmark = new QLabel(QStringLiteral("plenk."), header);
    wordmark->setObjectName(QStringLiteral("sidebar.wordmark"));
    QFont brand = PlenkTheme::brand();
    brand.setLetterSpacing(QFont::AbsoluteSpacing, -2);
    wordmark->setFont(brand);
    ui::bindTextColor(wordmark, PaletteRole::ink);

    auto *motto = new QLabel(QStringLiteral("MAKE YOURSELF AT HOME"), header);
    QFont micro = PlenkTheme::microLabel();
    micro.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    motto->setFont(micro);
    ui::bindTextColor(motto, PaletteRole::mutedInk);

    layout->addWidget(wordmark);
    layout->addWidget(motto);
    return header;
}

QWidget *SidebarView::buildNavigationList()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("shell.navigationScroll"));
    m_scroll->setFocusPolicy(Qt::NoFocus); // its rows are the stops; it scrolls to the focused one
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *list = new QWidget(m_scroll);
    list->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(12, 4, 12 + 8, 4);
    layout->setSpacing(24);
    for (const ModuleNavigationGroup &group : ModuleNavigationGroup::all()) {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        auto *heading = new QLabel(group.title, list);
        heading->setObjectName(QStringLiteral("navigation.group.") + group.id);
        heading->setAccessibleName(group.title);
        heading->setContentsMargins(12, 0, 12, 4);
        ui::bindFont(heading, PlenkTheme::FunctionalText::label);
        ui::bindTextColor(heading, PaletteRole::mutedInk);
        ui::markHeading(heading);
        box->addWidget(heading);
        for (const ModuleDescriptor &descriptor : group.modules)
            box->addWidget(addRow(descriptor.id, list));
        layout->addLayout(box);
    }
    layout->addStretch(1);
    m_scroll->setWidget(list);
    list->setAutoFillBackground(false); // setWidget turns it on; the sidebar's gradient shows through
    return m_scroll;
}

QWidget *SidebarView::buildTagline()
{
    auto *tagline = new QWidget(this);
    auto *layout = new QHBoxLayout(tagline);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(6);
    auto *symbolView = new SymbolView(QStringLiteral("puzzlepiece.extension"), PaletteRole::mutedInk, 14, tagline);
    auto *text = new QLabel(QStringLiteral("Your little tools."), tagline);
    text->setObjectName(QStringLiteral("sidebar.tagline"));
    text->setWordWrap(true);
    ui::bindFont(text, PlenkTheme::FunctionalText::caption);
    ui::bindTextColor(text, PaletteRole::mutedInk);
    layout->addWidget(symbolView, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return tagline;
}

SidebarRow *SidebarView::addRow(PlenkModule module, QWidget *parent)
{
    auto *row = new SidebarRow(module, parent);
    m_rows.insert(module, row);
    connect(row, &QAbstractButton::clicked, this, [this, module] { choose(module); });
    connect(row, &SidebarRow::returnPressed, this, [this, module](QKeyEvent *event) {
        if (!canNavigate())
            return; // ignored: the key travels on
        event->accept();
        choose(module);
    });
    connect(row, &SidebarRow::gainedFocus, this, [this, module] { scrollTo(module); });
    return row;
}

bool SidebarView::canNavigate() const
{
    return isEnabled() && !navigationIsBlocked(m_store);
}

void SidebarView::choose(PlenkModule module)
{
    if (!canNavigate())
        return;
    m_store.select(module);
    if (m_onChoose)
        m_onChoose(module);
}

void SidebarView::applyFocusRequest()
{
    if (!m_consumeFocusRequest || !m_consumeFocusRequest())
        return;
    if (SidebarRow *target = row(m_highlighted))
        target->setFocus(Qt::OtherFocusReason);
    scrollTo(m_highlighted);
}

void SidebarView::showHighlight()
{
    for (SidebarRow *row : std::as_const(m_rows))
        row->setSelected(row->module() == m_highlighted);
}

void SidebarView::scrollTo(PlenkModule module, bool animated)
{
    // Settings sits below the list and is always in view.
    SidebarRow *target = module == PlenkModule::settings ? nullptr : row(module);
    if (!target)
        return;
    // Just enough to show the row, never centred.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int top = target->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
    const int bottom = top + target->height();
    const int visible = m_scroll->viewport()->height();
    int value = bar->value();
    if (top < value)
        value = top;
    else if (bottom > value + visible)
        value = bottom - visible;
    value = std::clamp(value, bar->minimum(), bar->maximum());
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    if (value == bar->value())
        return;
    if (!animated || ui::Environment::of(this).reduceMotion()) {
        bar->setValue(value);
        return;
    }
    m_scrollAnimation = new QPropertyAnimation(bar, "value", this);
    m_scrollAnimation->setDuration(200);
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    m_scrollAnimation->setEndValue(value);
    m_scrollAnimation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SidebarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scrollTo(m_highlighted);
    applyFocusRequest();
}

void SidebarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_palette.panel);
    gradient.setColorAt(1, m_palette.casing);
    painter.fillRect(rect(), gradient);
}

} // namespace plenk
