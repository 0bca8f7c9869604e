#pragma once

#include <cstdint>

// What the stand-in NDI library records of the calls it is given, read back by the tests through
// its exported symbol "fakeNdiRecord".
struct FakeNdiRecord {
    bool findShowLocal;
    bool findGroupsNull;
    char recvName[64];
    std::int32_t recvColorFormat;
    std::int32_t recvBandwidth;
    bool recvAllowFields;
    bool recvNameNull;
    char sendName[64];
    bool sendClockVideo;
    bool sendClockAudio;
    int sentVideoWidth;
    std::uint32_t sentVideoFourCC;
    int sentVideoRateN;
    int sentAudioSamples;
    int sentAudioStride;
    int freedVideo;
    int freedAudio;
    int destroyed;
    int captures;
};
