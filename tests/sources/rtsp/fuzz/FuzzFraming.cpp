// The connection's framing: the input is fed in reads whose sizes come from its first bytes.
#include <cstdlib>

#include "sources/rtsp/RTSPMessageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qm::RTSPMessageReader reader;
    std::size_t readSize = size > 0 ? 1 + data[0] * 64 : 1;
    for (std::size_t at = 0; at < size;) {
        const std::size_t count = std::min(readSize, size - at);
        reader.append({data + at, count});
        at += count;
        for (;;) {
            auto message = reader.next();
            if (std::holds_alternative<qm::RTSPMessageReader::NeedMore>(message) ||
                std::holds_alternative<qm::RTSPMessageReader::Broken>(message)) {
                break;
            }
        }
        // Whatever the peer sends, the buffer stays within a head, a body and one read.
        if (reader.bufferedBytes() > qm::RTSPMessageReader::kMaxHeadBytes +
                                         qm::RTSPMessageReader::kMaxBodyBytes + readSize) {
            std::abort();
        }
        readSize = 1 + (readSize * 7 + 13) % 4096;
    }
    return 0;
}
