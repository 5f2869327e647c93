#include "games/common/GameRandom.h"

#include <QRandomGenerator>

#include <limits>

namespace plenk {

RandomWords systemRandomWords()
{
    return [] { return QRandomGenerator::system()->generate64(); };
}

quint64 unbiasedDraw(quint64 bound, const RandomWords &words)
{
    if (bound <= 1)
        return 0;
    // 2^64 words fall into `bound` classes; the top `2^64 mod bound` words would favour the low
    // values, so they are drawn again. `last` is the last accepted word.
    constexpr quint64 top = std::numeric_limits<quint64>::max();
    const quint64 excess = (top % bound + 1) % bound; // 2^64 mod bound
    const quint64 last = top - excess;
    for (;;) {
        const quint64 word = words();
        if (word <= last)
            return word % bound;
    }
}

} // namespace plenk
