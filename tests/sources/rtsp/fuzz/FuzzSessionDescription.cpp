// The session description of a DESCRIBE answer and the set-up URL made from it.
#include <string_view>

#include "sources/rtsp/SessionDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto description = qm::SessionDescription::parse(body);
    (void)qm::setupURL("rtsp://127.0.0.1:8554/cam", description.control);
    (void)qm::setupURL("rtsp://127.0.0.1:8554/cam/", description.control);
    return 0;
}
