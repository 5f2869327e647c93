#pragma once

#include <QWidget>

class QLabel;

namespace plenk {

// The three-line heading of a module screen: an upper-case eyebrow, the title and a wrapping
// subtitle.
class PageHeading final : public QWidget {
    Q_OBJECT
public:
    PageHeading(const QString &eyebrow, const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *eyebrowLabel() const { return m_eyebrow; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *subtitleLabel() const { return m_subtitle; }

private:
    QLabel *m_eyebrow;
    QLabel *m_title;
    QLabel *m_subtitle;
};

} // namespace plenk
