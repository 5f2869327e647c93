#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>

// The real binary ended by SIGTERM at a random moment of its start: it must always go through
// the quit path, never die by the signal.
class tst_StartupSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sigtermAtAnyMomentOfTheStartEndsCleanly();
};

void tst_StartupSignals::sigtermAtAnyMomentOfTheStartEndsCleanly()
{
    constexpr int starts = 50;
    for (int i = 0; i < starts; ++i) {
        QProcess plenk;
        plenk.setProgram(QStringLiteral(PLENK_BINARY));
        plenk.setProcessChannelMode(QProcess::ForwardedChannels);
        // Held blocked from fork to main (the mask survives exec), so that the signal also
        // falls into the moments before main, where no program can have handlers yet.
        plenk.setChildProcessModifier([] {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGTERM);
            ::sigprocmask(SIG_BLOCK, &set, nullptr);
        });
        plenk.start();
        QVERIFY(plenk.waitForStarted(10000));
        const int delay = int(QRandomGenerator::global()->bounded(300));
        if (delay > 0)
            QTest::qSleep(delay); // the moment of the signal, not a wait for anything
        QCOMPARE(::kill(pid_t(plenk.processId()), SIGTERM), 0);
        QVERIFY(plenk.waitForFinished(20000));
        QVERIFY2(plenk.exitStatus() == QProcess::NormalExit,
            qPrintable(QStringLiteral("start %1 died by a signal %2 ms in").arg(i).arg(delay)));
        QVERIFY2(plenk.exitCode() == 0 || plenk.exitCode() == 1,
            qPrintable(QStringLiteral("start %1 exited with %2").arg(i).arg(plenk.exitCode())));
    }
}

QTEST_GUILESS_MAIN(tst_StartupSignals)
#include "tst_startupsignals.moc"
