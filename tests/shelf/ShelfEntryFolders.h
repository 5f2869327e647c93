#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Temporary XDG data folders with applications folders in them: `home` is $XDG_DATA_HOME and
// `system` the one entry of $XDG_DATA_DIRS. Entries run programs from `bin`.
struct ShelfEntryFolders {
    QTemporaryDir root;
    QString base = QDir(root.path()).canonicalPath();
    QString home = base + u"/home/applications";
    QString system = base + u"/system/applications";
    QString outside = base + u"/outside";
    QString tool = base + u"/bin/tool";

    ShelfEntryFolders()
    {
        for (const QString &folder : {home, system, outside, QString(base + u"/bin")})
            QDir().mkpath(folder);
        qputenv("XDG_DATA_HOME", QFile::encodeName(base + u"/home"));
        // The system's own folders stay last, so the icon theme is still found.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(base + u"/system:/usr/local/share:/usr/share"));
        write(tool, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Writes `bytes` with "@BASE@" standing for `base`.
    QString write(const QString &path, QByteArray bytes) const
    {
        bytes.replace("@BASE@", QFile::encodeName(base));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write a fixture file");
        f.write(bytes);
        return path;
    }

    // A valid entry named `name`, running `exec` (the tool by default).
    static QByteArray entry(const QByteArray &name = "Tool", const QByteArray &exec = "@BASE@/bin/tool")
    {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\nIcon=utilities-terminal\n";
    }
};
