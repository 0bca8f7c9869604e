/*
 * Gives the builder tests a whole application model on manual clocks, with two green stills as
 * sources, and helpers to read back what the builder did. SetUp builds the model and waits for the
 * first frames; a test then calls makeController() and edits through the controller or the draft.
 * Results are read at three levels: the draft's tracks, the layers on the studio's stage and the
 * rendered pixels.
 */
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <memory>
#include <mutex>

#include "AppModelFixture.h"
#include "KitApplication.h"
#include "render/CompositorEngine.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionDraft.h"
#include "switcher/TransitionStore.h"
#include "ui/builder/BuilderServices.h"
#include "ui/builder/TransitionBuilderController.h"

namespace qm::test {

// A still of one colour and size, shown as soon as it starts.
class SolidSource final : public BaseSource {
  public:
    SolidSource(std::string id, int width, int height, QColor colour)
        : BaseSource(id, id, SourceKind::still), width_(width), height_(height), colour_(colour) {}
    tl::expected<void, SourceError> start() override {
        setRunning(true);
        auto picture = PixelBuffer::create(width_, height_);
        // fill takes blue, green, red, alpha, the byte order in which pixelOf reads a pixel back.
        picture->fill(static_cast<std::uint8_t>(colour_.blue()),
                      static_cast<std::uint8_t>(colour_.green()),
                      static_cast<std::uint8_t>(colour_.red()), 255);
        publish({picture, 0});
        return {};
    }
    void stop() override { setRunning(false); }

  private:
    int width_;
    int height_;
    QColor colour_;
};

// Each channel may be off by 40, which leaves room for rounding in the rendering. Qt::green is (0,
// 255, 0), so black misses by 255 in green.
inline bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 40 && std::abs(a.green() - b.green()) <= 40 &&
           std::abs(a.blue() - b.blue()) <= 40;
}

// The pixel of a rendered canvas at fractions (x, y).
inline QColor pixelOf(const PixelBufferRef& frame, double x, double y) {
    // The pixels may be read once the frame is ready, so the wait comes first.
    frame->waitUntilReady();
    // Clamped because a fraction of 1 would land one past the end: 1.0 × 1920 gives 1920, while
    // the last column is 1919.
    const int px = std::min(frame->width() - 1, static_cast<int>(x * frame->width()));
    const int py = std::min(frame->height() - 1, static_cast<int>(y * frame->height()));
    const std::uint8_t* bgra = frame->row(py) + 4 * px;
    return QColor(bgra[2], bgra[1], bgra[0]);
}

// The whole model on manual clocks with a wide and a tall green still, a studio draft and the
// builder's controller over the studio switcher.
class BuilderFixture : public testing::Test {
  protected:
    void SetUp() override {
        kitApplication();
        f.build();
        model().library().registerSource(
            std::make_shared<SolidSource>("wide", 1920, 1080, Qt::green));
        model().library().registerSource(
            std::make_shared<SolidSource>("tall", 1080, 1920, Qt::green));
        waitForFrames({"wide", "tall"});
    }
    // Sources start on their own queue.
    void waitForFrames(std::initializer_list<const char*> ids) {
        ASSERT_TRUE(f.pumpUntil([&] {
            for (const char* id : ids)
                if (!model().engine().latestFrame(id)) return false;
            return true;
        }));
    }
    // The controller refers to the draft, the store and the stage, so it goes first, while all of
    // them are alive.
    void TearDown() override { controller.reset(); }

    AppModel& model() { return *f.model; }
    SwitcherEngine& stage() { return model().studioSwitcher(); }

    // The log callback keeps a reference to the model, so the services and a controller made from
    // them must not outlive it.
    BuilderServices services() {
        AppModel& m = model();
        return builderServices(m.library(), m.switcher(), m.sfxStore(),
                               [&m](const std::string& line) { m.messageLog().append(line); });
    }
    // A second call builds the new controller before the old one is destroyed. Reset the old one
    // first where two must not listen at once.
    void makeController() {
        controller = std::make_unique<TransitionBuilderController>(
            services(), model().transitionStore(), draft, stage());
    }
    // What the studio does when it adds a layer: a track, then a restage request.
    Uuid addLayer(const std::string& sourceID) {
        const Uuid id = draft.addTrack(sourceID);
        draft.setRestageToken(draft.restageToken() + 1);
        return id;
    }
    // Refers into the draft's list: copy what must survive the next edit. An index out of range
    // throws.
    const BuilderTrack& track(std::size_t i) { return draft.tracks().at(i); }
    // A staged layer carries its track's id. The pointer leads into the current scene, so copy the
    // layer before changing it and look it up again after a restage.
    const LayerState* stageLayer(const Uuid& id) {
        for (const auto& layer : stage().previewScene().layers)
            if (layer.id == id) return &layer;
        return nullptr;
    }
    // The centre of the studio canvas at the next tick; black when nothing is drawn there.
    QColor studioCentre() {
        // Shared with the callback, which may run on another thread and may come after the wait
        // has given up. The shared pointer keeps it alive, and the lock covers both fields.
        struct Delivery {
            std::mutex lock;
            bool delivered = false;
            PixelBufferRef frame;
        };
        auto delivery = std::make_shared<Delivery>();
        model().engine().requestFullSizeFrame(EngineCanvas::studio,
                                              [delivery](const PixelBufferRef& frame, double) {
                                                  std::lock_guard guard(delivery->lock);
                                                  delivery->delivered = true;
                                                  delivery->frame = frame;
                                              });
        const bool delivered = f.pumpUntil([&] {
            // The clock is manual, so each poll has to tick the model for a frame to be rendered.
            f.tick();
            std::lock_guard guard(delivery->lock);
            return delivery->delivered;
        });
        EXPECT_TRUE(delivered);
        std::lock_guard guard(delivery->lock);
        return delivery->frame ? pixelOf(delivery->frame, 0.5, 0.5) : QColor(Qt::black);
    }
    bool studioCentreIsGreen() { return near(studioCentre(), Qt::green); }

    // Members are destroyed in reverse order, so the model outlives the draft and the controller.
    AppModelFixture f;
    TransitionDraft draft;
    std::unique_ptr<TransitionBuilderController> controller;
};

}  // namespace qm::test
