#include "app/ApplicationEvents.h"
#include "app/PlenkAppDelegate.h"
#include "app/PlenkStore.h"
#include "app/QuitCoordinator.h"

#include "app/StoreFixture.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <memory>

// The application's activity, as the window system reports it, reaches the delegate.
class tst_ApplicationEvents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void activationReachesTheDelegate();
};

void tst_ApplicationEvents::activationReachesTheDelegate()
{
    StoreFixture fixture;
    plenk::PlenkAppDelegate delegate;
    delegate.setStore(fixture.store.get());
    QList<int> exits;
    plenk::QuitCoordinator coordinator(
        delegate, plenk::QuitCoordinator::Options {[&exits](int code) { exits.append(code); }, 60000});
    plenk::connectApplicationEvents(*qGuiApp, delegate, coordinator);
    const int writes = fixture.focusStorage->writes;

    auto window = std::make_unique<QWindow>();
    window->resize(200, 200);
    window->show();
    window->requestActivate();
    QTRY_VERIFY(delegate.isApplicationActive());
    QVERIFY(fixture.store->appIsActive());
    QCOMPARE(fixture.focusStorage->writes, writes + 1); // one refresh on activation
    QVERIFY(exits.isEmpty());
    // (The offscreen platform never reports the application inactive again.)
}

QTEST_MAIN(tst_ApplicationEvents)
#include "tst_applicationevents.moc"
