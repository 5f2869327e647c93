#include "collections/DeskResourceInspection.h"

#include "files/FileAccess.h"
#include "shelf/AppBundleInspection.h"

#include <QFile>
#include <QMimeDatabase>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenk {

namespace {

using Inspection = std::expected<DeskInspection, DeskResourceError>;

// Nothing at the path is "missing"; anything else that stops us looking is an access problem.
DeskResourceError errnoError(int number)
{
    return number == ENOENT || number == ENOTDIR ? DeskResourceError::missing : DeskResourceError::needsAccess;
}

// Names of things that run, script or install rather than open as documents. The last eight are
// this system's installers, launchers and self-running archives.
bool isRefusedExtension(const QString &extension)
{
    static const QStringList refused {u"app"_qs, u"command"_qs, u"sh"_qs, u"bash"_qs, u"zsh"_qs, u"fish"_qs, u"py"_qs,
        u"pyw"_qs, u"rb"_qs, u"pl"_qs, u"php"_qs, u"js"_qs, u"jsc"_qs, u"scpt"_qs, u"scptd"_qs, u"applescript"_qs,
        u"workflow"_qs, u"action"_qs, u"jar"_qs, u"tool"_qs, u"exec"_qs, u"bin"_qs, u"dylib"_qs, u"so"_qs, u"exe"_qs,
        u"com"_qs, u"bat"_qs, u"cmd"_qs, u"ps1"_qs, u"lnk"_qs, u"webloc"_qs, u"url"_qs, u"terminal"_qs, u"pkg"_qs,
        u"mpkg"_qs, u"dmg"_qs, u"iso"_qs, u"desktop"_qs, u"appimage"_qs, u"run"_qs, u"deb"_qs, u"rpm"_qs, u"flatpak"_qs,
        u"flatpakref"_qs, u"snap"_qs};
    return refused.contains(extension);
}

bool isRefusedMimeType(const QMimeType &type)
{
    static const QStringList refused {u"application/x-executable"_qs, u"application/x-pie-executable"_qs,
        u"application/x-sharedlib"_qs, u"application/x-shellscript"_qs, u"application/x-desktop"_qs,
        u"text/x-python"_qs, u"text/x-python3"_qs, u"application/x-perl"_qs, u"application/x-ruby"_qs,
        u"application/x-php"_qs, u"application/javascript"_qs, u"text/javascript"_qs};
    for (const QString &name : refused)
        if (type.inherits(name))
            return true;
    return false;
}

bool hasRefusedSignature(const QByteArray &head)
{
    static constexpr std::array<std::array<unsigned char, 4>, 9> signatures {{
        {0xFE, 0xED, 0xFA, 0xCE}, {0xCE, 0xFA, 0xED, 0xFE}, {0xFE, 0xED, 0xFA, 0xCF}, {0xCF, 0xFA, 0xED, 0xFE},
        {0xCA, 0xFE, 0xBA, 0xBE}, {0xBE, 0xBA, 0xFE, 0xCA}, {0xCA, 0xFE, 0xBA, 0xBF}, {0xBF, 0xBA, 0xFE, 0xCA},
        {0x7F, 0x45, 0x4C, 0x46}, // ELF
    }};
    if (head.size() >= 4) {
        for (const auto &signature : signatures)
            if (std::equal(signature.begin(), signature.end(), head.begin(),
                    [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }))
                return true;
    }
    return head.startsWith("#!") || head.startsWith("MZ");
}

QString lowerExtension(const QString &path)
{
    const QString last = path.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot > 0 ? last.mid(dot + 1).toLower() : QString();
}

DeskInspection plainResult(const QString &path)
{
    const QString last = path.section(u'/', -1);
    return {last.isEmpty() ? path : last, path, std::nullopt};
}

// Reads the first bytes through a descriptor that cannot follow a link or wait on a pipe, and
// checks it is still the regular file that was examined.
Inspection probeFile(const QString &path, const struct stat &examined)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errnoError(errno));
    const auto close = qScopeGuard([fd] { ::close(fd); });
    struct stat opened { };
    if (::fstat(fd, &opened) != 0)
        return std::unexpected(DeskResourceError::needsAccess);
    if (!S_ISREG(opened.st_mode) || opened.st_dev != examined.st_dev || opened.st_ino != examined.st_ino)
        return std::unexpected(DeskResourceError::invalidSelection);
    // Enough for the content sniffing as well as the signatures.
    QByteArray head(4096, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < head.size()) {
        const ssize_t n = ::read(fd, head.data() + filled, size_t(head.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(DeskResourceError::needsAccess);
        if (n == 0)
            break;
        filled += n;
    }
    head.truncate(filled);
    if (hasRefusedSignature(head.left(4)))
        return std::unexpected(DeskResourceError::unsupportedFile);
    const QMimeDatabase mimes;
    if (isRefusedMimeType(mimes.mimeTypeForFileNameAndData(path, head)))
        return std::unexpected(DeskResourceError::unsupportedFile);
    return plainResult(path);
}

} // namespace

Inspection inspectDeskResource(const QUrl &url, DeskResourceKind kind)
{
    const auto refuse = [](DeskResourceError e) { return std::unexpected(e); };
    if (kind == DeskResourceKind::link || !url.isLocalFile())
        return refuse(DeskResourceError::invalidSelection);
    if (!url.host().isEmpty() && url.host() != u"localhost")
        return refuse(DeskResourceError::invalidSelection);
    const QString path = url.path();
    if (!isNormalizedAbsolutePath(path))
        return refuse(DeskResourceError::invalidSelection);

    const QByteArray encoded = QFile::encodeName(path);
    struct stat info { };
    if (::lstat(encoded.constData(), &info) != 0)
        return refuse(errnoError(errno));
    if (S_ISLNK(info.st_mode))
        return refuse(DeskResourceError::invalidSelection);
    // A link anywhere on the way makes the resolved path differ.
    char resolved[PATH_MAX];
    if (::realpath(encoded.constData(), resolved) == nullptr)
        return refuse(errnoError(errno));
    if (QByteArray(resolved) != encoded)
        return refuse(DeskResourceError::invalidSelection);

    switch (kind) {
    case DeskResourceKind::folder:
        if (!S_ISDIR(info.st_mode))
            return refuse(DeskResourceError::invalidSelection);
        return plainResult(path);
    case DeskResourceKind::app: {
        const auto app = inspectAppBundle(path);
        if (!app) {
            if (app.error() == PersonalShelfError::missing)
                return refuse(DeskResourceError::missing);
            if (app.error() == PersonalShelfError::needsAccess)
                return refuse(DeskResourceError::needsAccess);
            return refuse(DeskResourceError::invalidSelection);
        }
        return DeskInspection {app->name, app->path, app->bundleIdentifier};
    }
    case DeskResourceKind::file:
        if (!S_ISREG(info.st_mode))
            return refuse(DeskResourceError::unsupportedFile); // folders, pipes, devices, sockets
        if (isRefusedExtension(lowerExtension(path)) || (info.st_mode & 0111) != 0)
            return refuse(DeskResourceError::unsupportedFile);
        return probeFile(path, info);
    case DeskResourceKind::link:
        break;
    }
    return refuse(DeskResourceError::invalidSelection);
}

DeskResourceWorker::DeskResourceWorker(std::shared_ptr<FileAccessProvider> access, Inspect inspect)
    : m_access(access ? std::move(access) : std::make_shared<SystemFileAccessProvider>())
    , m_inspect(std::move(inspect))
{
    m_pool.setMaxThreadCount(1);
}

DeskResourceWorker::~DeskResourceWorker()
{
    m_pool.waitForDone();
}

DeskResourceResult DeskResourceWorker::makeResourceNow(const QUrl &url, DeskResourceKind kind) const
{
    // A link is never a chosen item; refuse it before any access starts.
    if (kind == DeskResourceKind::link)
        return std::unexpected(DeskResourceFailure {DeskResourceError::invalidSelection, {}});
    if (!m_access->startAccessing(url))
        return std::unexpected(DeskResourceFailure {DeskResourceError::needsAccess, {}});
    const auto stop = qScopeGuard([this, &url] { m_access->stopAccessing(url); });
    const auto inspected = m_inspect(url, kind);
    if (!inspected)
        return std::unexpected(DeskResourceFailure {inspected.error(), {}});
    const auto bookmark = m_access->makeBookmark(url, FileAccessMode::readOnly);
    if (!bookmark) {
        const QString message = bookmark.error().message();
        return std::unexpected(DeskResourceFailure {DeskResourceError::needsAccess,
            message.isEmpty() ? deskResourceErrorMessage(DeskResourceError::needsAccess) : message});
    }
    DeskResource resource {
        QUuid::createUuid(), inspected->name, kind, inspected->location, *bookmark, inspected->bundleIdentifier};
    if (!resource.isValid())
        return std::unexpected(DeskResourceFailure {DeskResourceError::invalidSelection, {}});
    return resource;
}

QFuture<DeskResourceResult> DeskResourceWorker::makeResource(const QUrl &url, DeskResourceKind kind)
{
    return QtConcurrent::run(&m_pool, [this, url, kind] { return makeResourceNow(url, kind); });
}

} // namespace plenk
