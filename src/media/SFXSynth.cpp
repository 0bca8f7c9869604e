/*
 * Synthesises the starter sounds and writes them as WAVE files. Each recipe adds sine, square,
 * swept or noise layers onto a zeroed buffer, and writeWAV() runs the recipe, scales the sum to
 * the common peak and converts it to 16-bit samples. Amplitudes therefore set only the balance
 * between layers, not the final loudness. Starts and counts are in samples (28800 is 0.6 s),
 * envelope times in seconds. Noise is repeatable because its seeds are fixed, so the order of
 * draws is part of each sound.
 */
#include "media/SFXSynth.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "base/JsonFile.h"
#include "base/Log.h"
#include "base/RiffWave.h"

namespace qm::SFXSynth {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kRate = kSampleRate;

// Time, sines, phases, exponentials and envelopes are doubles; each factor becomes a float and
// the factors are multiplied in float, in the order the recipes list them.
float f(double value) { return static_cast<float>(value); }

// A trapezoid: up over `attack`, flat at 1, down over the last `release` seconds, and 0 beyond
// `length`. With 0.005, 0.02 and 0.6 it is 0.5 at 0.0025 s, 1 from 0.005 to 0.58 s, and 0.5 again
// at 0.59 s.
double envelope(double tau, double attack, double release, double length) {
    return std::max(0.0, std::min({1.0, tau / attack, (length - tau) / release}));
}

// With k = 6, half a second brings the level down to exp(-3), about 0.05.
double decay(double k, double tau) { return std::exp(-k * tau); }

class Noise {
  public:
    explicit Noise(std::uint64_t seed) : state_(seed) {}
    float next() {
        // A linear congruential step that relies on unsigned 64-bit wrap-around.
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // The top 24 bits give 0 to 16777215, which a float holds exactly; dividing by 2^23 and
        // subtracting 1 maps them to [-1, 1).
        return static_cast<float>(state_ >> 40) / 8388608.0f - 1.0f;
    }

  private:
    std::uint64_t state_;
};

// Adds `sample(j, tau)` for j in [0, count) onto the buffer from `start`, stopping at its end.
template <class Sample>
void addLayer(std::vector<float>& buffer, int start, int count, Sample&& sample) {
    const int end = std::min<int>(start + count, int(buffer.size()));
    for (int i = start; i < end; ++i) {
        const int j = i - start;
        // Adding lets layers overlap, and `tau` counts from the layer's own start, so each
        // envelope begins at 0 wherever the layer is placed.
        buffer[std::size_t(i)] += sample(j, j / kRate);
    }
}

// `count` and `length` describe the same span in samples and seconds and must agree, as 14400 and
// 0.3 do; otherwise the tone is cut before its release or trails off in silence.
void addSine(std::vector<float>& buffer, int start, int count, double frequency, float amplitude,
             double attack, double release, double length, double decayRate) {
    addLayer(buffer, start, count, [&](int, double tau) {
        return f(std::sin(kTwoPi * frequency * tau)) * amplitude *
               f(envelope(tau, attack, release, length)) * f(decay(decayRate, tau));
    });
}

void addSquare(std::vector<float>& buffer, int start, int count, double frequency, float amplitude,
               double attack, double release, double length, double decayRate) {
    addLayer(buffer, start, count, [&](int, double tau) {
        const float wave = std::sin(kTwoPi * frequency * tau) >= 0 ? amplitude : -amplitude;
        return wave * f(envelope(tau, attack, release, length)) * f(decay(decayRate, tau));
    });
}

// A swept sine: the phase advances by the instantaneous frequency before each sine;
// `product(wave, j, tau)` multiplies the wave by the other factors.
template <class Frequency, class Product>
void addSweep(std::vector<float>& buffer, int start, int count, Frequency&& frequency,
              Product&& product) {
    double phase = 0;
    addLayer(buffer, start, count, [&](int j, double tau) {
        // Summing the phase keeps the wave continuous while the pitch moves. It depends on
        // addLayer() calling in ascending order, once per sample.
        phase += kTwoPi * frequency(j) / kRate;
        return product(f(std::sin(phase)), j, tau);
    });
}

void addNoise(std::vector<float>& buffer, Noise& noise, int start, int count, float amplitude,
              double decayRate) {
    addLayer(buffer, start, count,
             [&](int, double tau) { return noise.next() * amplitude * f(decay(decayRate, tau)); });
}

// Applause and cheer: a random gain over noise under a fade-in of 0.3 s and a fade-out of 0.5 s.
void addCrowd(std::vector<float>& buffer, Noise& noise, int count, float noiseAmplitude) {
    const double length = count / kRate;
    addLayer(buffer, 0, count, [&](int, double tau) {
        // The gain lies in [0, 1). The two draws are separate statements so that their order is
        // fixed; swapping them would change the sound.
        const float g = 0.5f * noise.next() + 0.5f;
        const float n = noiseAmplitude * noise.next();
        return g * (n * f(envelope(tau, 0.3, 0.5, length)));
    });
}

std::vector<float> ding() {
    std::vector<float> b(28800);
    addSine(b, 0, 28800, 880, 0.9f, 0.005, 0.02, 0.6, 6);
    return b;
}

std::vector<float> chime() {
    std::vector<float> b(72000);
    for (double frequency : {523.25, 659.25, 783.99})
        addSine(b, 0, 67200, frequency, 0.5f, 0.005, 0.02, 1.4, 3);
    return b;
}

std::vector<float> beep() {
    std::vector<float> b(8640);
    addSine(b, 0, 7200, 1000, 0.8f, 0.005, 0.02, 0.15, 1);
    return b;
}

std::vector<float> doubleBeep() {
    std::vector<float> b(14400);
    // The first beep ends at sample 4320 and the second starts at 7200, a gap of 0.06 s.
    for (int start : {0, 7200}) addSine(b, start, 4320, 1000, 0.8f, 0.005, 0.02, 0.09, 1);
    return b;
}

std::vector<float> pop() {
    std::vector<float> b(5760);
    addSweep(
        b, 0, 3840, [](int j) { return 600.0 - 420.0 * j / 3840.0; },
        [](float wave, int, double tau) {
            return wave * 0.9f * f(envelope(tau, 0.01, 0.05, 0.08));
        });
    return b;
}

std::vector<float> click() {
    std::vector<float> b(1440);
    Noise noise(11);
    addNoise(b, noise, 0, 720, 0.8f, 200);
    return b;
}

std::vector<float> whoosh() {
    std::vector<float> b(28800);
    Noise noise(22);
    addNoise(b, noise, 0, 24000, 0.6f, 2);
    // A half-sine over the whole buffer makes the noise swell to a maximum at sample 14400 and
    // fade again, on top of its own decay.
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] *= f(std::sin(std::numbers::pi * double(i) / 28800.0));
    return b;
}

std::vector<float> riser() {
    std::vector<float> b(81600);
    addSweep(
        b, 0, 76800, [](int j) { return 150.0 + 1650.0 * (j / 76800.0); },
        [](float wave, int j, double tau) {
            // Loudness climbs along with the pitch: halfway, at j = 38400, the tone is at 975 Hz
            // and half its gain.
            return wave * 0.7f * f(j / 76800.0) * f(envelope(tau, 0.01, 0.05, 1.6));
        });
    return b;
}

std::vector<float> drumRoll() {
    std::vector<float> b(76800);
    Noise noise(33);
    const auto schedule = drumRollSchedule();
    // All hits draw from one generator, so each has different noise. A hit lasts 0.04 s, longer
    // than the closest spacing of 0.02 s, so late hits overlap and add up.
    for (int start : schedule.hitStarts) addNoise(b, noise, start, 1920, 0.5f, 60);
    // `toneLast` is inclusive, hence the + 1: 74399 - 57600 + 1 is 16800 samples, the 0.35 s given
    // as the length.
    addSine(b, schedule.toneFirst, schedule.toneLast - schedule.toneFirst + 1, 180, 0.8f, 0.005,
            0.02, 0.35, 7);
    return b;
}

std::vector<float> buzzer() {
    std::vector<float> b(24000);
    addSquare(b, 0, 24000, 180, 0.45f, 0.005, 0.02, 0.5, 0.5);
    return b;
}

std::vector<float> success() {
    std::vector<float> b(33600);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int k = 0; k < 4; ++k)
        addSine(b, int(k * 0.11 * kRate), 14400, notes[k], 0.6f, 0.005, 0.02, 0.3, 5);
    return b;
}

std::vector<float> error() {
    std::vector<float> b(24000);
    addSquare(b, 0, 8640, 400, 0.5f, 0.005, 0.02, 0.18, 2);
    addSquare(b, 9600, 10560, 300, 0.5f, 0.005, 0.02, 0.22, 2);
    return b;
}

std::vector<float> applause() {
    std::vector<float> b(105600);
    Noise noise(44);
    addCrowd(b, noise, 100800, 0.7f);
    return b;
}

std::vector<float> cheer() {
    std::vector<float> b(124800);
    Noise noise(55);
    addCrowd(b, noise, 120000, 0.6f);
    // The rising tone is laid over the noise from 0.2 s on and grows from silence to a gain of
    // 0.2.
    addSweep(
        b, 9600, 67200, [](int j) { return 200.0 + 300.0 * (j / 67200.0); },
        [](float wave, int j, double tau) {
            return wave * 0.2f * f(j / 67200.0) * f(envelope(tau, 0.01, 0.05, 1.4));
        });
    return b;
}

std::vector<float> drumHit() {
    std::vector<float> b(21600);
    addSine(b, 0, 19200, 110, 0.9f, 0.005, 0.02, 0.4, 8);
    Noise noise(66);
    addNoise(b, noise, 0, 1440, 0.5f, 120);
    return b;
}

// The order here is the starter order used for sorting. Names feed builtinFileName(), so renaming
// an entry makes the store treat it as a new starter with its own file.
constexpr Preset kPresets[] = {
    {"Ding", ding},
    {"Chime", chime},
    {"Beep", beep},
    {"Double Beep", doubleBeep},
    {"Pop", pop},
    {"Click", click},
    {"Whoosh", whoosh},
    {"Riser", riser},
    {"Drum Roll", drumRoll},
    {"Buzzer", buzzer},
    {"Success", success},
    {"Error", error},
    {"Applause", applause},
    {"Cheer", cheer},
    {"Drum Hit", drumHit},
};

std::string wavBytes(const std::vector<float>& samples) {
    constexpr int kHeaderSize = 44;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string bytes(kHeaderSize + dataBytes, '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());
    riff::putId(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 28800 samples give 57600 data bytes, a size
    // field of 57636 and a file of 57644 bytes.
    riff::put32(out + 4, kHeaderSize - 8 + dataBytes);
    riff::putId(out + 8, "WAVE");
    riff::putPcmFormatChunk(out + 12, 1, kSampleRate, 16);
    riff::putId(out + 36, "data");
    riff::put32(out + 40, dataBytes);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Rounds to the nearest step and clamps, so a sample beyond full scale is held at the
        // limit and does not wrap to the opposite sign. The usual peak of 0.85 becomes 27852.
        const long value = std::clamp(std::lrint(samples[i] * 32767.0f), -32768l, 32767l);
        riff::put16(out + kHeaderSize + 2 * i,
                    static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
    }
    return bytes;
}

}  // namespace

std::span<const Preset> presets() { return kPresets; }

std::vector<float> normalize(std::vector<float> samples, float peak) {
    float loudest = 0;
    for (float s : samples) loudest = std::max(loudest, std::abs(s));
    // Avoids dividing by zero and raising near-silence to full level. Above the threshold, a
    // loudest sample of 1.7 with a peak of 0.85 gives a scale of 0.5.
    if (loudest <= 0.0001f) return samples;
    const float scale = peak / loudest;
    for (float& s : samples) s *= scale;
    return samples;
}

bool writeWAV(std::string_view name, std::vector<float> (*make)(),
              const std::filesystem::path& url) {
    const auto written = writeFileAtomically(url, wavBytes(normalize(make(), kPeak)));
    if (!written) {
        qCWarning(lcMedia).noquote()
            << QStringLiteral("SFXSynth write failed for %1: %2")
                   .arg(QString::fromUtf8(name.data(), qsizetype(name.size())),
                        QString::fromStdString(written.error()));
    }
    return bool(written);
}

// Hits speed up: each gap is 0.93 of the one before, with a floor of 0.02 s. The starts run 0,
// 2880, 5558 and so on.
DrumRollSchedule drumRollSchedule() {
    DrumRollSchedule schedule;
    double time = 0, interval = 0.06;
    while (true) {
        schedule.hitStarts.push_back(int(time * kRate));
        time += interval;
        // Tested before the next hit is stored, so the last one starts before 1.2 s, where the
        // closing tone begins at sample 57600.
        if (time >= 1.2) break;
        interval = std::max(interval * 0.93, 0.02);
    }
    schedule.toneFirst = 57600;
    schedule.toneLast = 57600 + 16800 - 1;
    return schedule;
}

}  // namespace qm::SFXSynth
