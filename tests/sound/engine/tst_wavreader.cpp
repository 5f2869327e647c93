/*
 * Builds small WAV images in memory and checks what readWav makes of them: samples converted to 16
 * bits with their channel count and rate, or a specific WavError. The byte writers feed the chunk
 * builders, whose output is joined and wrapped by riff. Sizes and alignments can be overridden, so
 * a test can make a header disagree with its contents. The two table-driven tests take their rows
 * from the _data slot of the same name. The last test leaves synthetic input behind and reads the
 * cue files from the resources folder.
 */
#include "sound/engine/WavReader.h"

#include "sound/InteractionSound.h"

#include <QFile>
#include <QTest>

#include <cstring>

using namespace plenk;
using namespace Qt::StringLiterals;

// Lets WavError travel through the test table as a column type; the macro has to stand at global
// scope, outside any namespace.
Q_DECLARE_METATYPE(plenk::WavError)

namespace {

// Low byte first, as RIFF stores numbers. Masking an int serves signed samples and unsigned tags
// alike: -2 becomes FE FF.
void put16(QByteArray &b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

// Takes 64 bits so that a size such as 0xFFFFFFF0 stays positive on its way here; only the low 32
// bits are written.
void put32(QByteArray &b, qint64 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// The id must supply four characters, hence the trailing space in "fmt ". A negative declaredSize
// means the true size; any other value is written as given, even if false. The pad byte after an
// odd body is not counted in the size.
QByteArray chunk(const char *id, const QByteArray &body, qint64 declaredSize = -1)
{
    QByteArray b(id, 4);
    put32(b, declaredSize >= 0 ? declaredSize : body.size());
    b += body;
    if (body.size() % 2)
        b.append('\0');
    return b;
}

// Without an explicit blockAlign it is derived: 2 channels of 16 bits give 4, and at 44100 Hz a
// byte rate of 176400. Rows whose derived value would be wrong or zero pass their own.
QByteArray fmtBody(int tag, int channels, qint64 rate, int bits, int blockAlign = -1)
{
    QByteArray b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    const int align = blockAlign >= 0 ? blockAlign : channels * bits / 8;
    put32(b, rate * align);
    put16(b, align);
    put16(b, bits);
    return b;
}

// The size covers "WAVE" and the chunks but not the first eight bytes: simpleWav has 24 + 16 bytes
// of chunks, so it declares 44 in a file of 52.
QByteArray riff(const QByteArray &chunks, qint64 declaredSize = -1)
{
    QByteArray b("RIFF");
    put32(b, declaredSize >= 0 ? declaredSize : chunks.size() + 4);
    b += "WAVE";
    b += chunks;
    return b;
}

QByteArray pcm16(std::initializer_list<int> samples)
{
    QByteArray b;
    for (int s : samples)
        put16(b, s);
    return b;
}

// The same four samples make four mono frames or two stereo ones.
QByteArray simpleWav(int channels = 1)
{
    return riff(chunk("fmt ", fmtBody(1, channels, 44100, 16)) + chunk("data", pcm16({1, -2, 300, -32768})));
}

} // namespace

class tst_WavReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void convertsSampleFormats_data();
    void convertsSampleFormats();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void skipsOtherChunksAndPadding();
    void everyTruncationIsRefusedOrRead();
    void readsOurCueFiles();
};

void tst_WavReader::convertsSampleFormats_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("16-bit mono") << simpleWav() << 1 << QList<int> {1, -2, 300, -32768};
    QTest::newRow("16-bit stereo") << simpleWav(2) << 2 << QList<int> {1, -2, 300, -32768};
    // Unsigned 8-bit samples are centred on 128 and scaled by 256, so 255 becomes 127 * 256 =
    // 32512. The explicit length keeps the leading zero byte, which would otherwise end the
    // string.
    QTest::newRow("8-bit unsigned") << riff(
        chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", QByteArray("\x00\x80\xff", 3)))
                                    << 1 << QList<int> {-32768, 0, 32512};
    // The low byte is dropped: 0x123400 gives 0x1234. The second sample, -1, must stay -1, which a
    // division rounding toward zero would turn into 0.
    QTest::newRow("24-bit") << riff(
        chunk("fmt ", fmtBody(1, 1, 48000, 24)) + chunk("data", QByteArray("\x00\x34\x12\xff\xff\xff", 6)))
                            << 1 << QList<int> {0x1234, -1};
    // The low half 0x9999 is more than half a step, so rounding would give 0x1235; the expected
    // 0x1234 pins truncation.
    QTest::newRow("32-bit") << riff(
        chunk("fmt ", fmtBody(1, 1, 48000, 32)) + chunk("data", QByteArray("\x99\x99\x34\x12\x00\x00\x00\x80", 8)))
                            << 1 << QList<int> {0x1234, -32768};

    QByteArray floats;
    for (float f : {0.5f, -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        char raw[4];
        std::memcpy(raw, &f, 4);
        floats.append(raw, 4);
    }
    // Floats scale by 32767 with rounding: 0.5 gives 16383.5, stored as 16384, and -1.0 gives
    // -32767, not -32768.
    QTest::newRow("32-bit float, clamped, NaN silent")
        << riff(chunk("fmt ", fmtBody(3, 1, 44100, 32)) + chunk("data", floats)) << 1
        << QList<int> {16384, -32767, 32767, 0};

    // The 22 counts the bytes that follow it: 2 + 4 + 16. The format body thus grows from 16 to 40
    // bytes.
    QByteArray extensible = fmtBody(0xFFFE, 1, 44100, 16);
    put16(extensible, 22);
    put16(extensible, 16);
    put32(extensible, 4);
    extensible += QByteArray("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    QTest::newRow("extensible PCM") << riff(chunk("fmt ", extensible) + chunk("data", pcm16({7, -7}))) << 1
                                    << QList<int> {7, -7};
    // Three samples are one and a half stereo frames, so the third is dropped rather than the file
    // refused.
    QTest::newRow("partial last frame ignored")
        << riff(chunk("fmt ", fmtBody(1, 2, 44100, 16)) + chunk("data", pcm16({1, 2, 3}))) << 2 << QList<int> {1, 2};
}

void tst_WavReader::convertsSampleFormats()
{
    QFETCH(QByteArray, file);
    QFETCH(int, channels);
    QFETCH(QList<int>, expected);
    const auto clip = readWav(file);
    QVERIFY2(clip.has_value(), qPrintable(message(clip.error())));
    QCOMPARE(clip->channels, channels);
    QList<int> samples;
    for (qint16 s : clip->samples)
        samples.append(s);
    QCOMPARE(samples, expected);
}

void tst_WavReader::refusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<WavError>("error");

    const QByteArray fmt = chunk("fmt ", fmtBody(1, 1, 44100, 16));
    const QByteArray data = chunk("data", pcm16({1, 2}));
    QTest::newRow("empty") << QByteArray() << WavError::notWav;
    // The literal is split because in one piece the A of "AVI " would be read as another hex digit
    // of the \x00 escape.
    QTest::newRow("not WAVE") << QByteArray("RIFF\x10\x00\x00\x00"
                                            "AVI ",
        12) << WavError::notWav;
    QTest::newRow("chunk past the end") << riff(fmt + chunk("data", pcm16({1, 2}), 4000)) << WavError::malformed;
    // Adding an offset to this size in 32 bits would wrap to a small number and pass a bounds
    // check.
    QTest::newRow("chunk size near 4 GiB") << riff(fmt + chunk("data", pcm16({1}), 0xFFFFFFF0)) << WavError::malformed;
    QTest::newRow("short format") << riff(chunk("fmt ", fmtBody(1, 1, 44100, 16).left(12)) + data)
                                  << WavError::malformed;
    QTest::newRow("no format") << riff(data) << WavError::malformed;
    QTest::newRow("data before format") << riff(data + fmt) << WavError::malformed;
    // The alignment is explicit because 1 * 4 / 8 would give 0; the row is meant to fail on its
    // format tag.
    QTest::newRow("compressed") << riff(chunk("fmt ", fmtBody(2, 1, 44100, 4, 1)) + data)
                                << WavError::unsupportedFormat;
    QTest::newRow("12-bit") << riff(chunk("fmt ", fmtBody(1, 1, 44100, 12, 2)) + data) << WavError::unsupportedFormat;
    QTest::newRow("64-bit float") << riff(chunk("fmt ", fmtBody(3, 1, 44100, 64)) + data)
                                  << WavError::unsupportedFormat;
    // Zero channels would derive an alignment of 0, so a plausible 2 is given to leave the channel
    // count as the odd value.
    QTest::newRow("no channels") << riff(chunk("fmt ", fmtBody(1, 0, 44100, 16, 2)) + data)
                                 << WavError::unsupportedLayout;
    QTest::newRow("three channels") << riff(chunk("fmt ", fmtBody(1, 3, 44100, 16)) + data)
                                    << WavError::unsupportedLayout;
    QTest::newRow("rate 0") << riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + data) << WavError::unsupportedLayout;
    QTest::newRow("rate too high") << riff(chunk("fmt ", fmtBody(1, 1, 400000, 16)) + data)
                                   << WavError::unsupportedLayout;
    QTest::newRow("block align lies") << riff(chunk("fmt ", fmtBody(1, 1, 44100, 16, 8)) + data) << WavError::malformed;
    QTest::newRow("no data") << riff(fmt) << WavError::noData;
    QTest::newRow("less than a frame") << riff(fmt + chunk("data", QByteArray(1, '\x01'))) << WavError::noData;
    // One second of this format is 8000 bytes, so the data runs exactly one second past the limit.
    QTest::newRow("too long") << riff(
        chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", QByteArray(8000 * (maxWavSeconds + 1), '\x80')))
                              << WavError::tooLong;
}

void tst_WavReader::refusesBadFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(WavError, error);
    const auto clip = readWav(file);
    QVERIFY(!clip.has_value());
    QCOMPARE(clip.error(), error);
    QVERIFY(!message(error).isEmpty());
}

void tst_WavReader::skipsOtherChunksAndPadding()
{
    // An odd-sized chunk is followed by a pad byte; the RIFF size may overstate the file.
    const QByteArray file = riff(chunk("LIST", "abc") + chunk("fmt ", fmtBody(1, 1, 22050, 16)) + chunk("junk", "x")
            + chunk("data", pcm16({5, 6, 7})),
        1 << 30);
    const auto clip = readWav(file);
    QVERIFY(clip.has_value());
    QCOMPARE(clip->sampleRate, 22050);
    // Three mono samples are found only if both pads are skipped; otherwise the next chunk header
    // would be read one byte early.
    QCOMPARE(clip->frames(), qsizetype(3));
    QCOMPARE(clip->samples.back(), qint16(7));
}

void tst_WavReader::everyTruncationIsRefusedOrRead()
{
    // Under the address sanitizer, any read past the given bytes fails here. The copy is
    // exactly as long as the view, so there is no slack after it.
    const QByteArray file = riff(
        chunk("LIST", "abcd") + chunk("fmt ", fmtBody(1, 2, 44100, 16)) + chunk("data", pcm16({1, 2, 3, 4, 5, 6})));
    for (qsizetype length = 0; length <= file.size(); ++length) {
        const std::unique_ptr<char[]> copy(new char[size_t(std::max<qsizetype>(length, 1))]);
        std::memcpy(copy.get(), file.constData(), size_t(length));
        const auto clip = readWav(QByteArrayView(copy.get(), length));
        // Either outcome is accepted for a shortened file, but never more than the three stereo
        // frames the full one holds.
        if (clip)
            QVERIFY(clip->frames() <= 3);
    }
}

void tst_WavReader::readsOurCueFiles()
{
    for (const QString &suffix : {u""_s, u"-rain"_s, u"-midnight"_s}) {
        for (const InteractionSound cue : allInteractionSounds) {
            QFile file(QStringLiteral(PLENK_RESOURCES_DIR "/Sounds/") + cueFileBaseName(cue) + suffix + u".wav");
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            const auto clip = readWav(file.readAll());
            QVERIFY2(clip.has_value(), qPrintable(file.fileName()));
            // Frames are compared with the file's own rate, so the bounds are durations: at 44100
            // Hz the clip needs more than 2205 frames.
            QVERIFY(clip->frames() > clip->sampleRate / 20); // at least 50 ms
            QVERIFY(clip->frames() < clip->sampleRate * 3);
        }
    }
}

// The moc include below is needed because the Q_OBJECT class is declared in a source file, not a
// header.
QTEST_GUILESS_MAIN(tst_WavReader)
#include "tst_wavreader.moc"
