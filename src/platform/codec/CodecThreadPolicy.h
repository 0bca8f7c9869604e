#pragma once

namespace qm {

// How many threads each encoder and scaler runs. The cores left after the compositor's share
// (its software rasteriser's threads) are divided among the encoders running at once, at most
// 8 and at least 1 each; a scaler takes an encoder's share without counting as one. An encoder
// holds a `Lease` for as long as it runs, and sizes its threads from the lease when it opens.
//
// Threads: any; the count of running encoders is one atomic for the process.
class CodecThreadPolicy {
  public:
    static constexpr int kMaxThreads = 8;

    // The cores the compositor keeps: a third of them, at least one.
    static int compositorCores(int cores);
    // Threads per encoder with `running` encoders on `cores` cores.
    static int threadsFor(int cores, int running);

    class Lease {
      public:
        Lease();
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        // This encoder's threads, counting it among the running ones.
        int threads() const { return threads_; }

      private:
        int threads_;
    };

    // A scaler's threads at the current count of running encoders.
    static int scalerThreads();

  private:
    static int cores();
};

}  // namespace qm
