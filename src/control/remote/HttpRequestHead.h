#pragma once

#include <QByteArray>
#include <optional>
#include <string>

namespace qm {

// The part of an HTTP request the remote page needs: its request line's target.
struct HttpRequestHead {
    std::string method;
    std::string target;

    // The value of query parameter `name` of the target, percent-decoded; nullopt when absent.
    std::optional<std::string> queryValue(std::string_view name) const;
};

// How far the bytes received so far get.
enum class HttpHeadStatus { incomplete, complete, notUtf8, malformed };

struct HttpHeadResult {
    HttpHeadStatus status = HttpHeadStatus::incomplete;
    HttpRequestHead head;  // when complete
};

// Reads the request line once the empty line that ends the header has arrived.
HttpHeadResult parseHttpRequestHead(const QByteArray& received);

}  // namespace qm
