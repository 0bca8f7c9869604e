/*
 * Builds the page for a workspace tab: pageContent picks the widget and makeWorkspacePage wraps it
 * in a scroll area. Deck content and the upper part of the audio page come from the context's
 * factory; the rest is put together here from the model's parts. Nothing is cached, so each call
 * makes a new set of widgets.
 */
#include "ui/main/WorkspacePage.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "ui/kit/SlotPlaceholder.h"
#include "ui/main/ShowTab.h"
#include "ui/main/StatusFactsSource.h"
#include "ui/main/StatusTab.h"
#include "ui/panels/AIUsagePanel.h"
#include "ui/panels/MediaGridView.h"
#include "ui/panels/PanelDivider.h"
#include "ui/panels/SoundboardTab.h"

namespace qm {

namespace {

QWidget* pageContent(WorkspaceTab tab, const MainWindowContext& context) {
    switch (tab) {
        case WorkspaceTab::deck:
            return context.makeWorkspaceColumn(tab, context);
        case WorkspaceTab::show: {
            AppModel& model = context.model;
            // The grid factory captures the clock itself and not the context, so it doesn't depend
            // on the context object still existing when it is called. The clock must outlive the
            // tab.
            return new ShowTab(
                {model.library(), model.settings(), model.switcher(), model.engine(), model.cues()},
                context.clock, context.openWindow,
                [&clock = context.clock](const auto& media, const auto& selected,
                                         MediaGridView::Actions actions) {
                    return new MediaGridView(media, std::move(actions), selected, clock);
                });
        }
        case WorkspaceTab::audio: {
            auto* page = new QWidget;
            auto* column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(14);
            column->addWidget(context.makeWorkspaceColumn(tab, context));
            column->addWidget(makePanelDivider());
            AppModel& model = context.model;
            column->addWidget(
                new SoundboardTab(model.sounds(), model.sfxStore(), model.audioMixer()));
            return page;
        }
        case WorkspaceTab::status: {
            AppModel& model = context.model;
            // The facts have to exist before the tab that is built from them, so they start
            // without a parent. Below, the name tab means the new widget and hides the parameter.
            auto* facts = new ModelStatusFacts(statusFactsStudio(model));
            auto* tab = new StatusTab(*facts,
                                      {model.audioMixer(), model.streaming(), model.streamStore(),
                                       model.wallClock(), context.clock},
                                      new AIUsagePanel(model.aiUsage()));
            // Hands the facts to the tab, which deletes them as a child after its own destructor
            // body and members are done.
            facts->setParent(tab);
            return tab;
        }
    }
    return nullptr;
}

}  // namespace

QWidget* makeWorkspacePage(WorkspaceTab tab, const MainWindowContext& context) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("WorkspacePage"));
    // The holder follows the viewport's width, and scrolling starts once the content needs more
    // height than there is.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 4, 0, 4);
    column->addWidget(pageContent(tab, context));
    // Takes the spare height, so a short page stays at the top instead of being stretched.
    column->addStretch(1);
    scroll->setWidget(holder);
    // The scroll area has no parent yet; the caller takes ownership by placing it.
    return scroll;
}

}  // namespace qm
