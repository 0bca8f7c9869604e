#pragma once

#include <QString>
#include <string>

#include "ui/studio/StudioLibraryList.h"

class QMenu;
class QMimeData;
class QWidget;

namespace qm {

class CompositorEngine;
class HostClock;
class MediaStudioModel;
struct CustomTransition;
struct OverlayItem;

// How each library row looks and what it does, for the lazy list: a tap stages the asset (or
// adds it to the transition being built), a source item drags its id as plain text, and each
// kind has its context menu, the destructive entry last behind a divider.
struct StudioLibraryItems {
    MediaStudioModel& studio;
    const CompositorEngine& engine;
    const HostClock& clock;
    bool compact = false;

    StudioLibraryList::Delegate delegate();
    int height(const LibraryRow& row, int width) const;
    std::string look(const LibraryRow& row) const;
    QWidget* make(const LibraryRow& row);
};

int libraryThumbnailHeight(int width);
// What a dragged source item carries: its id as plain text, nothing else.
QMimeData* libraryDragPayload(const std::string& sourceID);

QMenu* makeMediaItemMenu(MediaStudioModel& studio, const std::string& sourceID,
                         QWidget* parent = nullptr);
QMenu* makeTransitionMenu(MediaStudioModel& studio, const CustomTransition& transition,
                          QWidget* parent = nullptr);
QMenu* makeOverlayMenu(MediaStudioModel& studio, const OverlayItem& overlay,
                       QWidget* parent = nullptr);

}  // namespace qm
