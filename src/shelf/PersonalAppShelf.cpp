/*
 * Keeps the user's list of apps in memory, changes it through coroutines that wait for a worker,
 * and stores it after a change. The waiting operations share one path: refuse if busy, startWork,
 * wait, stop if the shelf has been destroyed, record the result, finishWork. m_busy is what keeps
 * list edits from overlapping a wait, so each new operation that edits the list has to test it.
 * Statuses and icons are kept by entry id apart from the list and are never saved.
 */
#include "shelf/PersonalAppShelf.h"

#include "platform/UserDefaults.h"
#include "shelf/PersonalShelfProvider.h"
#include "shelf/PersonalShelfWorker.h"

#include <QPointer>

#include <algorithm>

namespace plenk {

namespace {

QString unreadableSentence()
{
    return QStringLiteral("Your saved shelf could not be read. You can add your apps again.");
}

QString saveFailedSentence()
{
    return QStringLiteral("Your shelf changed, but Plenk couldn\u2019t save it. It may look different next time.");
}

// Matches the lowercasing in filterPersonalShelf; if the two differed, an app accepted by add
// could vanish at the next load.
bool sameIdentifier(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// A null provider or launcher is replaced by the system one. `defaults` is kept as a reference and
// has to outlive the shelf. The worker is shared because every waiting coroutine holds it too and
// may still need it after the shelf is gone.
PersonalAppShelf::PersonalAppShelf(platform::UserDefaults &defaults, std::unique_ptr<PersonalShelfLaunching> launcher,
    std::unique_ptr<PersonalShelfProvider> provider, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_worker(std::make_shared<PersonalShelfWorker>(
          provider ? std::move(provider) : std::make_unique<SystemPersonalShelfProvider>(),
          launcher ? std::move(launcher) : std::make_unique<SystemPersonalShelfLauncher>()))
{
    load();
}

PersonalAppShelf::~PersonalAppShelf() = default;

void PersonalAppShelf::load()
{
    // Nothing is written here: an unreadable value stays stored until the next save.
    const auto stored = m_defaults.dataValue(savedListKey);
    if (!stored)
        return;
    const auto decoded = decodePersonalShelf(*stored);
    if (!decoded) {
        // Set directly, without a signal: load runs inside the constructor, before anyone can be
        // connected.
        m_errorMessage = unreadableSentence();
        return;
    }
    // What the filter drops is gone from memory at once, but leaves the stored value only with the
    // next save.
    m_apps = filterPersonalShelf(*decoded);
}

PersonalShelfAppStatus PersonalAppShelf::status(const QUuid &id) const
{
    return m_statuses.value(id, PersonalShelfAppStatus::unchecked());
}

QImage PersonalAppShelf::icon(const QUuid &id) const
{
    return m_icons.value(id);
}

// Sends no signal and sets no message; each caller decides how to report a failure. The list in
// memory keeps its change either way.
bool PersonalAppShelf::save()
{
    return m_defaults.setValue(savedListKey, encodePersonalShelf(m_apps));
}

QCoro::Task<> PersonalAppShelf::refresh()
{
    if (m_busy)
        co_return;
    startWork();
    // The shelf may be destroyed during a wait. The pointer then turns null, and after that no
    // member may be touched, not even to call finishWork. The worker is copied for the same
    // reason.
    const QPointer<PersonalAppShelf> self(this);
    const auto worker = m_worker;
    const QList<PersonalShelfApp> snapshot = m_apps;
    for (const PersonalShelfApp &app : snapshot) {
        // Tasks are named before they are awaited: g++ 12 destroys some temporaries of a co_await
        // expression twice.
        auto checking = worker->checkApp(app);
        const auto checked = (co_await checking).result;
        if (!self)
            co_return;
        if (checked) {
            setIcon(app.id, *checked);
            setStatus(app.id, PersonalShelfAppStatus::ready());
        } else {
            // An entry that fails its check loses its old icon as well. The reason goes into its
            // status, not into errorMessage, so one broken app does not raise a general error.
            setIcon(app.id, {});
            setStatus(app.id, PersonalShelfAppStatus::forFailure(checked.error()));
        }
    }
    finishWork();
}

// `paths` is taken by value because the coroutine goes on using it after the caller's expression
// has ended. One bad path does not stop the rest: its sentence is collected and the loop goes on.
QCoro::Task<> PersonalAppShelf::add(QStringList paths)
{
    if (paths.isEmpty() || m_busy)
        co_return;
    startWork();
    const QPointer<PersonalAppShelf> self(this);
    const auto worker = m_worker;
    QStringList failures;
    int added = 0;
    for (const QString &path : paths) {
        // Entries added earlier in this call count towards the limit and the duplicate test.
        if (m_apps.size() >= personalShelfCapacity) {
            failures.append(message(PersonalShelfError::full));
            continue;
        }
        auto making = worker->makeApp(path, std::nullopt);
        const auto made = (co_await making).result;
        if (!self)
            co_return;
        if (!made) {
            failures.append(message(made.error()));
            continue;
        }
        // Either match is enough: the same id at another path, or another id at the same path.
        const bool duplicate = std::ranges::any_of(m_apps, [&](const PersonalShelfApp &app) {
            return sameIdentifier(app.bundleIdentifier, made->app.bundleIdentifier) || app.path == made->app.path;
        });
        if (duplicate) {
            failures.append(message(PersonalShelfError::duplicate));
            continue;
        }
        // A listener that reads the status during appsChanged still gets unchecked; the icon and
        // the status follow with their own signals.
        m_apps.append(made->app);
        Q_EMIT appsChanged();
        setIcon(made->app.id, made->iconData);
        setStatus(made->app.id, PersonalShelfAppStatus::ready());
        ++added;
    }
    // Saved once for the whole batch. When some paths succeed and others fail, both messages are
    // set.
    if (added > 0) {
        if (!save())
            failures.append(saveFailedSentence());
        else if (added == 1)
            setLastActionMessage(QStringLiteral("App added to your shelf."));
        else
            setLastActionMessage(QString::number(added) + u" apps added to your shelf.");
    }
    // With one place left and three new valid paths, the first is added and the other two each
    // give the "full" sentence, which is folded into one line here. Sorting makes the text
    // independent of the order of the paths. An empty list joins to an empty message.
    failures.removeDuplicates();
    failures.sort();
    setErrorMessage(failures.join(u'\n'));
    finishWork();
}

QCoro::Task<bool> PersonalAppShelf::reconnect(QUuid id, QString path)
{
    const qsizetype index = indexOf(id);
    if (index < 0 || m_busy)
        co_return false;
    startWork();
    const QPointer<PersonalAppShelf> self(this);
    const auto worker = m_worker;
    auto making = worker->makeApp(path, m_apps.at(index));
    const auto made = (co_await making).result;
    if (!self)
        co_return false;
    if (!made) {
        setErrorMessage(message(made.error()));
        finishWork();
        co_return false;
    }
    // The entry itself is left out, so locating it again at its present path is not a duplicate.
    const bool pathTaken = std::ranges::any_of(
        m_apps, [&](const PersonalShelfApp &app) { return app.id != id && app.path == made->app.path; });
    if (pathTaken) {
        setErrorMessage(message(PersonalShelfError::duplicate));
        finishWork();
        co_return false;
    }
    // isBusy kept every edit away during the wait, so `index` still names this entry.
    m_apps[index] = made->app;
    Q_EMIT appsChanged();
    // Filed under the caller's id, so the replacement has to carry the same id as the entry it
    // replaces.
    setIcon(id, made->iconData);
    setStatus(id, PersonalShelfAppStatus::ready());
    if (save())
        setLastActionMessage(made->app.name + u" reconnected.");
    else
        setErrorMessage(saveFailedSentence());
    finishWork();
    // True even when saving failed: the entry in memory is reconnected, and errorMessage tells of
    // the failed save.
    co_return true;
}

QCoro::Task<> PersonalAppShelf::launch(QUuid id)
{
    const qsizetype index = indexOf(id);
    if (index < 0 || m_busy)
        co_return;
    startWork();
    const QPointer<PersonalAppShelf> self(this);
    const auto worker = m_worker;
    // A copy of its own, so the name is still at hand for the message after the wait.
    const PersonalShelfApp app = m_apps.at(index);
    auto opening = worker->openApp(app);
    const auto opened = (co_await opening).result;
    if (!self)
        co_return;
    if (opened) {
        setStatus(id, PersonalShelfAppStatus::ready());
        setLastActionMessage(u"Opened " + app.name + u'.');
    } else {
        // The failure is shown twice: on the entry until its next check or launch, and as the
        // shelf's message until that changes. The icon is left alone.
        const PersonalShelfAppStatus status = PersonalShelfAppStatus::forFailure(opened.error());
        setStatus(id, status);
        setErrorMessage(status.message());
    }
    finishWork();
}

void PersonalAppShelf::remove(const QUuid &id)
{
    if (m_busy || indexOf(id) < 0)
        return;
    m_apps.removeIf([&](const PersonalShelfApp &app) { return app.id == id; });
    Q_EMIT appsChanged();
    forget(id);
    // There is no startWork here to clear the messages, so each branch clears the one it does not
    // set; otherwise an old sentence would stand beside the new one.
    if (save()) {
        setErrorMessage({});
        setLastActionMessage(QStringLiteral("Removed from your shelf. The app stays on your computer."));
    } else {
        setLastActionMessage({});
        setErrorMessage(saveFailedSentence());
    }
}

void PersonalAppShelf::move(const QUuid &id, int offset)
{
    const qsizetype index = indexOf(id);
    if (m_busy || index < 0 || offset == 0)
        return;
    const qsizetype count = m_apps.size();
    // The offset is first limited to the length of the list so that the sum cannot overflow. With
    // 5 entries, index 1 and offset -100, it becomes -5, the sum is -4 and the target is 0. The
    // found index proves that the list is not empty, so the range 0 to count - 1 is valid.
    const qsizetype clamped = std::clamp<qsizetype>(offset, -count, count);
    const qsizetype target = std::clamp<qsizetype>(index + clamped, 0, count - 1);
    if (target == index)
        return;
    m_apps.move(index, target);
    Q_EMIT appsChanged();
    if (!save())
        setErrorMessage(saveFailedSentence());
}

// Busy is set before the messages are cleared, so a listener called by either message signal
// cannot start a second operation.
void PersonalAppShelf::startWork()
{
    setBusy(true);
    setErrorMessage({});
    setLastActionMessage({});
}

// Has to come last in an operation: a listener of isBusyChanged then finds the final messages and
// statuses, and may start the next operation right away.
void PersonalAppShelf::finishWork()
{
    setBusy(false);
}

void PersonalAppShelf::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT isBusyChanged();
}

void PersonalAppShelf::setErrorMessage(const QString &text)
{
    if (m_errorMessage == text)
        return;
    m_errorMessage = text;
    Q_EMIT errorMessageChanged();
}

void PersonalAppShelf::setLastActionMessage(const QString &text)
{
    if (m_lastActionMessage == text)
        return;
    m_lastActionMessage = text;
    Q_EMIT lastActionMessageChanged();
}

void PersonalAppShelf::setStatus(const QUuid &id, const PersonalShelfAppStatus &status)
{
    const auto it = m_statuses.constFind(id);
    if (it != m_statuses.constEnd() && *it == status)
        return;
    m_statuses.insert(id, status);
    Q_EMIT statusesChanged();
}

void PersonalAppShelf::setIcon(const QUuid &id, const QByteArray &data)
{
    // Data that does not decode counts as no icon.
    const QImage image = data.isEmpty() ? QImage() : QImage::fromData(data, "PNG");
    if (image.isNull()) {
        // Signals only if an icon was really removed. Storing one always signals, because images
        // are not compared.
        if (m_icons.remove(id))
            Q_EMIT iconsChanged();
        return;
    }
    m_icons.insert(id, image);
    Q_EMIT iconsChanged();
}

// Called once an entry has left the list; without it the icon and status would stay in memory
// under an id that nothing uses.
void PersonalAppShelf::forget(const QUuid &id)
{
    if (m_icons.remove(id))
        Q_EMIT iconsChanged();
    if (m_statuses.remove(id))
        Q_EMIT statusesChanged();
}

qsizetype PersonalAppShelf::indexOf(const QUuid &id) const
{
    const auto it = std::ranges::find_if(m_apps, [&](const PersonalShelfApp &app) { return app.id == id; });
    return it == m_apps.end() ? -1 : qsizetype(it - m_apps.begin());
}

} // namespace plenk
