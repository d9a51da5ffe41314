#pragma once
// The project window's overview strip: the time overview of the whole project with a
// miniature of it, one band per track row and one box per event in the event's colour.
// The miniature is drawn once into a bitmap and copied on every paint; it is made again
// when the width changes, when the root reports a change of its track contents and when
// the project document changes.

#include "editors/timeview/PTimeOverview.h"

namespace lumetra {

class MEditContext;
class MRoot;
class PTrackList;
class UBitmap;

class PArrangeOverview : public PTimeOverview {
    LUMETRA_DECLARE_CLASS(PArrangeOverview, PTimeOverview)
public:
    // Bands are at least this high, however many rows share the height.
    static constexpr int32_t kMinBand = 4;
    static constexpr int32_t kBackground = 1;
    static constexpr int32_t kEventFallback = 7;
    static constexpr int32_t kFrameColour = 0;
    // The root's track-content change bit that rebuilds the miniature.
    static constexpr uint32_t kContentChanged = 0x10;

    PArrangeOverview() : PArrangeOverview(URect(), nullptr, nullptr, nullptr) {}
    // Over the track list (not retained; its source is the project's root) with a time
    // scale of its own that follows the controller's range.
    PArrangeOverview(const URect& frame, PTrackList* list, MEditContext* context,
                     PTimeEditController* controller = nullptr);
    ~PArrangeOverview() override;
    CmObject* clone() const override { return nullptr; }

    PTrackList* getTrackList() const { return list_; }
    MEditContext* getEditContext() const { return context_; }
    UBitmap* getPicture() const { return picture_; }
    // Draws the miniature into the picture (made anew only when the width changed).
    void render();
    // render, then the whole view drawn at once in its window.
    void redraw();

    using PTimeOverview::update;
    void update(CmObject* sender, int32_t hint) override;
    void onResized(const URect& oldBounds) override;
    void onAttached(UView* parent) override;
    void onDetached(UView* parent) override;
    void drawOverviewContent(UDrawDevice& port, const URect& area) override;

private:
    MRoot* root() const;
    void follow(bool on);

    PTrackList* list_ = nullptr;
    MEditContext* context_ = nullptr; // retained
    UBitmap* picture_ = nullptr;      // owned
    MRoot* followed_ = nullptr;       // the root this view is a dependent of
};

void registerArrangeOverviewClasses();

} // namespace lumetra
