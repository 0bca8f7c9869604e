#pragma once

#include <QByteArray>
#include <QString>

namespace qm {

// The rate after "rate=" in a speech answer's MIME type; 24000 when there is none, it is 0, or
// it is above 768,000 Hz (a rate that would not fit the header).
int sampleRateFromMime(const QString& mime);

// A 44-byte integer-PCM WAV header followed by `samples` unchanged.
QByteArray makeWAV(const QByteArray& samples, int sampleRate, int channels, int bitsPerSample);

}  // namespace qm
