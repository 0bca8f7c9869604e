#pragma once

#include <QObject>
#include <cstddef>
#include <string>
#include <vector>

namespace qm {

// The studio's message log: the latest lines the operator is shown, oldest first.
//
// Main thread only.
class MessageLog : public QObject {
    Q_OBJECT
  public:
    static constexpr std::size_t kLimit = 200;

    const std::vector<std::string>& lines() const { return lines_; }
    // Adds a line, dropping the oldest past `kLimit`.
    void append(const std::string& line);

  signals:
    void changed();

  private:
    std::vector<std::string> lines_;
};

}  // namespace qm
