#pragma once
// The list editor's event display: beside the list, each row's item as a bar between its
// start and its end on the ruler's time axis (events without a length as short bars), in
// the list's row and scrolled with it.

#include <cstdint>

#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MEventViewer.h"

namespace lumetra {

class GFolderViewer;
class MEditContextHolder;

class PListViewer : public MEventViewer {
    LUMETRA_DECLARE_CLASS(PListViewer, MEventViewer)
public:
    // An event without a length is a bar this wide.
    static constexpr int32_t kPointWidth = 5;
    // The project's tracks: no item has a bar.
    static constexpr int32_t kProjectView = 12;
    static constexpr int32_t kRowLineColour = 7; // Gray 50

    PListViewer() = default;
    // Follows the list (retained) on the holder's contexts.
    PListViewer(GFolderViewer* list, const MEditContextHolder& holder);
    PListViewer(const PListViewer&) = delete;
    PListViewer& operator=(const PListViewer&) = delete;
    ~PListViewer() override;
    CmObject* clone() const override { return nullptr; }

    // The item's row ('Indx' the list numbered) and its time span.
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay* display = nullptr) override;
    // The item of the row under the point when the point lies within its bar.
    bool findEventAt(const UPoint& point, MEvent*& event, MEditContext*& context) override;
    void update(CmObject* sender, int32_t hint) override;
    using MEventViewer::update;
    // The ruler's grid, then a line under each of the list's rows.
    bool drawGrid(UDrawDevice& port, const URect& area) override;
    void drawRowLines(UDrawDevice& port, const URect& area);

    void setViewKind(int32_t kind) { viewKind_ = kind; }
    int32_t getViewKind() const { return viewKind_; }
    GFolderViewer* getListViewer() const { return list_; }

    // The event's row in the list by walking it; -1 when the list does not show it.
    int32_t rowOfEvent(const MEvent* event) const;

private:
    GFolderViewer* list_ = nullptr; // counted
    int32_t viewKind_ = 0;
};

// The bars of the list editor: filled with the event's colour, framed (selected ones in the
// selection colour) with a shadow along the bottom and right edges.
class MListEditEventImage : public MEventImage {
    LUMETRA_DECLARE_CLASS(MListEditEventImage, MEventImage)
public:
    explicit MListEditEventImage(MTimeView* viewer = nullptr) : MEventImage(viewer) {}
    CmObject* clone() const override { return new MListEditEventImage(*this); }
    bool drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                   const URect& drawRect, const URect& visibleRect, const MEventDisplay* display = nullptr) override;
};

void registerListViewerClasses();

} // namespace lumetra
