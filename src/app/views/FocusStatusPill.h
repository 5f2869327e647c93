#pragma once

#include "app/AppServices.h"
#include "ui/PlenkPalette.h"

#include <QWidget>

class QLabel;

namespace plenk {

// The status bar's Focus pill: an accent dot and the session's status in one line. The text is
// named "shell.focusStatus"; a screen reader hears "Focus status" and the session's status title.
class FocusStatusPill final : public QWidget {
    Q_OBJECT
public:
    explicit FocusStatusPill(FocusSession &session, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *textLabel() const { return m_text; }
    // Reads the session again (also done on every change the session reports).
    void refresh();

private:
    FocusSession &m_session;
    QLabel *m_text;
};

} // namespace plenk
