/*
 * Exercises how a controller rebuilds its inbox sources from stored settings, and when it signals
 * an error message change. Each data row supplies a stored value, which goes into an in-memory
 * settings store before the controller is constructed, since restoring is checked straight after
 * construction. The checks then cover the restored sources, the error text, the untouched stored
 * value and an otherwise idle state. A counting access provider shows that construction touches no
 * folder access.
 */
#include "files/InboxController.h"
#include "platform/UserDefaults.h"

#include <QSignalSpy>
#include <QTest>

using namespace plenk;

namespace {

InboxSource source(InboxSourceKind kind, const QUuid &id)
{
    // Name, path, mode and bookmark are fixed, so two sources differ only in kind and id, the two
    // properties the duplicate rows vary.
    return {kind, FileRoot {id, QStringLiteral("D"), QStringLiteral("/nowhere/D"), FileAccessMode::fullAccess, "bm"}};
}

// Counts every use of the access provider: making a controller must use none.
class RefusingProvider final : public FileAccessProvider {
public:
    FilesResult<QByteArray> makeBookmark(const QUrl &, FileAccessMode) override
    {
        ++uses;
        return std::unexpected(FileFailure::posix(EPERM));
    }
    FilesResult<FileBookmarkResolution> resolveBookmark(const QByteArray &) override
    {
        ++uses;
        return std::unexpected(FileFailure::posix(EPERM));
    }
    // The comma operator counts the call first and then yields false, so access is refused like
    // the EPERM results above.
    bool startAccessing(const QUrl &) override { return ++uses, false; }
    void stopAccessing(const QUrl &) override { ++uses; }
    int uses = 0;
};

} // namespace

class TestInboxController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void restored_data()
    {
        QTest::addColumn<QCborValue>("stored"); // undefined: nothing stored
        QTest::addColumn<int>("sources");
        QTest::addColumn<bool>("unreadable");
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        const auto d = source(InboxSourceKind::downloads, a);
        const auto s = source(InboxSourceKind::screenshots, b);
        // Builds one array from separately encoded one-element lists, so combinations such as
        // duplicate kinds never reach the encoder together. For d and s, "[D]" and "[S]" lose
        // their outer brackets and join as "[D,S]". This relies on the encoder's output starting
        // with "[" and ending with "]" with nothing around them.
        auto raw = [](const QList<InboxSource> &list) {
            // The encoder is only asked for the bytes; the controller judges them.
            QByteArray bytes = "[";
            for (qsizetype i = 0; i < list.size(); ++i)
                bytes += (i ? "," : "") + encodeInboxSources({list[i]}).mid(1).chopped(1);
            return QCborValue(bytes + ']');
        };
        QTest::newRow("none") << QCborValue() << 0 << false;
        QTest::newRow("both") << raw({d, s}) << 2 << false;
        QTest::newRow("empty") << QCborValue(QByteArray("[]")) << 0 << false;
        // One bad combination rejects the whole list: the expected count is 0, not 1, although the
        // first entry is valid by itself.
        QTest::newRow("two downloads") << raw({d, source(InboxSourceKind::downloads, b)}) << 0 << true;
        QTest::newRow("three") << raw({d, s, source(InboxSourceKind::downloads, QUuid::createUuid())}) << 0 << true;
        // The kinds differ here, so the shared id alone must cause the rejection.
        QTest::newRow("same root id") << raw({d, source(InboxSourceKind::screenshots, a)}) << 0 << true;
        QTest::newRow("not json") << QCborValue(QByteArray("\xff\xfe")) << 0 << true;
        // The same characters as the "empty" row, but held as a string instead of a byte array, so
        // the type alone makes it unreadable.
        QTest::newRow("text, not data") << QCborValue(QStringLiteral("[]")) << 0 << true;
    }
    void restored()
    {
        QFETCH(QCborValue, stored);
        QFETCH(int, sources);
        QFETCH(bool, unreadable);
        auto defaults = platform::UserDefaults::inMemory();
        const QString key = QString::fromLatin1(inboxSourcesKey);
        // The "none" row leaves the key absent, and the later comparison with an undefined value
        // also shows that construction did not write it.
        if (!stored.isUndefined())
            defaults->setValue(key, stored);
        // The test keeps its own shared pointer so it can read the counter after the controller
        // has used the provider.
        auto provider = std::make_shared<RefusingProvider>();
        InboxController controller(*defaults, {}, {}, provider);
        QCOMPARE(controller.sources().size(), sources);
        if (sources == 2) {
            QCOMPARE(controller.sources()[0].kind, InboxSourceKind::downloads);
            QCOMPARE(controller.sources()[1].kind, InboxSourceKind::screenshots);
        }
        QCOMPARE(controller.errorMessage(),
            unreadable ? std::optional(QStringLiteral("Saved folder access could not be read. Choose folders again to "
                                                      "replace that saved access."))
                       : std::nullopt);
        // The stored value is left exactly as it was, and nothing was resolved or listed.
        QCOMPARE(defaults->value(key), stored);
        QCOMPARE(provider->uses, 0);
        QVERIFY(controller.items().isEmpty() && !controller.isBusy() && !controller.preview()
            && !controller.previewItemID() && !controller.statusMessage() && controller.truncatedSources().isEmpty()
            && controller.skippedCounts().isEmpty() && controller.sourceErrors().isEmpty());
    }

    void errorMessageNotifiesOnChangeOnly()
    {
        auto defaults = platform::UserDefaults::inMemory();
        InboxController controller(*defaults);
        QSignalSpy spy(&controller, &InboxController::errorMessageChanged);
        controller.setErrorMessage(std::nullopt);
        QCOMPARE(spy.size(), 0);
        controller.setErrorMessage(QStringLiteral("A"));
        // Equal text in a separately built string must not signal again, so the comparison is by
        // value.
        controller.setErrorMessage(QString(u'A'));
        QCOMPARE(spy.size(), 1);
        controller.setErrorMessage(QStringLiteral("B"));
        controller.setErrorMessage(std::nullopt);
        // The three signals are unset to "A", "A" to "B", and "B" back to unset; clearing a
        // message counts as a change.
        QCOMPARE(spy.size(), 3);
        QVERIFY(!controller.errorMessage());
    }
};

QTEST_GUILESS_MAIN(TestInboxController)
#include "tst_inboxcontroller.moc"
