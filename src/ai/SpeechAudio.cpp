/*
 * Reads a sample rate out of a MIME type and wraps raw PCM samples in a WAV container.
 */
#include "ai/SpeechAudio.h"

#include "base/RiffWave.h"

namespace qm {
namespace {
constexpr int kDefaultRate = 24000;
constexpr qint64 kHighestRate = 768'000;
}  // namespace

int sampleRateFromMime(const QString& mime) {
    const QString key = QStringLiteral("rate=");
    const qsizetype at = mime.indexOf(key);
    if (at < 0) return kDefaultRate;
    qsizetype end = at + key.size();
    // Takes the digits only: "rate=16000;x" stops at the semicolon and gives 16000.
    while (end < mime.size() && mime[end] >= QLatin1Char('0') && mime[end] <= QLatin1Char('9'))
        ++end;
    bool ok = false;
    const qint64 rate = mime.mid(at + key.size(), end - at - key.size()).toLongLong(&ok);
    // No digits at all, or more than 64 bits hold, leaves ok false.
    if (!ok || rate <= 0 || rate > kHighestRate) return kDefaultRate;
    return static_cast<int>(rate);
}

QByteArray makeWAV(const QByteArray& samples, int sampleRate, int channels, int bitsPerSample) {
    QByteArray file(44, '\0');
    auto* at = reinterpret_cast<std::uint8_t*>(file.data());
    const auto dataSize = static_cast<std::uint32_t>(samples.size());
    riff::putId(at, "RIFF");
    // The RIFF size leaves out its own 8 bytes of the 44-byte header: 1000 sample bytes give 1036.
    riff::put32(at + 4, 36 + dataSize);
    riff::putId(at + 8, "WAVE");
    riff::putPcmFormatChunk(at + 12, channels, sampleRate, bitsPerSample);
    riff::putId(at + 36, "data");
    riff::put32(at + 40, dataSize);
    return file + samples;
}

}  // namespace qm
