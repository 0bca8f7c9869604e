/*
 * Decodes a sound file whole, applies gain and fades, and plays it on the channel sfxID. The
 * buffer and its start time are kept, so that updateSoundEffectMeter can work out from the clock
 * what is being heard. That method also notices the end of the sound, so it has to be called
 * repeatedly for the playing state to fall back to false.
 */
#include <cmath>

#include "audio/AudioMixerEngine.h"
#include "audio/PcmFunctions.h"
#include "base/Log.h"
#include "platform/codec/SoundFileDecoder.h"

// One-shot sound effects on the clip channel and the meter that follows them.

namespace qm {

namespace {
constexpr std::uint32_t sfxMeterFrames = 2048;
}  // namespace

void AudioMixerEngine::playSoundEffect(const std::filesystem::path& file, float gain, double fadeIn,
                                       double fadeOut) {
    auto decoded = ffmpeg::decodeSoundFile(file.string(), AudioFormat::common().sampleRate);
    if (!decoded) {
        using Code = ffmpeg::SoundFileError::Code;
        const auto& error = decoded.error();
        // A sound that cannot be read or holds nothing plays nothing, without a word; one that
        // could not be held says why, since the file itself is fine.
        if (error.code == Code::tooLong || error.code == Code::outOfMemory) {
            qCWarning(lcAudio).noquote() << QString::fromStdString(
                "AudioMixer sound effect " + file.filename().string() + " not played: " +
                (error.code == Code::tooLong ? "too long, " : "") + error.message);
        }
        return;
    }
    if (gain != 1.0f || fadeIn > 0 || fadeOut > 0)
        applyGainAndFades(*decoded, gain, fadeIn, fadeOut);
    // Shaping is done by now: from here the players and the meter share the buffer as const.
    auto buffer = std::make_shared<const PcmBuffer>(std::move(*decoded));
    auto* sfx = channel(sfxID);
    sfx->playBuffer(buffer);
    sfxBuffer_ = std::move(buffer);
    sfxStartTime_ = clock_.now();
    setSfxPlaying(true);
}

void AudioMixerEngine::stopSoundEffect() {
    channel(sfxID)->stopPlayback();
    sfxBuffer_.reset();
    setSfxPlaying(false);
}

void AudioMixerEngine::setSfxPlaying(bool playing) {
    // Starting another sound while one plays emits nothing, since the state stays true.
    if (sfxPlaying_ == playing) return;
    sfxPlaying_ = playing;
    emit sfxPlayingChanged();
}

void AudioMixerEngine::updateSoundEffectMeter() {
    if (!sfxBuffer_) return;
    const PcmBuffer& buffer = *sfxBuffer_;
    // Elapsed seconds times the rate gives the frame: 0.5 s into a 48000 Hz buffer is frame 24000.
    // Reaching frameLength means the sound has ended.
    const double position = std::floor((clock_.now() - sfxStartTime_) * buffer.format().sampleRate);
    if (position < 0 || position >= buffer.frameLength()) {
        sfxBuffer_.reset();
        setSfxPlaying(false);
        return;
    }
    const auto start = static_cast<std::uint32_t>(position);
    // The last window is cut at the buffer's end. It holds at least one frame, because position
    // was checked to be below frameLength.
    const std::uint32_t n = std::min(buffer.frameLength() - start, sfxMeterFrames);
    const int channels = buffer.format().channelCount;
    float sum = 0;
    for (int c = 0; c < channels; ++c) {
        const float* samples = buffer.floatChannel(c) + start;
        for (std::uint32_t i = 0; i < n; ++i) sum += samples[i] * samples[i];
    }
    // Root mean square over the window's samples in all channels, doubled and then capped at 1. A
    // steady 0.25 shows as 0.5, and anything from 0.5 up shows as full.
    const float level = 2.0f * std::sqrt(sum / static_cast<float>(n * channels));
    channel(sfxID)->setMeterLevel(std::min(level, 1.0f));
}

}  // namespace qm
