#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qm::ffmpeg {

// Collects what FFmpeg logs on this thread while a `FfmpegLogCapture::Scope` is alive, so a
// failure can be described with what the server said (FFmpeg reports server statuses only in its
// log): the errors and warnings, and the protocol's progress lines, which tell how far a
// connection got. Lines are kept without FFmpeg's "[name @ 0x…]" context prefix. `filter` is
// applied to every line before it is kept or logged (e.g. to remove a secret). Lines logged
// outside any scope go to FFmpeg's default output.
class FfmpegLogCapture {
  public:
    using Filter = std::function<std::string(const std::string&)>;

    // Errors and warnings are also logged, at most one per `logInterval` (a corrupt stream can
    // make a decoder complain on every frame); 0 logs each.
    explicit FfmpegLogCapture(Filter filter = {}, std::size_t maxLines = 64,
                              std::chrono::milliseconds logInterval = {});

    // Makes `capture` receive this thread's FFmpeg lines until destroyed.
    class Scope {
      public:
        explicit Scope(FfmpegLogCapture& capture);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        FfmpegLogCapture* previous_;
    };

    struct Line {
        std::string text;
        bool problem = false;  // an error or a warning, not progress
    };

    // The errors and warnings kept since the last `clear`, joined with "; ".
    std::string text() const;
    // Every line kept since the last `clear`, in order.
    std::vector<Line> lines() const;
    void clear();

  private:
    friend void captureLine(FfmpegLogCapture& capture, Line line);
    void add(Line line);

    Filter filter_;
    std::size_t maxLines_;
    std::chrono::milliseconds logInterval_;
    mutable std::mutex lock_;
    std::vector<Line> lines_;                           // guarded by lock_
    std::chrono::steady_clock::time_point lastLogged_;  // guarded by lock_
    int unlogged_ = 0;                                  // guarded by lock_
};

}  // namespace qm::ffmpeg
