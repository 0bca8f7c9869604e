/*
 * Builds a page by joining texts: overlayParam yields one JSON object, and overlayPage puts
 * brackets around the joined entries to make the array that OverlayStore::params reads back.
 */
#include "sources/OverlayPage.h"

namespace qm {

std::string overlayParam(const std::string& key, const std::string& label, const std::string& type,
                         const std::string& value) {
    return R"({"key":")" + key + R"(","label":")" + label + R"(","type":")" + type +
           R"(","default":")" + value + R"("})";
}

std::string overlayPage(const std::string& params, const std::string& style,
                        const std::string& body) {
    // OverlayStore::params finds the block by this exact id text.
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
           "<script id=\"qm-params\" type=\"application/json\">\n[" +
           params + "]\n</script>\n<style>\nhtml,body{margin:0;height:100%;}\n" + style +
           "</style>\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

}  // namespace qm
