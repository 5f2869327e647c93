/*
 * Checks a Base64 decoder that accepts a text only if it is exactly what the standard encoder
 * would write. Named rows cover the individual rules, and each goes through both entry points, a
 * parsed-tree string and raw bytes, then back through the appending encoder if valid. A second
 * test tries every short text over small alphabets and compares the verdict with one derived from
 * Qt's own codec.
 */
#include "platform/StrictBase64.h"

#include <QRandomGenerator>
#include <QTest>

using namespace plenk::platform;

class tst_StrictBase64 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodes_data();
    void decodes();
    void agreesWithTheCanonicalEncoding();
};

void tst_StrictBase64::decodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");

    const auto encoded = [](const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); };
    QByteArray every(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        every[i] = char(i);
    QByteArray large(65'536, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run. The generator fills 32-bit words, and
    // 65,536 / 4 = 16,384 leaves no bytes unset.
    QRandomGenerator(38).fillRange(reinterpret_cast<quint32 *>(large.data()), large.size() / 4);

    QTest::newRow("empty") << QString() << true << QByteArray();
    QTest::newRow("one byte") << "Zg==" << true << QByteArray("f");
    QTest::newRow("two bytes") << "Zm8=" << true << QByteArray("fo");
    QTest::newRow("three bytes") << "Zm9v" << true << QByteArray("foo");
    // The symbols stand for 62, 63, 62, 63, whose 24 bits regroup into fb ff bf.
    QTest::newRow("plus and slash") << "+/+/" << true << QByteArray("\xfb\xff\xbf");
    // Long enough for each length header of the tree's string form.
    QTest::newRow("every byte value") << encoded(every) << true << every;
    QTest::newRow("65,536 bytes") << encoded(large) << true << large;

    QTest::newRow("unpadded") << "Zg" << false << QByteArray();
    QTest::newRow("short padding") << "Zg=" << false << QByteArray();
    QTest::newRow("extra padding") << "Zm9v====" << false << QByteArray();
    QTest::newRow("padding inside") << "Zg==Zm9v" << false << QByteArray();
    QTest::newRow("padding only") << "====" << false << QByteArray();
    QTest::newRow("three padding") << "Z===" << false << QByteArray();
    // One byte uses only the top two bits of the second symbol. 'g' is 100000 and leaves four zero
    // bits; 'h' is 100001, so a lax decoder would read "f" from this text too.
    QTest::newRow("unused bits after one") << "Zh==" << false << QByteArray();
    QTest::newRow("unused bits after two") << "Zm9=" << false << QByteArray();
    QTest::newRow("URL alphabet") << "-_8A" << false << QByteArray();
    QTest::newRow("star") << "YW*=" << false << QByteArray();
    QTest::newRow("space") << "Zm9 " << false << QByteArray();
    QTest::newRow("line break") << "Zm9v\nZg=" << false << QByteArray();
    QTest::newRow("non-ASCII") << u"Zm9\u00e9"_qs << false << QByteArray();
    // The explicit length keeps the NUL in the string; without it the text would end at "Zm9".
    QTest::newRow("NUL") << QString::fromLatin1("Zm9\0", 4) << false << QByteArray();
}

void tst_StrictBase64::decodes()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);

    // Through a parsed-tree string (kept as Latin-1 or UTF-16 inside), and as raw bytes.
    const auto fromTree = decodeStrictBase64(QCborValue(text));
    QCOMPARE(fromTree.has_value(), valid);
    const QByteArray utf8 = text.toUtf8();
    const auto fromBytes = decodeStrictBase64(QByteArrayView(utf8));
    QCOMPARE(fromBytes.has_value(), valid);
    if (valid) {
        QCOMPARE(*fromTree, bytes);
        QCOMPARE(*fromBytes, bytes);
        // Written back, after what the buffer already holds, it is the same text.
        QByteArray appended("x");
        // Starting from a buffer that holds "x" shows that the encoder appends and does not
        // overwrite.
        appendBase64(appended, bytes);
        QCOMPARE(appended, "x" + utf8);
    }
}

void tst_StrictBase64::agreesWithTheCanonicalEncoding()
{
    // Every short text over symbols that reach each rule (a group with no, one or two padding
    // symbols, padding between groups, unused bits, foreign symbols): accepted exactly when it is
    // what toBase64 writes for the bytes it stands for.
    const auto exhaust = [](const QByteArray &symbols, int length) {
        QByteArray text(length, Qt::Uninitialized);
        qint64 combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= symbols.size();
        for (qint64 n = 0; n < combinations; ++n) {
            qint64 rest = n;
            // Reads n as a number in base symbols.size(), one digit per position, so counting n up
            // visits each text once.
            for (int i = 0; i < length; ++i, rest /= symbols.size())
                text[i] = symbols[rest % symbols.size()];
            const auto decoded = decodeStrictBase64(QByteArrayView(text));
            const auto reference = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
            // Encoding again rejects texts that may decode but are never written, such as "Zh=="
            // for "f".
            const bool canonical = reference && reference.decoded.toBase64() == text;
            // The first text in dispute is returned, so the failure message shows it; an empty
            // array means full agreement.
            if (decoded.has_value() != canonical || (canonical && *decoded != reference.decoded))
                return text;
        }
        return QByteArray();
    };
    // Starts at 1 because a dispute over the empty text would look like success; the "empty" row
    // covers it. Nine symbols at length 5 make 59,049 texts.
    for (int length = 1; length <= 5; ++length)
        QCOMPARE(exhaust("AQgh/+=-\n", length), QByteArray());
    // Two whole groups need 8 symbols. Three symbols keep that to 6,561 texts, where nine would
    // need over 43 million.
    QCOMPARE(exhaust("Ag=", 8), QByteArray());
}

QTEST_GUILESS_MAIN(tst_StrictBase64)
#include "tst_strictbase64.moc"
