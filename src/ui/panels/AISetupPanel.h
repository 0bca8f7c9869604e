#pragma once

#include <QList>
#include <QWidget>
#include <array>

#include "ai/AIConfig.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qm {

class AIUsageStore;
class APIKeyRow;
class BusyButton;
class SymbolLine;

// The AI setup: a key per provider, a provider and a model per medium, the model lists' refresh
// and the monthly spend cap. Every choice is written at once into the configuration or the usage
// store; the panel keeps only the cap switch and its text, filled again whenever it comes on
// screen.
class AISetupPanel : public QWidget {
    Q_OBJECT
  public:
    struct Section {
        AIMedium medium;
        QList<AIProvider> offered;
        QLabel* title;
        QComboBox* provider;
        QComboBox* model;
    };

    AISetupPanel(AIConfig& config, AIUsageStore& usage, QWidget* parent = nullptr);

    BusyButton* refreshButton() const { return refresh_; }
    APIKeyRow* keyRow(AIProvider provider) const { return keyRows_[std::size_t(provider)]; }
    QLabel* keychainText() const { return keychainText_; }
    SymbolLine* noKeyLine() const { return noKey_; }
    QWidget* mediaSections() const { return media_; }
    const Section& section(AIMedium medium) const { return sections_[std::size_t(medium)]; }
    // The refresh error lines now shown.
    QList<SymbolLine*> errorLines() const;
    QCheckBox* capSwitch() const { return capSwitch_; }
    QWidget* limitRow() const { return capRows_; }
    QLineEdit* limitField() const { return limitField_; }
    QLabel* usedText() const { return used_; }

    void redraw();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void addSection(QVBoxLayout& column, AIMedium medium, const QString& title,
                    QList<AIProvider> offered, const QString& caption);
    void showSection(const Section& section);
    void fillCap();
    void setCapEnabled(bool enabled);
    void capTextEdited(const QString& text);

    AIConfig& config_;
    AIUsageStore& usage_;
    bool capEnabled_ = false;
    QString capText_;
    BusyButton* refresh_;
    std::array<APIKeyRow*, 3> keyRows_{};
    QLabel* keychainText_;
    SymbolLine* noKey_;
    QWidget* media_;
    std::array<Section, 4> sections_{};
    QVBoxLayout* errors_;
    QCheckBox* capSwitch_;
    QWidget* capRows_;
    QLineEdit* limitField_;
    QLabel* used_;
};

}  // namespace qm
