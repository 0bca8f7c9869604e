#pragma once

#include <string>

#include "TempDir.h"
#include "base/JsonCoding.h"

namespace qm::test {

inline Json readJsonFixture(const std::string& name) {
    return Json::parse(readFile(testDataDir() / name));
}

// Decodes `text` as T; returns whether it threw JsonDecodeError or a JSON library error.
template <class T>
bool failsToDecode(const Json& j) {
    try {
        (void)j.get<T>();
        return false;
    } catch (const JsonDecodeError&) {
        return true;
    } catch (const nlohmann::json::exception&) {
        return true;
    }
}

}  // namespace qm::test
