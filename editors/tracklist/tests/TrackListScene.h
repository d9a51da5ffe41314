#pragma once
// The project window's event area as a user sees it: a track view list of five rows in an
// editor window over 0 .. 50 s, the locators at 5 s and 15 s, a range from 20 s to 30 s
// over rows 1 and 2 (which selects those rows), and events on every row. The headless seen
// test and the SDL2 twin open it on whatever window server is current.

#include <functional>
#include <memory>
#include <vector>

#include "editors/timeview/tests/TimeViewScene.h"
#include "editors/tracklist/PTrackViewList.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MModelServices.h"
#include "transport/TTime.h"
#include "platform/raster/PixelMap.h"
#include "ui/controls/UScrollView.h"

namespace lumetra {

class MEditContext;
class MEvent;
class MRoot;
class MTrackEvent;
class PTimeEditController;
class PTrackList;
class UDragPack;
class UWindow;

namespace ui {
class UiTestHost;
}

namespace testing {

// A transport device with two locator values the list depends on.
class LocatorTransport final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime& position) override
    {
        position_ = position;
        locates.push_back(position.convertInto(gSecondsDomain));
        return true;
    }
    TTime getPositionTime() override { return position_; }
    TTime getDisplayedPositionTime() const override { return position_; }
    bool isRunning() const override { return running; }
    bool isEditModeOn() const override { return editMode; }
    bool start() override
    {
        running = true;
        ++starts;
        return true;
    }
    bool stop() override
    {
        running = false;
        ++stops;
        return true;
    }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }
    TTime getLocator(int32_t tag) override { return tag == kLeftLocatorTag ? left : right; }
    void setLocator(int32_t tag, const TTime& time) override
    {
        (tag == kLeftLocatorTag ? left : right) = time;
        for (CmObject* listener : std::vector<CmObject*>(locatorListeners))
            listener->update(tag == kLeftLocatorTag ? &leftValue : &rightValue, 0);
    }
    void addLocatorListener(CmObject* listener) override { locatorListeners.push_back(listener); }
    void removeLocatorListener(CmObject* listener) override { std::erase(locatorListeners, listener); }
    bool isLocatorValue(const CmObject* sender) const override { return sender == &leftValue || sender == &rightValue; }

    bool running = false;
    bool editMode = false;
    int32_t starts = 0;
    int32_t stops = 0;
    std::vector<double> locates;
    std::vector<CmObject*> locatorListeners;
    TTime left{gSecondsDomain, 0.0};
    TTime right{gSecondsDomain, 0.0};
    TTime leftValue, rightValue; // the two values' identities

private:
    TTime position_;
};

// The editor unit whose view is the track view list, 400 pixels wide, in a scroll view.
class TrackListUnit : public GEditUnitController {
public:
    TrackListUnit(PTrackList* list, MEditContext* context) : list_(list), context_(context) {}
    UView* createView(const URect& rect) override
    {
        auto* frame = new GEditFrame(rect, this);
        view = makeList();
        scroll = new lumetra::UScrollView(URect(0, 0, kClientWidth, 120), 0, view, 16);
        frame->addChild(scroll);
        addSubController(view);
        return frame;
    }
    virtual PTrackViewList* makeList() { return new PTrackViewList(list_, context_); }
    PTrackViewList* view = nullptr;
    lumetra::UScrollView* scroll = nullptr;

protected:
    PTrackList* list_;
    MEditContext* context_;
};


// What the list should show, put together from the list without rows and each row drawn
// alone over it (shot captures the window as it is).
raster::PixelMap paintRowsAlone(PTrackViewList* list, const std::function<raster::PixelMap()>& shot);

// The window as the host's server shows it now (drawing flushed, nothing redrawn), as a
// 32-bit copy.
raster::PixelMap captureShown(ui::UiTestHost& host, UWindow* window);

class TrackListScene {
public:
    TrackListScene();
    ~TrackListScene();
    UWindow* window() const { return window_; }
    PTrackViewList* list() const;
    const std::vector<MTrackEvent*>& tracks() const { return tracks_; }
    // A closed folder "Drums" of three tracks below the rows (2 .. 20, 6 .. 14 and
    // 10 .. 24 s), shown through its folder row.
    void addClosedFolder();
    // Twenty selected events of 1 s on rows 0 .. 2 from 1 s, 3 s apart, shown as a drag
    // of their end edges previews them: each end moved half a second by the preview's
    // own command, carried out without undo.
    void showSizePreview();
    // The first event of row 0 in the middle of a slip: its offset's label beside the
    // mouse at 3 s, drawn into the window by the slip's own text hook; false when no
    // label was drawn.
    bool showSlipLabel();
    // The first events of rows 0 and 1 selected and dragged 40 pixels right and one row
    // down: the list's outline feedback drawn into the window; false without it.
    bool showDropOutline();
    // A drag from elsewhere over row 1 at 60 pixels: the insert marker of the given
    // marker width drawn into the window; false without it.
    bool showInsertMarker(int32_t width);
    // The first events of rows 0 and 1 dragged one row down with a shuffle snapper: the
    // row markers drawn into the window; false without them.
    bool showRowMarkers();

protected:
    // The window and its empty list only, for scenes that bring their own rows.
    explicit TrackListScene(bool withRows);
    MRoot* root() const { return root_; }

private:
    std::unique_ptr<LocatorTransport> transport_;
    MRoot* root_ = nullptr;
    MEditContext* context_ = nullptr;
    PTimeEditController* editor_ = nullptr;
    TrackListUnit* unit_ = nullptr;
    UWindow* window_ = nullptr;
    std::vector<MTrackEvent*> tracks_; // the root holds them
    UDragPack* drag_ = nullptr;
};

} // namespace testing
} // namespace lumetra
