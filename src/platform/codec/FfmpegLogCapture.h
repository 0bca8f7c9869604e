#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qm::ffmpeg {

// Collects the errors and warnings FFmpeg logs on this thread while a `FfmpegLogCapture::Scope` is
// alive, so a failure can be described with what the server said (FFmpeg reports server statuses
// only in its log). `filter` is applied to every line before it is kept or logged (e.g. to remove a
// secret). Lines logged outside any scope go to FFmpeg's default output.
class FfmpegLogCapture {
  public:
    using Filter = std::function<std::string(const std::string&)>;

    explicit FfmpegLogCapture(Filter filter = {}, std::size_t maxLines = 40);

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

    // The lines kept since the last `clear`, joined with "; ".
    std::string text() const;
    void clear();

  private:
    friend void captureLine(FfmpegLogCapture& capture, const std::string& line);
    void add(const std::string& line);

    Filter filter_;
    std::size_t maxLines_;
    mutable std::mutex lock_;
    std::vector<std::string> lines_;  // guarded by lock_
};

}  // namespace qm::ffmpeg
