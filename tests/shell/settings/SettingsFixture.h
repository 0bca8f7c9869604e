#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "AppModelFixture.h"
#include "KitApplication.h"
#include "shell/settings/SettingsView.h"

namespace qm::test {

// The settings window over the model fixture, with a fake folder panel, main window, import and
// browser that record how they were used.
struct SettingsFixture {
    SettingsFixture() { kitApplication(); }
    ~SettingsFixture() { view.reset(); }

    SettingsContext context() {
        return SettingsContext{
            f.settings,
            [this](const std::filesystem::path& start) {
                panelStarts.push_back(start);
                return panelAnswer;
            },
            [this] { ++mainWindowForwarded; },
            importScenes,
            {},
            [this](const QUrl& url) {
                opened.push_back(url);
                return true;
            },
        };
    }

    SettingsView& open() {
        AppModel& model = f.model ? *f.model : f.build();
        view = std::make_unique<SettingsView>(model, context());
        return *view;
    }

    // Lets queued work and posted events run.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            f.queue.runDue();
            QCoreApplication::processEvents();
        }
    }

    AppModelFixture f;
    std::optional<std::filesystem::path> panelAnswer;
    std::vector<std::filesystem::path> panelStarts;
    int mainWindowForwarded = 0;
    std::function<void()> importScenes;
    std::vector<QUrl> opened;
    std::unique_ptr<SettingsView> view;
};

// Every text a widget shows or tells: label and button texts, tool tips, accessible names.
inline std::vector<QString> shownTexts(const QWidget& root) {
    std::vector<QString> texts;
    auto add = [&](const QWidget& widget) {
        texts.push_back(widget.toolTip());
        texts.push_back(widget.accessibleName());
        texts.push_back(widget.accessibleDescription());
        texts.push_back(widget.windowTitle());
        if (auto* label = qobject_cast<const QLabel*>(&widget)) texts.push_back(label->text());
        if (auto* button = qobject_cast<const QAbstractButton*>(&widget))
            texts.push_back(button->text());
    };
    add(root);
    for (const QWidget* child : root.findChildren<QWidget*>()) add(*child);
    return texts;
}

}  // namespace qm::test
