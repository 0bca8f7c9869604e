/*
 * Makes throwaway TLS certificates by running the openssl command line in a temporary folder that
 * the returned object owns. One path makes a lone self-signed certificate; the other makes a CA, a
 * signing request and an extension file, then signs the request with the CA.
 */
#include "TestCertificates.h"

#include <cstdlib>
#include <string>

namespace qm::test {
namespace {

// The command goes through the shell with its output discarded, so a failure shows as false and
// leaves no message in the test log.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

std::unique_ptr<TestCertificates> makeTestCertificates(bool selfSigned) {
    auto c = std::make_unique<TestCertificates>();
    const auto d = c->dir.path().string();
    c->ca = c->dir / "ca.pem";
    c->certificate = c->dir / "server.pem";
    c->key = c->dir / "server.key";
    const std::string subject =
        "-subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1";
    if (selfSigned) {
        // `ca` already holds a path here, but no file is written at it on this path.
        if (!run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout " + c->key.string() +
                 " -out " + c->certificate.string() + " " + subject)) {
            return nullptr;
        }
        return c;
    }
    // Each step reads files left by the ones before, and `&&` stops at the first failure. The
    // alternative names go in through ext.cnf at signing, as `openssl x509 -req` does not take
    // them from the request by default.
    const bool made =
        run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=QuillmarrowTestCA "
            "-keyout " +
            d + "/ca.key -out " + c->ca.string()) &&
        run("openssl req -newkey rsa:2048 -nodes -keyout " + c->key.string() + " -out " + d +
            "/server.csr -subj /CN=localhost") &&
        run("printf 'subjectAltName=DNS:localhost,IP:127.0.0.1' > " + d + "/ext.cnf") &&
        run("openssl x509 -req -in " + d + "/server.csr -CA " + c->ca.string() + " -CAkey " + d +
            "/ca.key -CAcreateserial -days 2 -extfile " + d + "/ext.cnf -out " +
            c->certificate.string());
    return made ? std::move(c) : nullptr;
}

}  // namespace qm::test
