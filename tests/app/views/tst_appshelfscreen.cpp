#include "ShellFixture.h"

#include "app/views/DashboardView.h"
#include "shelf/views/AppShelfModule.h"
#include "ui/Environment.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

// The App shelf in the real window: its tiles open their modules through the store, and the way
// back brings the tile that was used into view.
class tst_AppShelfScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aTileOpensItsModuleAndTheWayBackFindsIt();
};

void tst_AppShelfScreen::aTileOpensItsModuleAndTheWayBackFindsIt()
{
    ShellFixture fixture;
    ui::Environment environment;
    environment.setReduceMotion(true); // no cross-fade between screens
    DashboardView view(fixture.store(), environment);
    view.resize(1180, 560); // too short to show the games without scrolling
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    fixture.store().select(PlenkModule::shelf);
    QVERIFY(qobject_cast<AppShelfModule *>(view.currentScreen()));

    QScrollArea *scroll = view.moduleScroll();
    const auto tileInView = [&] {
        auto *tile = view.currentScreen()->findChild<QWidget *>(u"shelf.item.minesweeper"_s);
        const QRect area(tile->mapTo(scroll->viewport(), QPoint(0, 0)), tile->size());
        return tile->height() > 0 && scroll->viewport()->rect().contains(area);
    };
    // Laid out: the grid has placed the tile below the heading, and the page scrolls.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0
        && view.currentScreen()
                ->findChild<QWidget *>(u"shelf.item.minesweeper"_s)
                ->mapTo(scroll->viewport(), QPoint(0, 0))
                .y()
            > 0);
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    QVERIFY(!tileInView());

    auto *tile = view.currentScreen()->findChild<QAbstractButton *>(u"shelf.item.minesweeper"_s);
    tile->click();
    QCOMPARE(fixture.store().selection(), PlenkModule::minesweeper);
    QCOMPARE(fixture.store().shelfReturnContext()->itemID, u"minesweeper"_s);

    view.currentScreen()->findChild<QAbstractButton *>(u"minesweeper.back"_s)->click();
    QCOMPARE(fixture.store().selection(), PlenkModule::shelf);
    QTRY_VERIFY(scroll->verticalScrollBar()->value() > 0);
    QVERIFY(tileInView());
}

QTEST_MAIN(tst_AppShelfScreen)
#include "tst_appshelfscreen.moc"
