#pragma once

#include <vector>

namespace qm {

// One second-order section in transposed direct form II, one state pair per channel.
class BiquadSection {
  public:
    void setChannels(int channels) {
        z1_.assign(static_cast<std::size_t>(channels), 0.0f);
        z2_.assign(static_cast<std::size_t>(channels), 0.0f);
    }
    // Coefficients already divided by a0.
    void setCoefficients(double b0, double b1, double b2, double a1, double a2);
    bool bypass() const { return bypass_; }
    void setBypass(bool bypass) { bypass_ = bypass; }

    float process(int channel, float x) {
        const float y = x * b0_ + z1_[static_cast<std::size_t>(channel)];
        z1_[static_cast<std::size_t>(channel)] =
            x * b1_ - y * a1_ + z2_[static_cast<std::size_t>(channel)];
        z2_[static_cast<std::size_t>(channel)] = x * b2_ - y * a2_;
        return y;
    }

    // Audio-cookbook designs; w = 2π f / fs.
    void designHighPass(double fs, double frequency);
    void designLowShelf(double fs, double frequency, double gainDb);
    void designPeaking(double fs, double frequency, double q, double gainDb);
    void designHighShelf(double fs, double frequency, double gainDb);

  private:
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    std::vector<float> z1_, z2_;
    bool bypass_ = true;
};

}  // namespace qm
