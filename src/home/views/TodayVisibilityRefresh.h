#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>

class QWidget;

namespace plenk {

class TodayController;

// Registers a widget as a Today surface while it is shown: Show and Hide tell the controller,
// and a widget destroyed while shown withdraws its surface. Lives as the widget's child, with one
// surface identifier for its whole life.
class TodayVisibilityRefresh final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayVisibilityRefresh)
public:
    TodayVisibilityRefresh(TodayController &controller, QWidget *widget);
    ~TodayVisibilityRefresh() override;

    [[nodiscard]] QUuid surfaceID() const { return m_surfaceID; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setShown(bool shown);

    QPointer<TodayController> m_controller;
    const QUuid m_surfaceID = QUuid::createUuid();
    bool m_shown = false;
};

} // namespace plenk
