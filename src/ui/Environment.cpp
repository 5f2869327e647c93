/*
 * Resolves which environment applies to an object and reruns the object's styling callback when
 * that environment changes or is replaced by another. Environments hang on root objects as a
 * dynamic property, and a lookup climbs the parent chain to the nearest one, ending at a
 * process-wide default. Each followed object owns a small follower that listens to
 * appearanceChanged; attaching an environment or reparenting a widget makes the followers below
 * resolve again. Derived environments copy their source's values and then track them one way, so a
 * change travels from settings to environment, to followers and to derived environments.
 */
#include "ui/Environment.h"

#include "ui/AccessibilitySettings.h"
#include "ui/ReadingPreferences.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>

namespace plenk::ui {

namespace {
// The dynamic property that marks an attachment on a root object.
constexpr char environmentProperty[] = "plenkEnvironment";

// Keeps one object's `apply` in step with the environment it finds above it.
class EnvironmentFollower final : public QObject {
    Q_OBJECT
public:
    // The follower is a child of its target, so it dies with it and findChildren can reach it from
    // any ancestor. The forced refresh runs the callback once before the constructor returns.
    EnvironmentFollower(QObject *target, std::function<void(Environment &)> apply)
        : QObject(target)
        , m_target(target)
        , m_apply(std::move(apply))
    {
        installReparentWatch();
        refresh(true);
    }

    // Re-resolves; applies when the environment is a different one (or always when forced).
    void refresh(bool force)
    {
        Environment &found = Environment::of(m_target);
        if (!force && &found == m_current.data())
            return;
        // Drops both connections made below for the earlier environment. Without this, a change
        // there would still rerun the callback, and a forced refresh onto the same environment
        // would connect twice.
        if (m_current)
            disconnect(m_current, nullptr, this, nullptr);
        m_current = &found;
        connect(&found, &Environment::appearanceChanged, this, [this] {
            if (m_current)
                m_apply(*m_current);
        });
        // By now the QPointer is already null, so refresh skips the disconnect. The handler from
        // attachTo normally connected earlier and so has already cleared the root's property,
        // which lets the lookup move on to an outer environment or the default.
        connect(&found, &QObject::destroyed, this, [this] { refresh(true); });
        m_apply(found);
    }

    // Everything below `root` may now see another environment.
    static void refreshTree(QObject *root)
    {
        // The search is recursive and includes followers of `root` itself, since they are its
        // children. It matches by meta-object, which is why the class has Q_OBJECT and this source
        // includes its own moc output.
        for (EnvironmentFollower *follower : root->findChildren<EnvironmentFollower *>())
            follower->refresh(false);
    }

private:
    // A widget moved under another parent may now see another environment, and so may
    // everything below it. One application-wide filter sees every move.
    class ReparentWatch final : public QObject {
    public:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Unforced, so a move that stays under the same environment does not rerun callbacks.
            // Returning false lets the event go on to its receiver.
            if (event->type() == QEvent::ParentChange)
                refreshTree(watched);
            return false;
        }
    };

    static void installReparentWatch()
    {
        static QPointer<QObject> watch;
        // Before an application object exists nothing is installed, and the next follower tries
        // again. The application owns the filter, so the pointer clears itself when the
        // application goes.
        if (watch || !QCoreApplication::instance())
            return;
        watch = new ReparentWatch;
        watch->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watch);
    }

    QObject *m_target;
    std::function<void(Environment &)> m_apply;
    QPointer<Environment> m_current;
};

} // namespace

void Environment::follow(QObject *object, std::function<void(Environment &)> apply)
{
    new EnvironmentFollower(object, std::move(apply)); // owned by `object`
}

Environment::Environment(QObject *parent)
    : QObject(parent)
{
    // Followers hear only appearanceChanged, so a value that affects styling must be relayed here.
    // Compact layout, navigation cover and the scroll viewport are left out; code that needs them
    // connects to their own signals.
    connect(this, &Environment::paletteChanged, this, &Environment::appearanceChanged);
    connect(this, &Environment::textSizeChanged, this, &Environment::appearanceChanged);
    connect(this, &Environment::reduceMotionChanged, this, &Environment::appearanceChanged);
    connect(this, &Environment::increaseContrastChanged, this, &Environment::appearanceChanged);
    connect(this, &Environment::reduceTransparencyChanged, this, &Environment::appearanceChanged);
    // The texts about closing the window follow it.
    connect(this, &Environment::keepsRunningWhenClosedChanged, this, &Environment::appearanceChanged);
}

Environment &Environment::defaultEnvironment()
{
    // Never deleted, so references handed out by of() to this environment stay valid to the end of
    // the process.
    static Environment *const environment = new Environment(); // lives for the process
    return *environment;
}

Environment &Environment::of(const QObject *object)
{
    // The nearest attachment wins: with A on a window and B on a panel inside it, a label in the
    // panel gets B. An invalid or cleared property lets the climb continue.
    for (const QObject *o = object; o; o = o->parent()) {
        const QVariant attached = o->property(environmentProperty);
        if (attached.isValid()) {
            if (auto *environment = qobject_cast<Environment *>(attached.value<QObject *>()))
                return *environment;
        }
    }
    return defaultEnvironment();
}

void Environment::attachTo(QObject *root)
{
    root->setProperty(environmentProperty, QVariant::fromValue<QObject *>(this));
    // An environment that goes before its root must not leave a dangling pointer behind.
    connect(this, &QObject::destroyed, root, [root] { root->setProperty(environmentProperty, QVariant()); });
    // Must come after the property is set, or the followers would find their old environment and
    // keep it.
    EnvironmentFollower::refreshTree(root);
}

Environment *Environment::derive(QObject *parent)
{
    Environment *child = derivePinned(parent, m_palette);
    // The palette is the one difference from derivePinned. With `child` as context, the connection
    // ends when the child is destroyed.
    connect(this, &Environment::paletteChanged, child, [this, child] { child->setPalette(m_palette); });
    return child;
}

Environment *Environment::derivePinned(QObject *parent, const PlenkPalette &palette)
{
    auto *child = new Environment(parent);
    // Fields are written directly because nothing listens to the new child yet. Navigation cover
    // and scroll viewport are neither copied nor connected, so they keep their defaults in the
    // child.
    child->m_palette = palette;
    child->m_textSize = m_textSize;
    child->m_compactLayout = m_compactLayout;
    child->m_reduceMotion = m_reduceMotion;
    child->m_increaseContrast = m_increaseContrast;
    child->m_reduceTransparency = m_reduceTransparency;
    child->m_keepsRunningWhenClosed = m_keepsRunningWhenClosed;
    // A value set on the child itself lasts until the source next changes that value. A new
    // inherited setting needs both a copy above and a connection here.
    connect(this, &Environment::textSizeChanged, child, &Environment::setTextSize);
    connect(this, &Environment::compactLayoutChanged, child, &Environment::setCompactLayout);
    connect(this, &Environment::reduceMotionChanged, child, &Environment::setReduceMotion);
    connect(this, &Environment::increaseContrastChanged, child, &Environment::setIncreaseContrast);
    connect(this, &Environment::reduceTransparencyChanged, child, &Environment::setReduceTransparency);
    connect(this, &Environment::keepsRunningWhenClosedChanged, child, &Environment::setKeepsRunningWhenClosed);
    return child;
}

void Environment::followReading(ReadingPreferences &reading)
{
    // Takes the present value first, as the signal reports only later changes.
    setTextSize(reading.textSize());
    connect(&reading, &ReadingPreferences::textSizeChanged, this, &Environment::setTextSize);
}

void Environment::followAccessibility(AccessibilitySettings &settings)
{
    setReduceMotion(settings.reduceMotion());
    setIncreaseContrast(settings.increaseContrast());
    setReduceTransparency(settings.reduceTransparency());
    connect(&settings, &AccessibilitySettings::reduceMotionChanged, this, &Environment::setReduceMotion);
    connect(&settings, &AccessibilitySettings::increaseContrastChanged, this, &Environment::setIncreaseContrast);
    connect(&settings, &AccessibilitySettings::reduceTransparencyChanged, this, &Environment::setReduceTransparency);
}

void Environment::setPalette(const PlenkPalette &palette)
{
    if (palette == m_palette)
        return;
    m_palette = palette;
    Q_EMIT paletteChanged();
}

void Environment::setTextSize(PlenkTextSize size)
{
    if (size == m_textSize)
        return;
    m_textSize = size;
    Q_EMIT textSizeChanged(size);
}

void Environment::setCompactLayout(bool compact)
{
    if (compact == m_compactLayout)
        return;
    m_compactLayout = compact;
    Q_EMIT compactLayoutChanged(compact);
}

void Environment::setNavigationCovered(bool covered)
{
    if (covered == m_navigationCovered)
        return;
    m_navigationCovered = covered;
    Q_EMIT navigationCoveredChanged(covered);
}

void Environment::setModuleScrollViewport(std::optional<QRect> viewport)
{
    // No viewport and an empty rectangle compare as different, so switching between them emits the
    // signal.
    if (viewport == m_moduleScrollViewport)
        return;
    m_moduleScrollViewport = viewport;
    Q_EMIT moduleScrollViewportChanged();
}

void Environment::setReduceMotion(bool on)
{
    if (on == m_reduceMotion)
        return;
    // Stored before emitting, because callbacks read the environment back. The constructor's relay
    // was connected first, so this environment's followers run before derived environments receive
    // the value.
    m_reduceMotion = on;
    Q_EMIT reduceMotionChanged(on);
}

void Environment::setIncreaseContrast(bool on)
{
    if (on == m_increaseContrast)
        return;
    m_increaseContrast = on;
    Q_EMIT increaseContrastChanged(on);
}

void Environment::setReduceTransparency(bool on)
{
    if (on == m_reduceTransparency)
        return;
    m_reduceTransparency = on;
    Q_EMIT reduceTransparencyChanged(on);
}

void Environment::setKeepsRunningWhenClosed(bool keepsRunning)
{
    if (keepsRunning == m_keepsRunningWhenClosed)
        return;
    m_keepsRunningWhenClosed = keepsRunning;
    Q_EMIT keepsRunningWhenClosedChanged(keepsRunning);
}

} // namespace plenk::ui

#include "Environment.moc"
