#pragma once

#include <filesystem>
#include <memory>

#include "TempDir.h"

namespace qm::test {

// PEM files made with the openssl command line for TLS tests, removed with their folder.
struct TestCertificates {
    TempDir dir;
    std::filesystem::path ca, certificate, key;
};

// A CA and a server certificate for localhost and 127.0.0.1 signed by it; or, `selfSigned`, a
// server certificate signed by itself (no CA). Null when openssl fails.
std::unique_ptr<TestCertificates> makeTestCertificates(bool selfSigned);

}  // namespace qm::test
