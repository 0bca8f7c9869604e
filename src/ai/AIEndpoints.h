#pragma once

#include <QList>
#include <QSslCertificate>
#include <QUrl>

namespace qm {

// Where the AI services are reached; tests point all three at a local fake.
struct AIEndpoints {
    QUrl anthropic{QStringLiteral("https://api.anthropic.com")};
    QUrl gemini{QStringLiteral("https://generativelanguage.googleapis.com")};
    QUrl elevenlabs{QStringLiteral("https://api.elevenlabs.io")};
    // Extra certificate authorities to trust (a test CA); TLS is always verified.
    QList<QSslCertificate> caCertificates;
};

// Seconds of silence after which a request gives up, and the video job's polling.
struct AITimeouts {
    double listing = 60;
    double submission = 120;
    double generation = 300;
    double videoPollInterval = 6;
    int videoPollCount = 80;
};

}  // namespace qm
