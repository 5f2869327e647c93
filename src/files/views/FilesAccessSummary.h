#pragma once

#include "files/FileModel.h"

#include <QWidget>

class QLabel;

namespace plenk {

class SymbolView;

// The strip that tells how the pinned folder is connected: read-only or full access, and where.
// One accessible element ("files.pinnedAccess") whose name says both.
class FilesAccessSummary final : public QWidget {
    Q_OBJECT
public:
    explicit FilesAccessSummary(const FileRoot &root, QWidget *parent = nullptr);

    void setRoot(const FileRoot &root);
    [[nodiscard]] const FileRoot &root() const { return m_root; }
    [[nodiscard]] static QString accessTitle(FileAccessMode mode);
    [[nodiscard]] static QString accessSymbol(FileAccessMode mode);
    [[nodiscard]] static QString spokenLabel(const FileRoot &root);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *pathLabel() const { return m_path; }
    [[nodiscard]] SymbolView *symbolView() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FileRoot m_root;
    SymbolView *m_symbol;
    QLabel *m_title;
    QLabel *m_path;
};

} // namespace plenk
