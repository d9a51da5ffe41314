#pragma once
// The event area of a closed folder's row: a track view over the folder's summary lane
// whose parts are drawn as miniatures of the events they cover, one lane per member track,
// and whose split and glue clicks edit those inner events. Parts move in time only, and
// the row takes no drag but its own.

#include <typeinfo>

#include "editors/eventframework/MEventImage.h"
#include "editors/timeview/MEditorConstructor.h"
#include "editors/tracklist/PTrackView.h"
#include "framework/editors/GManipulator.h"

namespace lumetra {

class MFolderDataTrack;

class PFolderTrackView : public PTrackView {
    LUMETRA_DECLARE_CLASS(PFolderTrackView, PTrackView)
public:
    // The class factory's view: no lane, no context.
    PFolderTrackView() : PFolderTrackView(nullptr, nullptr) {}
    // Draws through a folder image and hit-tests overlapping parts (0x2000).
    PFolderTrackView(MFolderDataTrack* lane, MEditContext* context);
    // Only the class itself: a kind below it without a clone of its own answers none.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(PFolderTrackView) ? new PFolderTrackView(*this) : nullptr;
    }

    // The parent list's snapping, then y := 0: parts move in time only.
    bool snapPoint(UPoint& point, CmObject* source) override;
    // Only drags this very row started.
    bool canAcceptDrop(const UPoint& where, UDragPack* drag) override;
    // A folder part dragged in the parent list: its contents copied (the copy modifier;
    // shared with the shared-copy one) or moved by the part's time delta, never before 0.
    bool onDrop(const UPoint& where, UDragPack* drag) override { return dropPart(where, drag) != 0; }
    // 2 copied ("Copy"), 1 moved ("Move Events"), 0 nothing done.
    int32_t dropPart(const UPoint& where, UDragPack* drag);

    // The lane of the current context, or none.
    MFolderDataTrack* currentLane() const;

    // "Track View" factory for a folder track: a new lane on the folder's context and a
    // new context on that lane.
    static CmObject* create(CmObject* folder, CmObject* context);
    // "Track Control View" factory for a folder track: the skin's "FolderTrackControls"
    // panel in track controls over named brush 9; none without the template.
    static CmObject* createControls(CmObject* folder, CmObject* context);
    static constexpr const char* kControlsTemplate = "FolderTrackControls";
    static constexpr int32_t kControlsBrush = 9;
    // The start-up hook's registrations (row view, row controls, the folder editor
    // constructor); answers true.
    static bool registerFolderTrackComponents();

protected:
    // The track view's copy, drawing through a folder image of its own.
    PFolderTrackView(const PFolderTrackView& other);
};

// Opens the editors of a folder part's contents: the part itself has no editor.
class MFolderEditorConstructor : public MEditorConstructor {
    LUMETRA_DECLARE_CLASS(MFolderEditorConstructor, MEditorConstructor)
public:
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(MFolderEditorConstructor) ? new MFolderEditorConstructor() : nullptr;
    }
    bool acceptsEvent(MEvent* event) override;
    bool openEditor(const CmContainer& contexts, CmLinkedList& windows) override { return openEditors(contexts, windows); }
    // The first folder part among the contexts: an edit context for each of its inner
    // events, opened through the registry; false without a part or when nothing opened.
    bool openEditors(const CmContainer& contexts, CmLinkedList& windows);
    using MEditorConstructor::openEditors;
};

class MFolderDataImage : public MEventImage, public GManipulationHandler {
    LUMETRA_DECLARE_CLASS(MFolderDataImage, MEventImage)
public:
    // A part's global start when it was first drawn (a double attribute).
    static constexpr uint32_t kDrawnStartId = 0x74727453; // 'Strt'
    // The view flag the drag feedback sets around drawing a moved part.
    static constexpr uint32_t kDraggedDrawing = 0x200;
    // A fill of named colour 7 is drawn with named brush 4 instead.
    static constexpr int32_t kPlainFill = 7;
    static constexpr int32_t kPlainFillBrush = 4;

    explicit MFolderDataImage(MTimeView* viewer = nullptr) : MEventImage(viewer) {}
    CmObject* clone() const override { return new MFolderDataImage(*this); }

    // One lane per member track; each inner event a box one pixel in from its lane.
    void drawContent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& rect,
                     const URect& drawRect, const URect& visibleRect) override;
    // Nothing edits a recording or locked folder; split and glue tools act at once.
    GManipulator* findManipulator(GTool* tool, const UPoint& point) override;
    // While sizing stretches, the select tool keeps its plain cursor over parts (shown
    // again when it had another); answers true. Otherwise the image's own cursor.
    bool updateCursor(const UPoint& point) override;

    // The inner events of the part under the point that straddle its (snapped) time, split
    // there as one "Split"; false when nothing was split.
    bool splitAt(const UPoint& point);
    // Per track, the last event of the part under the point glued to the first event of
    // its partner part, as one "Glue"; false when nothing was glued.
    bool glueAt(const UPoint& point);
    // The end of a drag on a part: a size drag resizes the inner events at the part's
    // edges as one "Size Events"; any other standard drag builds nothing of its own.
    bool sizeContents(GManipulator* manipulator);
    bool apply(GManipulator* manipulator) override { return sizeContents(manipulator); }

private:
    MFolderDataTrack* lane() const;
};

void registerFolderTrackViewClasses();

} // namespace lumetra
