#pragma once

// Small helpers the benchmarks share.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <chrono>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Under the user's data folder rather than /tmp, which may be memory-backed.
inline QString dataFolder()
{
    const QString base = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath());
    QDir().mkpath(base);
    return base;
}

// `<temporary folder>/<subfolder>` with links resolved (the stores refuse paths that go through
// one), made once per run and removed at exit.
inline QString storeFolder(const QString &subfolder)
{
    static QTemporaryDir root(QDir::homePath() + QStringLiteral("/plenk-bench-XXXXXX"));
    const QString folder = QDir(root.path()).canonicalPath() + u'/' + subfolder;
    QDir().mkpath(folder);
    return folder;
}

} // namespace bench
