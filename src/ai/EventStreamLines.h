#pragma once

#include <QByteArray>
#include <functional>

namespace qm {

// Splits an event stream into lines as its bytes arrive: a line ends at LF, CR or CR LF, and a
// CR LF split across two reads still ends one line.
class EventStreamLines {
  public:
    using Line = std::function<void(const QByteArray&)>;
    explicit EventStreamLines(qsizetype maxLineBytes) : maxLineBytes_(maxLineBytes) {}

    // False once a line grows past the bound.
    bool feed(const QByteArray& bytes, const Line& line);
    // Hands on the last line when the stream ended without a line break.
    void finish(const Line& line);

  private:
    qsizetype maxLineBytes_;
    QByteArray pending_;
    bool afterCR_ = false;
};

}  // namespace qm
