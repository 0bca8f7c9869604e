#pragma once

namespace qm {

// A source whose animation can be restarted from its beginning (fire-graphic cues, custom
// transitions).
class ReplayableSource {
  public:
    virtual ~ReplayableSource() = default;
    virtual void replay() = 0;
};

}  // namespace qm
