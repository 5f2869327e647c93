#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>

using plenk::platform::UserDefaults;

class tst_UserDefaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripKeepsKinds();
};

void tst_UserDefaults::roundTripKeepsKinds()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.sqlite3"));
    {
        auto d = UserDefaults::open(path);
        QVERIFY(d->setValue(QStringLiteral("b"), true));
    }
    auto d = UserDefaults::open(path);
    QCOMPARE(d->boolValue(QStringLiteral("b")), std::optional(true));
}

QTEST_GUILESS_MAIN(tst_UserDefaults)
#include "tst_userdefaults.moc"
