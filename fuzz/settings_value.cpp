// A stored settings row's bytes, as a damaged defaults.sqlite3 could hold them: decoded, kept
// and read back through every typed accessor.
#include "platform/UserDefaults.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using plenk::platform::UserDefaults;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QCborValue> value = UserDefaults::decodeStoredValue(bytes);
    if (!value)
        return 0;
    static const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    const QString key = QStringLiteral("plenk.fuzz");
    defaults->setValue(key, *value);
    (void)defaults->boolValue(key);
    (void)defaults->integerValue(key);
    (void)defaults->numberValue(key);
    (void)defaults->stringValue(key);
    (void)defaults->dataValue(key);
    (void)defaults->arrayValue(key);
    (void)defaults->dictionaryValue(key);
    (void)value->toCbor();
    return 0;
}
