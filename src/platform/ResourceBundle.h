#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace plenk::platform {

// The application's read-only resources (sounds, sprites, illustrations) under one folder.
class ResourceBundle {
public:
    explicit ResourceBundle(QString root)
        : m_root(std::move(root))
    {
    }

    // The resources next to the running binary: the build tree's resources/ or the installed
    // share/plenk/, whichever exists; PLENK_RESOURCES overrides both.
    [[nodiscard]] static ResourceBundle main();

    [[nodiscard]] const QString &root() const { return m_root; }

    // The file "<name>.<type>" in `subfolder` (may be empty for the top level); nullopt when
    // no regular file is there.
    [[nodiscard]] std::optional<QString> url(
        const QString &name, const QString &type, const QString &subfolder = {}) const;

    // Sound lookup order: "Sounds", then the top level, then "Resources/Sounds".
    [[nodiscard]] std::optional<QString> soundUrl(const QString &name, const QString &type) const;

private:
    QString m_root;
};

// Reads one of our own PNG resources. Qt's reader otherwise loads every image format plugin
// (TIFF, WebP, SVG and the rest, with their libraries) to ask each whether it wants the file.
[[nodiscard]] QImage readPngResource(const QString &path);

} // namespace plenk::platform
