#pragma once

#include <QWidget>
#include <array>

#include "ai/AIProvider.h"

class QLabel;

namespace qm {

class AIConfig;
class AIKeyField;
class MainQueue;
class ObCard;

// The AI step: a card per provider with what it is used for and its masked key; a card is
// selected, with a check mark, while its field holds a key that is more than spaces and tabs.
class AIPage : public QWidget {
    Q_OBJECT
  public:
    AIPage(AIConfig& config, MainQueue& mainQueue, QWidget* parent = nullptr);

    ObCard* card(AIProvider provider) const { return cards_[std::size_t(provider)]; }
    AIKeyField* field(AIProvider provider) const { return fields_[std::size_t(provider)]; }
    QLabel* checkMark(AIProvider provider) const { return checks_[std::size_t(provider)]; }

    void refresh();

  private:
    QWidget* cardContent(AIProvider provider);

    AIConfig& config_;
    MainQueue& mainQueue_;
    std::array<ObCard*, 3> cards_{};
    std::array<AIKeyField*, 3> fields_{};
    std::array<QLabel*, 3> checks_{};
};

}  // namespace qm
