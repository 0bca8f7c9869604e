// A WWW-Authenticate challenge and the Authorization value built from it.
#include <string>

#include "sources/rtsp/RTSPAuthorization.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string challenge(reinterpret_cast<const char*>(data), size);
    (void)qm::parseDigestChallenge(challenge);
    const auto authorize = qm::configureAuthorization(challenge, "viewer", "secret");
    (void)authorize("DESCRIBE", "rtsp://127.0.0.1:8554/cam");
    return 0;
}
