#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "ai/AIProvider.h"

namespace qm {

// One page of a model listing and the cursor of the next, if the service offers one.
struct ModelPage {
    QList<AIModelInfo> models;
    std::optional<QString> next;
};

ModelPage anthropicModelsPage(const QJsonObject& page);
// Gemini models classified by their names and methods; models of no medium are dropped.
ModelPage geminiModelsPage(const QJsonObject& page);
// The speech models of the audio service's answer; nullopt when it lists none.
std::optional<QList<AIModelInfo>> elevenLabsModelList(const QByteArray& answer);
std::optional<QList<AIVoice>> elevenLabsVoiceList(const QJsonObject& answer);

QList<AIModelInfo> fallbackElevenLabsModels();
QList<AIVoice> fallbackElevenLabsVoices();

}  // namespace qm
