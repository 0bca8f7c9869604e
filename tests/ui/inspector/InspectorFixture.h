/*
 * Puts a layer on Preview, drives the inspector's own widgets and reads the outcome back from the
 * switcher. Widget lookups go through inspector(), which builds the view on first use and settles
 * pending work, so they see refreshed widgets. Time stands still unless a test advances the clock.
 */
#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <memory>
#include <string>

#include "KitApplication.h"
#include "TempDir.h"
#include "base/MainQueue.h"
#include "render/VideoEffectPresetStore.h"
#include "switcher/SwitcherEngine.h"
#include "ui/inspector/LayerInspector.h"
#include "ui/kit/Collapsible.h"
#include "ui/kit/SliderRow.h"

namespace qm::test {

// One switcher on manual clocks, a private look store and an inspector over them.
struct InspectorFixture {
    InspectorFixture() {
        kitApplication();
        // Counts preview changes; select() sets the count back to zero, so a test sees only the
        // edits it makes afterwards.
        QObject::connect(&switcher, &SwitcherEngine::previewSceneChanged, [this] { ++writes; });
    }

    // Puts `layer` on Preview and selects it.
    LayerState select(const LayerState& layer) {
        MixerScene scene = switcher.previewScene();
        scene.layers.push_back(layer);
        switcher.setScene(scene, true);
        switcher.setSelectedLayerID(layer.id);
        writes = 0;
        return layer;
    }
    // With nothing selected this is a default layer, so a check fails on its values and does not
    // read an empty optional.
    LayerState layer() const { return switcher.selectedLayer().value_or(LayerState()); }

    LayerInspector& inspector() {
        // Built late so that a test can fill in `rendering` and `store` before the inspector
        // exists.
        if (!view) {
            view = std::make_unique<LayerInspector>(switcher, store, rendering, queue);
            view->resize(320, 1400);
        }
        settle();
        return *view;
    }

    // Runs the coalesced refresh and anything else posted.
    void settle() {
        // Handling one event may post another, hence several passes. The queue then runs only what
        // is due at the present manual time.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        queue.runDue();
    }

    SliderRow* slider(const QString& label) {
        for (SliderRow* row : inspector().findChildren<SliderRow*>()) {
            auto* text = row->findChild<QLabel*>();
            if (text && text->text() == label) return row;
        }
        ADD_FAILURE() << "no slider " << label.toStdString();
        return nullptr;
    }
    // Moves the slider to the position nearest `value`, as a drag passing it would.
    void move(const QString& label, double value) {
        SliderRow* row = slider(label);
        if (!row) return;
        row->slider()->setValue(sliderPosition(value, row->minimum(), row->maximum()));
        settle();
    }
    Collapsible* group(const QString& title) {
        for (auto* group : inspector().findChildren<Collapsible*>())
            if (group->header()->accessibleName() == title) return group;
        ADD_FAILURE() << "no group " << title.toStdString();
        return nullptr;
    }
    template <class W>
    W* child(const QString& text) {
        for (W* widget : inspector().findChildren<W*>())
            if (widget->text() == text) return widget;
        ADD_FAILURE() << "no widget " << text.toStdString();
        return nullptr;
    }

    // Order matters: the clock precedes what is constructed from it, and the view comes after the
    // switcher, store, rendering and queue so that it is destroyed before them.
    ScopedDataDir data;
    ManualHostClock clock;
    ManualMainQueue queue{clock};
    SwitcherEngine switcher{SwitcherEngine::Role::main, clock, queue};
    VideoEffectPresetStore store;
    LookRendering rendering;
    std::unique_ptr<LayerInspector> view;
    int writes = 0;
};

}  // namespace qm::test
