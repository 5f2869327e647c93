/*
 * Lays out and paints the one-row strip that shows a folder's access mode and path. The
 * constructor builds the child widgets once, binds their fonts and colours and ends in setRoot,
 * which also serves to show another root later. The static helpers turn a mode into its title and
 * symbol, so the visible title and the spoken name use the same words.
 */
#include "files/views/FilesAccessSummary.h"

#include "ui/Environment.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace plenk {

FilesAccessSummary::FilesAccessSummary(const FileRoot &root, QWidget *parent)
    : QWidget(parent)
    , m_symbol(new SymbolView(accessSymbol(root.mode), PaletteRole::ink, 16, this))
    , m_title(new QLabel(this))
    , m_path(new QLabel(this))
{
    setObjectName(QStringLiteral("files.pinnedAccess"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(28, 12, 28, 12);
    row->setSpacing(16);

    auto *label = new QWidget(this);
    auto *labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(6);
    labelRow->addWidget(m_symbol);
    labelRow->addWidget(m_title);
    // The fixed box and its stretch of 0 below leave all spare width to the path, which has
    // stretch 1.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui::bindFont(m_title, PlenkTheme::FunctionalText::button);
    ui::bindTextColor(m_title, PaletteRole::ink);

    m_path->setWordWrap(true); // a long path grows downwards, never wider
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Ignored drops the label's own width hint, so the text wraps to whatever width the row has
    // left.
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_path->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    ui::bindFont(m_path, PlenkTheme::FunctionalText::status);
    ui::bindTextColor(m_path, PaletteRole::mutedInk);

    row->addWidget(label, 0, Qt::AlignTop);
    row->addWidget(m_path, 1, Qt::AlignTop);
    // The labels follow the theme through their own bindings; this repaint is for the colours that
    // paintEvent reads.
    ui::Environment::follow(this, [this](ui::Environment &) { update(); });
    setRoot(root);
}

// Every mode but readOnly reads as full access, here and in accessSymbol.
QString FilesAccessSummary::accessTitle(FileAccessMode mode)
{
    return mode == FileAccessMode::readOnly ? QStringLiteral("Read-only") : QStringLiteral("Full access");
}

QString FilesAccessSummary::accessSymbol(FileAccessMode mode)
{
    return mode == FileAccessMode::readOnly ? QStringLiteral("eye") : QStringLiteral("folder.badge.gearshape");
}

QString FilesAccessSummary::spokenLabel(const FileRoot &root)
{
    // A read-only root at /data/in gives "Read-only. Connected folder: /data/in".
    return accessTitle(root.mode) + QStringLiteral(". Connected folder: ") + root.path;
}

void FilesAccessSummary::setRoot(const FileRoot &root)
{
    m_root = root;
    m_symbol->setSymbol(accessSymbol(root.mode));
    m_title->setText(accessTitle(root.mode));
    m_path->setText(root.path);
    // One element for assistive tools: the strip speaks for its parts.
    setAccessibleName(spokenLabel(root));
    m_title->setAccessibleName(QString());
    // Another path may wrap to another number of lines, so the layout has to ask for the height
    // again.
    updateGeometry();
}

void FilesAccessSummary::paintEvent(QPaintEvent *)
{
    const PlenkPalette &palette = ui::Environment::of(this).palette();
    QPainter painter(this);
    painter.fillRect(rect(), color(palette, PaletteRole::panel));
    // The line takes the last pixel row (y = 39 at height 40) and is drawn after the background,
    // which would cover it.
    painter.fillRect(QRect(0, height() - 1, width(), 1), color(palette, PaletteRole::line));
}

} // namespace plenk
