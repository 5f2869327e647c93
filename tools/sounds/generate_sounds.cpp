// Makes Plenk's sound files from noise, filters and envelopes: fifteen interaction cues (mono
// 16-bit WAV, three Space families) and eight ambient loops. A loop is written as raw mono
// 16-bit PCM; the `generate` script beside this file encodes it losslessly (ALAC in .m4a), so
// the decoded loop is sample-exact and its end joins its start without a seam.
//
// Seamless loops: every loop is built as a periodic signal. Noise and event tracks are
// buffers of exactly one period written circularly, envelopes repeat a whole number of times
// per period, and every filter runs over two periods of which only the second is kept, by
// which time its memory of the (non-periodic) start has died away.
//
// Deterministic: a fixed-seed generator, so running it again gives the same bytes.
//
// Usage: generate_sounds <output folder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double pi = std::numbers::pi;
using Buffer = std::vector<float>;

// xorshift64*: small, fast and the same on every machine.
class Random {
public:
    // The odd multiplier spreads small seeds such as 1, 2 and 3 across the whole word, and the
    // added 1 gives seed 0 the state 1. A zero state must be avoided, since the shifts and xors in
    // next() would leave it at zero for good.
    explicit Random(uint64_t seed)
        : m_state(seed * 0x9E3779B97F4A7C15ull + 1)
    {
    }
    uint64_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result
    // stays below 1, so int(uniform() * 3) gives 0, 1 or 2 and never 3.
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    double bipolar() { return between(-1.0, 1.0); }
    // Approximates a normal distribution by adding four uniform values. Each has variance 1/3, so
    // the sum has a deviation of about 1.155, and the factor 0.866 brings it back to 1. Unlike a
    // true Gaussian it is bounded, at about 3.46 either way.
    double gaussian()
    {
        double sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += bipolar();
        return sum * 0.866;
    }

private:
    uint64_t m_state;
};

// RBJ biquad; `process` runs one sample.
struct Biquad {
    // The defaults pass the input through unchanged. The coefficients are stored already divided
    // by a0, so process() needs no division.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // The filter's memory. It carries over from sample to sample, so one Biquad must serve one
    // signal only, and a fresh one starts from silence.
    double z1 = 0, z2 = 0;

    // Builds a filter with cleared memory. Any kind other than the two names tested becomes a
    // band-pass, so a misspelt name is not reported. Keep freq below half of rate, and q above
    // zero because it divides.
    static Biquad make(const char *kind, double rate, double freq, double q)
    {
        const double w = 2 * pi * freq / rate;
        const double cw = std::cos(w), sw = std::sin(w);
        const double alpha = sw / (2 * q);
        double nb0, nb1, nb2;
        const std::string k = kind;
        if (k == "lowpass") {
            nb0 = (1 - cw) / 2;
            nb1 = 1 - cw;
            nb2 = (1 - cw) / 2;
        } else if (k == "highpass") {
            nb0 = (1 + cw) / 2;
            nb1 = -(1 + cw);
            nb2 = (1 + cw) / 2;
        } else { // bandpass, 0 dB peak
            nb0 = alpha;
            nb1 = 0;
            nb2 = -alpha;
        }
        const double a0 = 1 + alpha;
        Biquad f;
        f.b0 = nb0 / a0;
        f.b1 = nb1 / a0;
        f.b2 = nb2 / a0;
        f.a1 = -2 * cw / a0;
        f.a2 = (1 - alpha) / a0;
        return f;
    }
    double process(double x)
    {
        // Transposed direct form II. z1 must be updated before z2, because it needs the z2 left by
        // the previous sample.
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Runs a causal, time-invariant filter over two periods of `x` and keeps the second, so the
// result is periodic with the period of `x`.
void filterPeriodic(Buffer &x, const std::function<double(double)> &filter)
{
    // The filter must hold its state outside the call, usually through a lambda's reference
    // captures, so that the second pass carries on where the first ended. Its memory has to fade
    // well within one period, or the start would still be heard at the seam.
    const size_t n = x.size();
    // This pass only warms up the filter and drops its output. Writing to x here would feed the
    // second pass an already filtered signal.
    for (size_t i = 0; i < n; ++i)
        filter(x[i]);
    for (size_t i = 0; i < n; ++i)
        x[i] = float(filter(x[i]));
}

void biquadPeriodic(Buffer &x, const char *kind, double rate, double freq, double q = 0.7071)
{
    // One filter object serves both passes, captured by reference so its memory survives between
    // them. The default q of 0.7071 gives a flat pass band with no bump at the corner.
    Biquad f = Biquad::make(kind, rate, freq, q);
    filterPeriodic(x, [&f](double v) { return f.process(v); });
}

Buffer whiteNoise(size_t n, Random &rng)
{
    Buffer b(n);
    for (auto &v : b)
        v = float(rng.gaussian());
    return b;
}

// Red (brown) noise: leaky integration of white noise, periodic.
Buffer brownNoise(size_t n, double rate, Random &rng)
{
    Buffer b = whiteNoise(n, rng);
    double state = 0;
    // Puts the corner of the integrator at 20 Hz. At a rate of 32000 the leak is about 0.9961, a
    // memory of roughly 255 samples or 8 ms, which is gone long before the second pass. Without a
    // leak the sum would wander off and never become periodic.
    const double leak = std::exp(-2 * pi * 20.0 / rate);
    filterPeriodic(b, [&](double v) { return state = leak * state + v * 0.05; });
    return b;
}

// Scales so that the largest absolute sample equals peak, making quiet buffers louder as well as
// loud ones softer. A silent buffer is left alone, which avoids dividing by zero.
void normalisePeak(Buffer &x, double peak)
{
    double m = 0;
    for (float v : x)
        m = std::max(m, double(std::fabs(v)));
    if (m > 0)
        for (auto &v : x)
            v = float(v * peak / m);
}

// Average level of the buffer, used by main to match the loops in loudness. The buffer must not be
// empty, since its size is the divisor.
double rms(const Buffer &x)
{
    double s = 0;
    for (float v : x)
        s += double(v) * v;
    return std::sqrt(s / double(x.size()));
}

// A smooth random curve in 0...1 that repeats every period: white noise low-passed twice.
Buffer smoothRandom(size_t n, double rate, double cutoff, Random &rng)
{
    Buffer b = whiteNoise(n, rng);
    biquadPeriodic(b, "lowpass", rate, cutoff);
    biquadPeriodic(b, "lowpass", rate, cutoff);
    // The filtered noise is tiny and centred on zero, so it is stretched until its lowest sample
    // is 0 and its highest is 1. Each curve therefore touches both ends once per period, whatever
    // the cutoff.
    double lo = 1e9, hi = -1e9;
    for (float v : b) {
        lo = std::min(lo, double(v));
        hi = std::max(hi, double(v));
    }
    for (auto &v : b)
        v = float((v - lo) / (hi - lo));
    return b;
}

// Adds `event` into `x` starting at `at`, wrapping around the end of the period.
void addCircular(Buffer &x, size_t at, const Buffer &event, double gain = 1.0)
{
    // The index is wrapped for each sample, so a start beyond the end is fine, and so is an event
    // longer than the period, which then overlaps itself. With 100 samples and a start of 98, the
    // third event sample lands at 0. x must not be empty.
    for (size_t i = 0; i < event.size(); ++i)
        x[(at + i) % x.size()] += float(event[i] * gain);
}

void mixInto(Buffer &x, const Buffer &y, double gain)
{
    // Stops at the shorter buffer: x never grows, and a longer y is cut off instead of wrapping.
    // When layering partials, start from the longest one.
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        x[i] += float(y[i] * gain);
}

void multiply(Buffer &x, const Buffer &envelope, double depth, double floor)
{
    // With an envelope in 0...1 the gain runs from floor to floor + depth; rainBed's 0.25 and 0.75
    // give 0.75 to 1. The envelope must be at least as long as x.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] *= float(floor + depth * envelope[i]);
}

// A short noise burst through a band-pass filter with an exponential decay.
Buffer noiseTick(double rate, double freq, double q, double decaySeconds, Random &rng)
{
    // Seven decay times bring the envelope down to about 0.0009 (-61 dB), so the cut at the end is
    // barely audible. The extra sample keeps the buffer from being empty.
    const size_t n = size_t(decaySeconds * 7 * rate) + 1;
    Buffer b(n);
    Biquad f = Biquad::make("bandpass", rate, freq, q);
    for (size_t i = 0; i < n; ++i) {
        const double env = std::exp(-double(i) / (decaySeconds * rate));
        // The decay shapes the noise before the filter, not after it, so the filter's own ringing
        // adds to the tail. A higher q rings longer.
        b[i] = float(f.process(rng.gaussian() * env));
    }
    return b;
}

// A damped sine with an optional pitch glide (ratio at the start, easing to 1).
Buffer tone(double rate, double freq, double decaySeconds, double glideFrom = 1.0, double glideSeconds = 0.0,
    double attackSeconds = 0.002)
{
    const size_t n = size_t(decaySeconds * 7 * rate) + 1;
    Buffer b(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        double ratio = 1.0;
        // The ratio moves in a straight line from glideFrom to 1. A start of 1.5 makes the pitch
        // fall, as in the drips of rainBed, and 0.75 makes it rise, as in droplet.
        if (glideSeconds > 0 && t < glideSeconds)
            ratio = glideFrom + (1.0 - glideFrom) * (t / glideSeconds);
        // The phase is accumulated rather than computed from t, so the wave stays continuous while
        // the frequency changes.
        phase += 2 * pi * freq * ratio / rate;
        const double attack = attackSeconds > 0 ? std::min(1.0, t / attackSeconds) : 1.0;
        b[i] = float(std::sin(phase) * attack * std::exp(-t / decaySeconds));
    }
    return b;
}

// Light Schroeder reverberation (four combs, two all-passes), run periodically.
void roomPeriodic(Buffer &x, double rate, double wet, double size)
{
    // The four combs run side by side, each on its own copy of the dry signal, and are averaged
    // with a gain of 0.25. The two all-passes then run one after the other on that sum, smearing
    // the echoes without changing the balance of frequencies.
    Buffer dry = x;
    Buffer out(x.size(), 0.0f);
    const double combMs[4] = {29.7, 37.1, 41.1, 43.7};
    for (double ms : combMs) {
        // Delay in whole samples: 29.7 ms at size 1.4 and rate 32000 gives 1330. It must be at
        // least 1, because the line is indexed modulo d. The differing lengths keep the echoes
        // from piling up on the same instants.
        const size_t d = size_t(ms * size * rate / 1000.0);
        std::vector<double> line(d, 0.0);
        size_t pos = 0;
        double lp = 0;
        Buffer y = dry;
        filterPeriodic(y, [&](double v) {
            // Reading the slot before overwriting it gives a delay of exactly d samples. The
            // damping filter has a gain of at most 1, so each trip round the loop keeps at most
            // 0.78 of the level and the echo must die. The longest comb here, about 61 ms, falls
            // by 60 dB in roughly 1.7 s, well within a period.
            const double delayed = line[pos];
            lp = 0.6 * delayed + 0.4 * lp; // damping: darker tails
            line[pos] = v + 0.78 * lp;
            pos = (pos + 1) % d;
            return delayed;
        });
        mixInto(out, y, 0.25);
    }
    for (double ms : {5.0, 1.7}) {
        const size_t d = size_t(ms * rate / 1000.0);
        std::vector<double> line(d, 0.0);
        size_t pos = 0;
        filterPeriodic(out, [&](double v) {
            const double delayed = line[pos];
            const double y = -0.7 * v + delayed;
            line[pos] = v + 0.7 * y;
            pos = (pos + 1) % d;
            return y;
        });
    }
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = float(dry[i] * (1 - wet) + out[i] * wet);
}

// ---------------------------------------------------------------------------------------
// Ambient loops

struct Loop {
    const char *name;
    double rate;
    // Length of one period. With the rate it fixes the sample count n passed to make, which must
    // return a buffer that joins its own start.
    double seconds;
    std::function<Buffer(size_t n, double rate, Random &rng)> make;
};

Buffer makeCafe(size_t n, double rate, Random &rng)
{
    // Murmur: several distant talkers, each a formant band of noise shaped into syllables and
    // phrases, blurred by the room.
    Buffer murmur(n, 0.0f);
    for (int talker = 0; talker < 7; ++talker) {
        Buffer voice = whiteNoise(n, rng);
        biquadPeriodic(voice, "bandpass", rate, rng.between(380, 900), 1.3);
        // Two curves at different speeds gate each voice: one moving a few times a second for
        // syllables, one at 0.25 Hz for phrases. The power of 2.2 deepens the gaps between
        // syllables, turning 0.5 into about 0.22.
        Buffer syllables = smoothRandom(n, rate, rng.between(3.0, 5.0), rng);
        for (auto &v : syllables)
            v = float(std::pow(v, 2.2));
        // Anything under 0.35 becomes silence and anything above about 0.80 is full level; 0.6
        // gives 0.55. The talkers thus fall silent at different times.
        Buffer phrases = smoothRandom(n, rate, 0.25, rng);
        for (auto &v : phrases)
            v = float(std::clamp((v - 0.35) * 2.2, 0.0, 1.0));
        for (size_t i = 0; i < n; ++i)
            voice[i] *= syllables[i] * phrases[i];
        mixInto(murmur, voice, rng.between(0.6, 1.0));
    }
    biquadPeriodic(murmur, "lowpass", rate, 2200);
    roomPeriodic(murmur, rate, 0.45, 1.4);

    Buffer room = brownNoise(n, rate, rng);
    biquadPeriodic(room, "lowpass", rate, 180);

    // A few soft clinks of cups and spoons.
    Buffer clinks(n, 0.0f);
    for (int i = 0; i < 4; ++i) {
        const double f = rng.between(2100, 3200);
        Buffer c = tone(rate, f, 0.09);
        // The multiples 2.71 and 4.1 are not whole numbers, which makes the ring sound struck
        // rather than sung. The highest possible partial, 3200 * 4.1 = 13120 Hz, stays under half
        // of the 32000 rate.
        mixInto(c, tone(rate, f * 2.71, 0.05), 0.5);
        mixInto(c, tone(rate, f * 4.1, 0.03), 0.3);
        addCircular(clinks, size_t(rng.uniform() * double(n)), c, rng.between(0.15, 0.3));
    }
    roomPeriodic(clinks, rate, 0.35, 1.0);

    // Only the murmur and the room are brought to a known peak. The clinks keep the level set by
    // their random gains, so changing those gains changes the mix directly.
    normalisePeak(murmur, 1.0);
    normalisePeak(room, 1.0);
    Buffer out(n, 0.0f);
    mixInto(out, murmur, 0.8);
    mixInto(out, room, 0.18);
    mixInto(out, clinks, 0.5);
    return out;
}

// Shared by makeRain and makeThunder. A bright below 1 lowers the low-pass corners and the pitch
// of the drops together, which makes the same rain sound duller and further away.
Buffer rainBed(size_t n, double rate, Random &rng, double bright)
{
    Buffer bed = whiteNoise(n, rng);
    biquadPeriodic(bed, "highpass", rate, 350);
    biquadPeriodic(bed, "lowpass", rate, 4500 * bright);
    biquadPeriodic(bed, "lowpass", rate, 9000 * bright);
    Buffer swell = smoothRandom(n, rate, 0.3, rng);
    multiply(bed, swell, 0.25, 0.75);

    Buffer drops(n, 0.0f);
    // About 55 drops a second, so 880 in a 16 s loop. Cubing the random value keeps most of them
    // quiet: the middle value 0.5 gives 0.125 and a gain of about 0.51, while the rare loudest
    // come near 2.7.
    const int count = int(55 * double(n) / rate);
    for (int i = 0; i < count; ++i) {
        const double a = std::pow(rng.uniform(), 3.0);
        Buffer d = noiseTick(rate, rng.between(1500, 5000) * bright, 2.5, rng.between(0.002, 0.006), rng);
        addCircular(drops, size_t(rng.uniform() * double(n)), d, 0.2 + 2.5 * a);
    }
    // Heavier drips on the sill: short glides.
    for (int i = 0; i < int(double(n) / rate * 1.2); ++i)
        addCircular(drops, size_t(rng.uniform() * double(n)),
            tone(rate, rng.between(900, 1600) * bright, 0.018, 1.5, 0.01), rng.between(0.05, 0.12));
    biquadPeriodic(drops, "lowpass", rate, 7000 * bright);

    normalisePeak(bed, 1.0);
    normalisePeak(drops, 1.0);
    Buffer out(n, 0.0f);
    mixInto(out, bed, 0.55);
    mixInto(out, drops, 0.45);
    return out;
}

Buffer makeRain(size_t n, double rate, Random &rng)
{
    return rainBed(n, rate, rng, 1.0);
}

Buffer makeWaves(size_t n, double rate, Random &rng)
{
    // Two swells per period at uneven places, each a slow rise and a longer wash.
    Buffer envelope(n, 0.0f);
    const double seconds = double(n) / rate;
    const double crests[2] = {0.2 * seconds, 0.68 * seconds};
    const double rises[2] = {2.6, 2.1};
    const double falls[2] = {4.2, 3.6};
    for (int w = 0; w < 2; ++w) {
        for (size_t i = 0; i < n; ++i) {
            // In a 16 s loop the first crest is at 3.2 s. At 15 s the plain difference is 11.8 s,
            // which the remainder turns into -4.2 s, so that moment already belongs to the rise of
            // the next pass.
            double t = double(i) / rate - crests[w];
            // distance on the circle, so each swell wraps smoothly
            t = std::remainder(t, seconds);
            // Each side is half a bell curve whose deviation is half the listed time: 1.3 s up and
            // 2.1 s down for the first swell. Both halves equal 1 at t = 0, so they meet without a
            // step.
            const double e = t < 0 ? std::exp(-(t * t) / (2 * rises[w] * rises[w] / 4))
                                   : std::exp(-(t * t) / (2 * falls[w] * falls[w] / 4));
            envelope[i] += float(e);
        }
    }
    // The two swells overlap and can add up to more than 1. The corner frequency and the gains
    // below rely on a maximum of 1.
    normalisePeak(envelope, 1.0);

    Buffer deep = brownNoise(n, rate, rng);
    biquadPeriodic(deep, "lowpass", rate, 400);
    Buffer wash = whiteNoise(n, rng);
    // The wash brightens with the swell: a one-pole low-pass whose corner follows the envelope.
    {
        double state = 0;
        // Tracks the position in the envelope and wraps to 0 after the first pass, so both passes
        // see the same corner at the same sample. That keeps the result periodic although the
        // filter changes over time.
        size_t i = 0;
        filterPeriodic(wash, [&](double v) {
            const double corner = 300 + 2200 * envelope[i];
            i = (i + 1) % n;
            const double k = 1 - std::exp(-2 * pi * corner / rate);
            return state += k * (v - state);
        });
    }
    biquadPeriodic(wash, "lowpass", rate, 3000);
    normalisePeak(deep, 1.0);
    normalisePeak(wash, 1.0);
    Buffer out(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const double e = envelope[i];
        // Squaring e holds the wash back until the swell is high. At e = 0.5 its gain is 0.325
        // against 0.575 for the deep layer; at the crest it is 1.0 against 0.8.
        out[i] = float(deep[i] * (0.35 + 0.45 * e) + wash[i] * (0.1 + 0.9 * e * e));
    }
    return out;
}

Buffer makeDesk(size_t n, double rate, Random &rng)
{
    Buffer fan = whiteNoise(n, rng);
    biquadPeriodic(fan, "bandpass", rate, 170, 0.6);
    biquadPeriodic(fan, "lowpass", rate, 900);
    Buffer air = whiteNoise(n, rng);
    biquadPeriodic(air, "bandpass", rate, 1400, 0.5);
    normalisePeak(fan, 1.0);
    normalisePeak(air, 1.0);
    Buffer out(n, 0.0f);
    mixInto(out, fan, 0.8);
    mixInto(out, air, 0.08);
    // A soft tonal hum (a whole number of cycles per period), breathing very slowly.
    const double hums[3][2] = {{100.0, 0.05}, {200.0, 0.025}, {120.0, 0.03}};
    Buffer breath = smoothRandom(n, rate, 0.2, rng);
    // The hum is computed straight from t, with no second pass to hide a seam. Frequency times
    // loop length must therefore be a whole number: 100 Hz over 16 s is 1600 cycles. Check this
    // before changing either.
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        double h = 0;
        for (const auto &hum : hums)
            h += hum[1] * std::sin(2 * pi * hum[0] * t);
        out[i] += float(h * (0.8 + 0.2 * breath[i]));
    }
    return out;
}

Buffer makeFire(size_t n, double rate, Random &rng)
{
    Buffer body = brownNoise(n, rate, rng);
    biquadPeriodic(body, "lowpass", rate, 280);
    // One flicker curve drives both layers, so roar and hiss rise together. The body swings
    // between 0.5 and 1, the hiss more widely between 0.2 and 1.
    Buffer flicker = smoothRandom(n, rate, 3.0, rng);
    multiply(body, flicker, 0.5, 0.5);
    Buffer hiss = whiteNoise(n, rng);
    biquadPeriodic(hiss, "highpass", rate, 1800);
    biquadPeriodic(hiss, "lowpass", rate, 6000);
    multiply(hiss, flicker, 0.8, 0.2);

    Buffer crackles(n, 0.0f);
    const int count = int(7 * double(n) / rate);
    for (int i = 0; i < count; ++i) {
        size_t at = size_t(rng.uniform() * double(n));
        // One to three bursts make up a crackle, 8 to 40 ms apart and sharing the loudness a. The
        // position may run past n here, which addCircular wraps.
        const int bursts = 1 + int(rng.uniform() * 3);
        const double a = 0.2 + std::pow(rng.uniform(), 2.0);
        for (int b = 0; b < bursts; ++b) {
            addCircular(crackles, at, noiseTick(rate, rng.between(1200, 3800), 1.8, rng.between(0.002, 0.008), rng),
                a * rng.between(0.5, 1.0));
            at += size_t(rng.between(0.008, 0.04) * rate);
        }
    }
    // Sparse, lower pops, 0.6 a second, so 9 in a 16 s loop. Their fixed gain of 1.6 lets them
    // stand out from the crackles.
    for (int i = 0; i < int(double(n) / rate * 0.6); ++i)
        addCircular(crackles, size_t(rng.uniform() * double(n)), noiseTick(rate, 650, 1.2, 0.012, rng), 1.6);

    normalisePeak(body, 1.0);
    normalisePeak(hiss, 1.0);
    normalisePeak(crackles, 1.0);
    Buffer out(n, 0.0f);
    mixInto(out, body, 0.6);
    mixInto(out, hiss, 0.07);
    mixInto(out, crackles, 0.55);
    return out;
}

Buffer keystroke(double rate, Random &rng, bool space)
{
    // The space bar has a fixed low pitch and a longer thock, while other keys vary a little so
    // that no two sound alike.
    const double pitch = space ? 0.7 : rng.between(0.9, 1.15);
    Buffer k = noiseTick(rate, 2600 * pitch, 1.4, 0.004, rng);
    normalisePeak(k, 0.6);
    Buffer thock = tone(rate, 210 * pitch, space ? 0.03 : 0.02, 1.2, 0.004, 0.0005);
    // The extra 0.12 s leaves room for the release click, which starts at most 0.1 s in. Without
    // enough room addCircular would wrap it back onto the key press.
    Buffer out(std::max(k.size(), thock.size()) + size_t(0.12 * rate), 0.0f);
    addCircular(out, 0, k, 1.0);
    addCircular(out, 0, thock, 0.7);
    Buffer release = noiseTick(rate, 3200 * pitch, 1.6, 0.003, rng);
    normalisePeak(release, 0.25);
    addCircular(out, size_t(rng.between(0.06, 0.1) * rate), release, 1.0);
    return out;
}

Buffer makeKeyboard(size_t n, double rate, Random &rng)
{
    Buffer typing(n, 0.0f);
    double t = 0.3;
    const double seconds = double(n) / rate;
    while (t < seconds - 0.5) {
        // A sentence: a few words of a few keys, then a pause to think.
        const int words = 2 + int(rng.uniform() * 5);
        // The time limit is tested before each word, not each key, so the last word may run past
        // the end. Its remaining keys then wrap onto the start of the loop.
        for (int w = 0; w < words && t < seconds - 0.5; ++w) {
            const int keys = 2 + int(rng.uniform() * 6);
            for (int k = 0; k < keys; ++k) {
                addCircular(typing, size_t(t * rate), keystroke(rate, rng, false), rng.between(0.6, 1.0));
                t += rng.between(0.08, 0.16);
            }
            addCircular(typing, size_t(t * rate), keystroke(rate, rng, true), 0.9);
            t += rng.between(0.12, 0.2);
        }
        t += rng.between(0.8, 2.2);
    }
    biquadPeriodic(typing, "lowpass", rate, 6000);
    roomPeriodic(typing, rate, 0.2, 0.8);
    Buffer room = brownNoise(n, rate, rng);
    biquadPeriodic(room, "lowpass", rate, 200);
    normalisePeak(typing, 1.0);
    normalisePeak(room, 1.0);
    Buffer out(n, 0.0f);
    mixInto(out, typing, 0.9);
    mixInto(out, room, 0.06);
    return out;
}

Buffer makeThunder(size_t n, double rate, Random &rng)
{
    Buffer out = rainBed(n, rate, rng, 0.6);
    for (auto &v : out)
        v *= 0.35f;
    const double seconds = double(n) / rate;
    const double starts[2] = {0.12 * seconds, 0.6 * seconds};
    const double lengths[2] = {5.5, 4.0};
    const double levels[2] = {1.0, 0.7};
    for (int r = 0; r < 2; ++r) {
        Buffer rumble = brownNoise(n, rate, rng);
        biquadPeriodic(rumble, "lowpass", rate, 110);
        biquadPeriodic(rumble, "lowpass", rate, 160);
        normalisePeak(rumble, 1.0);
        Buffer rolls = smoothRandom(n, rate, 1.2, rng);
        for (size_t i = 0; i < n; ++i) {
            // Time since the strike, wrapped to half a period either side. Negative values stay
            // silent, so a rumble has at most 10 s of the 20 s loop. By then the longer one has
            // fallen to about 0.004 of its level, and the cut goes unnoticed.
            double t = std::remainder(double(i) / rate - starts[r], seconds);
            double e = 0;
            if (t > 0)
                e = (1 - std::exp(-t / 0.5)) * std::exp(-t / (lengths[r] / 3));
            out[i] += float(rumble[i] * e * levels[r] * (0.5 + 0.5 * rolls[i]));
        }
    }
    return out;
}

Buffer makeVinyl(size_t n, double rate, Random &rng)
{
    Buffer hiss = whiteNoise(n, rng);
    biquadPeriodic(hiss, "highpass", rate, 900);
    biquadPeriodic(hiss, "lowpass", rate, 7000);
    normalisePeak(hiss, 1.0);

    Buffer crackle(n, 0.0f);
    const int count = int(18 * double(n) / rate);
    for (int i = 0; i < count; ++i) {
        // The fourth power makes loud pops rare: 0.5 becomes 0.0625, a gain of about 0.26, against
        // a limit near 1.95.
        const double a = std::pow(rng.uniform(), 4.0);
        addCircular(crackle, size_t(rng.uniform() * double(n)),
            noiseTick(rate, rng.between(1500, 6000), 1.5, rng.between(0.0004, 0.0015), rng), 0.15 + 1.8 * a);
    }
    // One mark on the record that comes round every turn (33 1/3 turns a minute).
    const double turn = 1.8;
    // Made once and reused, so the click is identical on every turn. The loop must last a whole
    // number of turns: 18 s holds ten of 1.8 s, from 0.4 s to 16.6 s, and the next falls at 0.4 s
    // of the repeat.
    const Buffer mark = noiseTick(rate, 1100, 1.0, 0.003, rng);
    for (double t = 0.4; t < double(n) / rate; t += turn)
        addCircular(crackle, size_t(t * rate), mark, 0.7);
    normalisePeak(crackle, 1.0);

    Buffer rumble = brownNoise(n, rate, rng);
    biquadPeriodic(rumble, "lowpass", rate, 60);
    normalisePeak(rumble, 1.0);

    Buffer out(n, 0.0f);
    mixInto(out, hiss, 0.06);
    mixInto(out, crackle, 0.7);
    mixInto(out, rumble, 0.15);
    return out;
}

// ---------------------------------------------------------------------------------------
// Interaction cues

struct Family {
    // Goes between the cue's name and ".wav" in the file name, so it must differ between families
    // or they would overwrite each other.
    const char *suffix;
    double root; // the family's key note
    // The length argument is a factor on the instrument's decay time, not a duration in seconds.
    std::function<Buffer(double rate, double freq, double length)> note; // its instrument
};

// Café: a little wooden marimba bar.
Buffer marimba(double rate, double freq, double length)
{
    Buffer b = tone(rate, freq, 0.09 * length, 1.0, 0.0, 0.001);
    mixInto(b, tone(rate, freq * 3.93, 0.018 * length, 1.0, 0.0, 0.0005), 0.35);
    // Seeded from the pitch, so a given note gets the same knock each time without passing a
    // generator in.
    Random rng(uint64_t(freq * 1000));
    Buffer knock = noiseTick(rate, 1800, 1.0, 0.0015, rng);
    for (size_t i = 0; i < knock.size() && i < b.size(); ++i)
        b[i] += knock[i] * 0.15f;
    return b;
}

// Rainy Window: a water drop, a short upward glide.
Buffer droplet(double rate, double freq, double length)
{
    Buffer b = tone(rate, freq, 0.07 * length, 0.75, 0.025, 0.001);
    mixInto(b, tone(rate, freq * 2.0, 0.025 * length, 0.75, 0.025, 0.001), 0.15);
    return b;
}

// Midnight Desk: a soft, glassy electric-piano note (two-operator FM, fading brightness).
Buffer glass(double rate, double freq, double length)
{
    const double decay = 0.22 * length;
    const size_t n = size_t(decay * 6 * rate);
    Buffer b(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        // The modulation fades with a 60 ms time constant, much faster than the note itself, so it
        // starts bright and settles into a nearly pure sine.
        const double index = 1.4 * std::exp(-t / 0.06);
        const double mod = std::sin(2 * pi * freq * t) * index;
        const double attack = std::min(1.0, t / 0.004);
        b[i] = float(std::sin(2 * pi * freq * t + mod) * attack * std::exp(-t / decay));
    }
    // A single pass from silence is right here, because a cue is played once and has no seam to
    // hide.
    Biquad lp = Biquad::make("lowpass", rate, 3000, 0.7071);
    for (auto &v : b)
        v = float(lp.process(v));
    return b;
}

// Equal temperament: 12 steps double the frequency, and 7 steps above 523.25 Hz give about 784 Hz.
double semitones(double root, double steps)
{
    return root * std::pow(2.0, steps / 12.0);
}

Buffer sequence(double rate, const Family &family, const std::vector<std::pair<double, double>> &notes, double spacing,
    double length)
{
    Buffer out;
    for (size_t i = 0; i < notes.size(); ++i) {
        Buffer note = family.note(rate, semitones(family.root, notes[i].first), length);
        // Notes start spacing seconds apart and ring over one another; the four of sound-success
        // begin at 0, 0.085, 0.17 and 0.255 s. The buffer only grows, so a short later note cannot
        // cut off an earlier one.
        const size_t at = size_t(double(i) * spacing * rate);
        if (out.size() < at + note.size())
            out.resize(at + note.size(), 0.0f);
        for (size_t k = 0; k < note.size(); ++k)
            out[at + k] += float(note[k] * notes[i].second);
    }
    return out;
}

void trimAndFade(Buffer &x, double rate)
{
    // Cut the tail where it has fallen below -66 dB, then fade the last 10 ms to zero.
    double peak = 0;
    for (float v : x)
        peak = std::max(peak, double(std::fabs(v)));
    size_t end = x.size();
    // Stops at one sample, so a non-empty buffer never becomes empty. In a silent buffer the
    // threshold is 0 and nothing is trimmed.
    while (end > 1 && std::fabs(x[end - 1]) < peak * 0.0005)
        --end;
    x.resize(end);
    // 441 samples at 44100, or the whole buffer if it is shorter. The loop below counts back from
    // the end: the last sample is multiplied by 0, the one before by 1/441.
    const size_t fade = std::min(x.size(), size_t(0.01 * rate));
    for (size_t i = 0; i < fade; ++i)
        x[x.size() - 1 - i] *= float(double(i) / double(fade));
}

// ---------------------------------------------------------------------------------------
// Output

std::vector<int16_t> toPcm16(const Buffer &x)
{
    std::vector<int16_t> out(x.size());
    // Triangular dither keeps quiet fades smooth.
    Random rng(7);
    for (size_t i = 0; i < x.size(); ++i) {
        // The difference of two uniform values lies within one 16-bit step of zero, with small
        // values most likely. Even digital silence can therefore come out as -1, 0 or 1.
        const double d = (rng.uniform() - rng.uniform());
        const double v = std::round(double(x[i]) * 32767.0 + d);
        // The clamp has to come before the cast, since converting an out-of-range double to
        // int16_t is undefined.
        out[i] = int16_t(std::clamp(v, -32768.0, 32767.0));
    }
    return out;
}

// Writes the lowest byte first whatever the machine's own byte order, as WAV requires: 0x0102 in
// two bytes becomes 02 01.
void putLe(std::string &s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

bool writeFile(const std::string &path, const std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered data may only fail to reach the disk at that point.
    return std::fclose(f) == 0 && ok;
}

bool writeWav(const std::string &path, const Buffer &x, uint32_t rate)
{
    const std::vector<int16_t> pcm = toPcm16(x);
    const uint32_t dataBytes = uint32_t(pcm.size() * 2);
    std::string s = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the fmt chunk and
    // 8 for the data header make 36, plus the samples.
    putLe(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    putLe(s, 16, 4);
    putLe(s, 1, 2); // PCM
    putLe(s, 1, 2); // mono
    putLe(s, rate, 4);
    // Bytes per second, then bytes per frame and bits per sample. All three follow from mono
    // 16-bit and must change together with the format.
    putLe(s, rate * 2, 4);
    putLe(s, 2, 2);
    putLe(s, 16, 2);
    s += "data";
    putLe(s, dataBytes, 4);
    for (int16_t v : pcm)
        putLe(s, uint16_t(v), 2);
    return writeFile(path, s);
}

// The samples alone, with no header, so whoever reads the file must be told the rate. main prints
// it for each loop.
bool writeRaw(const std::string &path, const Buffer &x)
{
    const std::vector<int16_t> pcm = toPcm16(x);
    std::string s;
    for (int16_t v : pcm)
        putLe(s, uint16_t(v), 2);
    return writeFile(path, s);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // A failed write is reported and remembered, but the remaining files are still made; the exit
    // code is then 1.
    bool ok = true;

    const double cueRate = 44100;
    const Family families[3] = {
        {"", 523.25, marimba}, // C5
        {"-rain", 587.33, droplet}, // D5
        {"-midnight", 440.0, glass}, // A4
    };
    for (const Family &family : families) {
        struct Cue {
            const char *name;
            std::vector<std::pair<double, double>> notes; // semitones above the root, level
            double spacing;
            double length;
            double level;
        };
        const Cue cues[] = {
            {"sound-button", {{4, 1.0}}, 0.0, 0.8, 0.55},
            {"sound-panel-open", {{0, 0.8}, {7, 1.0}}, 0.065, 0.9, 0.5},
            {"sound-panel-close", {{7, 0.9}, {0, 0.8}}, 0.065, 0.9, 0.45},
            {"sound-toggle", {{12, 1.0}}, 0.0, 0.45, 0.4},
            {"sound-success", {{0, 0.7}, {4, 0.8}, {7, 0.9}, {12, 1.0}}, 0.085, 2.0, 0.6},
        };
        for (const Cue &cue : cues) {
            Buffer b = sequence(cueRate, family, cue.notes, cue.spacing, cue.length);
            // The peak is set after the notes are summed, so overlapping notes cannot push a cue
            // above its level.
            normalisePeak(b, cue.level);
            trimAndFade(b, cueRate);
            const std::string path = folder + "/" + cue.name + family.suffix + ".wav";
            if (!writeWav(path, b, uint32_t(cueRate))) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                ok = false;
            }
        }
    }

    const Loop loops[] = {
        {"ambient-cafe", 32000, 16, makeCafe},
        {"ambient-rain", 32000, 16, makeRain},
        {"ambient-waves", 24000, 16, makeWaves},
        {"ambient-desk", 24000, 16, makeDesk},
        {"ambient-fire", 32000, 16, makeFire},
        {"ambient-keyboard", 32000, 16, makeKeyboard},
        {"ambient-thunder", 24000, 20, makeThunder},
        {"ambient-vinyl", 32000, 18, makeVinyl},
    };
    // Each loop's seed is its place in the table. Append new loops at the end, because inserting
    // or reordering rows changes the sound of those that follow.
    uint64_t seed = 1;
    for (const Loop &loop : loops) {
        Random rng(seed++);
        const size_t n = size_t(loop.rate * loop.seconds);
        Buffer b = loop.make(n, loop.rate, rng);
        // Even loudness across the layers, with headroom.
        const double r = rms(b);
        // Brings the loop to an RMS of 0.16. This has to precede the peak limit below, which may
        // lower it again.
        for (auto &v : b)
            v = float(v * (0.16 / r));
        // Acts only as a ceiling: a peak under 0.9 is passed back as its own target and changes
        // nothing. A peak of 1.2 is scaled by 0.75, which also takes the RMS down to 0.12.
        normalisePeak(b, std::min(0.9, [&] {
            double m = 0;
            for (float v : b)
                m = std::max(m, double(std::fabs(v)));
            return m;
        }()));
        const std::string path = folder + "/" + loop.name + ".raw";
        if (!writeRaw(path, b)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ok = false;
        }
        std::printf("%s %d\n", loop.name, int(loop.rate));
    }
    return ok ? 0 : 1;
}
