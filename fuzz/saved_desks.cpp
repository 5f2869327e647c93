// The saved-desks load over any stored bytes, and the web-address normaliser. Desks it takes must
// write back to a value that loads as the same desks; an address it accepts must normalise to
// itself.
#include "collections/SavedDesks.h"
#include "platform/UserDefaults.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Serves whatever is in bytes as the stored value and refuses both kinds of write, so a load
// cannot replace the input under test.
class BytesStorage final : public plenk::SavedDesksStorage {
public:
    QByteArray bytes;
    std::optional<QString> recoveryCopyURL() const override { return std::nullopt; }
    std::expected<std::optional<QByteArray>, plenk::SavedDesksStorageError> storedData() const override
    {
        // Engaged even for empty input, which therefore loads as a stored value of zero length,
        // not as nothing stored.
        return std::optional(bytes);
    }
    std::optional<QByteArray> storedValueCopy() const override { return bytes; }
    std::expected<void, plenk::SavedDesksStorageError> store(const QByteArray &) override
    {
        return std::unexpected(plenk::SavedDesksStorageError::writeFailed);
    }
    std::expected<QString, plenk::SavedDesksStorageError> writeRecoveryCopy(const QByteArray &) override
    {
        return std::unexpected(plenk::SavedDesksStorageError::backupFailed);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const auto defaults = plenk::platform::UserDefaults::inMemory();
    // The desks object below takes ownership; this raw pointer stays only to swap the bytes
    // between loads.
    static BytesStorage *storage = new BytesStorage;
    // Shared by all inputs, so each load must replace what the last one left. The clock stands at
    // 0.0 to keep runs repeatable.
    static plenk::SavedDesks desks(
        *defaults, [] { return 0.0; }, std::unique_ptr<plenk::SavedDesksStorage>(storage));

    // A deep copy, because the storage outlives this call and the fuzzer's buffer does not.
    storage->bytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    desks.load();
    if (desks.recovery() && !desks.desks().isEmpty())
        std::abort();
    if (!desks.recovery() && !desks.desks().isEmpty()) {
        // Kept apart because the second load replaces the list it is compared with.
        const QList<plenk::SavedDesk> taken = desks.desks();
        storage->bytes = plenk::SavedDesks::encodeStoredValue(taken);
        desks.load();
        if (desks.recovery() || desks.desks() != taken)
            std::abort();
    }

    // The cap counts bytes, so it may split a character; fromUtf8 then puts a replacement
    // character there.
    if (const auto address = plenk::normalizedWebAddress(
            QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(std::min<size_t>(size, 9000))))) {
        const auto twice = plenk::normalizedWebAddress(*address);
        if (!twice || *twice != *address)
            std::abort();
    }
    return 0;
}
