/*
 * Forwards probing, decoding and rate conversion to the decoder module, which is loaded on first
 * need, and answers what it can without it. A missing module turns into an ordinary error:
 * unsupportedCodec from the probe and the decode, resampleFailed from the conversion. Error texts,
 * the look at a file's first bytes and a conversion to the rate a clip already has leave the
 * module unloaded.
 */
#include "sound/engine/AudioDecoderModule.h"

#include "platform/LoadableModule.h"

#include <QFile>

namespace plenk {

namespace {

// Null is remembered like a table, so after a failed load later calls return it without another
// search.
const AudioDecoderModuleApi *loadModule()
{
    // Tried once, from whichever thread asks first.
    static const AudioDecoderModuleApi *const api = [] {
        using Entry = decltype(&plenk_audio_decoder_module);
        const auto entry = reinterpret_cast<Entry>(
            platform::loadModuleEntry(platform::moduleFiles(QStringLiteral("libplenk_audio_decoder.so")),
                "plenk_audio_decoder_module", [](QFunctionPointer found) {
                    // The table's function pointers can be called only if both sides agree on its
                    // layout, so a module of another version is turned down here.
                    const AudioDecoderModuleApi *offered = reinterpret_cast<Entry>(found)();
                    return offered && offered->version == AudioDecoderModuleApi::currentVersion;
                }));
        return entry ? entry() : nullptr;
    }();
    return api;
}

} // namespace

QString message(AudioDecodeError error)
{
    switch (error) {
    case AudioDecodeError::cannotOpen:
        return QStringLiteral("The sound file could not be opened.");
    case AudioDecodeError::noAudioStream:
        return QStringLiteral("The sound file holds no sound.");
    case AudioDecodeError::unsupportedCodec:
        return QStringLiteral("The sound file's format is not supported.");
    case AudioDecodeError::decodeFailed:
        return QStringLiteral("The sound file is damaged.");
    case AudioDecodeError::tooLong:
        return QStringLiteral("The sound file is too long.");
    case AudioDecodeError::resampleFailed:
        return QStringLiteral("The sound could not be converted for the audio device.");
    }
    return {};
}

bool looksLikeMpeg4(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An MPEG-4 file opens with a box: four bytes of size, then its type at offset 4. A shorter
    // file fails the size check.
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.mid(4, 4) == "ftyp";
}

std::expected<void, AudioDecodeError> probeAudioFile(const QString &path)
{
    const AudioDecoderModuleApi *api = loadModule();
    if (!api)
        return std::unexpected(AudioDecodeError::unsupportedCodec);
    return api->probe(path);
}

std::expected<AudioClip, AudioDecodeError> decodeAudioFile(const QString &path)
{
    const AudioDecoderModuleApi *api = loadModule();
    if (!api)
        return std::unexpected(AudioDecodeError::unsupportedCodec);
    return api->decode(path);
}

std::expected<AudioClip, AudioDecodeError> resampleClip(const AudioClip &clip, int sampleRate, bool looping)
{
    if (clip.sampleRate == sampleRate && clip.channels >= 1 && clip.channels <= 2)
        return clip; // nothing to convert: no need for the module
    const AudioDecoderModuleApi *api = loadModule();
    if (!api)
        return std::unexpected(AudioDecodeError::resampleFailed);
    return api->resample(clip, sampleRate, looping);
}

} // namespace plenk
