#pragma once

#include <functional>
#include <memory>

#include "ui/panels/MiniModeActions.h"
#include "ui/panels/PresenterBarActions.h"

namespace qm {

class AudioMixerEngine;
class CompositorEngine;
class DeckController;
class PresenterController;
class RecordingController;
class SwitcherEngine;

// The presenter bar over presenter mode; the screenshot is the studio's.
class PresentingBarActions final : public PresenterBarActions {
  public:
    PresentingBarActions(PresenterController& presenting, std::function<void()> screenshot)
        : presenting_(presenting), screenshot_(std::move(screenshot)) {}
    PresenterEngine& presenter() override;
    InkStore& ink() override;
    void togglePresenterZoom() override;
    void resetPresenterZoom() override;
    void setPresenterMode(PresenterEngine::Mode mode) override;
    void screenshot() override { screenshot_(); }

  private:
    PresenterController& presenting_;
    std::function<void()> screenshot_;
};

// Mini mode over the studio's parts: the lights follow recording, Program and the mixer as they
// announce them. The compositor is held weakly.
class StudioMiniModeActions final : public MiniModeActions {
  public:
    struct Studio {
        RecordingController& recording;
        StreamingEngine& streaming;
        DeckStore& decks;
        DeckController& deck;
        PresenterController& presenting;
        SwitcherEngine& program;
        AudioMixerEngine& audioMixer;
        std::weak_ptr<CompositorEngine> engine;
    };

    explicit StudioMiniModeActions(Studio studio);
    bool isRecording() const override;
    StreamingEngine& streaming() override { return studio_.streaming; }
    DeckStore& decks() override { return studio_.decks; }
    TileLook tileLook(const DeckTile& tile) const override;
    void performDeckTile(const DeckTile& tile) override;
    void toggleMiniMode() override;
    PixelBufferRef programPixelBuffer() const override;

  private:
    Studio studio_;
};

}  // namespace qm
