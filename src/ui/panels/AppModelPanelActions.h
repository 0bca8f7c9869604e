#pragma once

#include <QPointer>

#include "app/AppModel.h"
#include "app/TileLooks.h"
#include "ui/panels/MiniModeActions.h"
#include "ui/panels/PresenterBarActions.h"

namespace qm {

// The presenter bar over the application model.
class AppModelPresenterBarActions final : public PresenterBarActions {
  public:
    explicit AppModelPresenterBarActions(AppModel& model) : model_(model) {}
    PresenterEngine& presenter() override;
    InkStore& ink() override;
    void togglePresenterZoom() override { model_.presenting().togglePresenterZoom(); }
    void resetPresenterZoom() override { model_.presenting().resetPresenterZoom(); }
    void setPresenterMode(PresenterEngine::Mode mode) override {
        model_.presenting().setPresenterMode(mode);
    }
    void screenshot() override { model_.screenshot(); }

  private:
    AppModel& model_;
};

// Mini mode over the application model: the lights follow recording, Program and the mixer as
// the model announces them. The monitor holds the model weakly.
class AppModelMiniModeActions final : public MiniModeActions {
  public:
    explicit AppModelMiniModeActions(AppModel& model);
    bool isRecording() const override { return model_.recording().isRecording(); }
    StreamingEngine& streaming() override { return model_.streaming(); }
    DeckStore& decks() override { return model_.deckStore(); }
    TileLook tileLook(const DeckTile& tile) const override {
        return qm::tileLook(model_.deck().deckView(), tile);
    }
    void performDeckTile(const DeckTile& tile) override { model_.deck().performDeckTile(tile); }
    void toggleMiniMode() override { model_.presenting().toggleMiniMode(); }
    PixelBufferRef programPixelBuffer() const override;

  private:
    AppModel& model_;
    QPointer<AppModel> weakModel_;
};

}  // namespace qm
