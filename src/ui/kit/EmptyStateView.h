#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <string>

class QLabel;

namespace qm {

// The placeholder where a list or page has nothing to show: a symbol, a message and an optional
// quieter hint, centred, across the full width offered.
class EmptyStateView : public QWidget {
    Q_OBJECT
  public:
    EmptyStateView(const std::string& systemImage, const QString& message,
                   const std::optional<QString>& hint = std::nullopt, QWidget* parent = nullptr);

    static constexpr int kSymbolSize = 20;
    static constexpr int kSpacing = 6;
    static constexpr int kVerticalMargin = 18;
};

}  // namespace qm
