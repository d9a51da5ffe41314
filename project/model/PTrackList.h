#pragma once
// The track list: the model behind the rows of the project window, one entry per visible
// track row in display order (the project's tracks, an open folder's tracks after it, a
// track's shown automation lanes after those). It keeps the row heights with their limits
// and the common height value a slider edits, in pixels or in whole rows; a row scale with
// one size per entry; the vertical scroll value the row views share. It rebuilds itself
// when the project's track structure changes, keeps the selection in the tracks' own
// flags, mirrors the mixer's channel selection into it, announces every selection change
// once per pass and lets an active solo follow the selection.
//
// What it needs of windows and track controllers goes through PTrackListHooks; headless
// nothing is installed: no announcement reaches a window and no track has a solo value.

#include "model/MEvent.h"
#include "model/MTrackListModel.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace lumetra {

class CmLinkedList;
class FMessage;
class GAction;
class MDataNode;
class MTrackEvent;
class PTrackList;
class UIntValue;
class UScale;
class UScrollValue;
class UValue;

class PTrackListHooks {
public:
    virtual ~PTrackListHooks() = default;
    // "Selection Changed" for every window (the message stays the caller's).
    virtual void announceSelection(FMessage* message) { (void)message; }
    // The "solo" value of the track's controller; none when it has none.
    virtual UValue* getSoloValue(MTrackEvent* track) { (void)track; return nullptr; }
    virtual bool isSoloActive() { return false; }
    virtual bool isShiftDown() { return false; }
    // Whether a registered view is a row's track controls (which a selection redraws).
    virtual bool isTrackControls(CmObject* view) { (void)view; return false; }
    virtual void invalidate(CmObject* view) { (void)view; }
    // Offers the action message to a track's controller or a view; true when handled.
    virtual bool offer(CmObject* receiver, FMessage* message)
    {
        (void)receiver;
        (void)message;
        return false;
    }
    // The row scroll view around a view: the view's visible top in row coordinates and the
    // scroll view's height; false when the view lies in no scroll view.
    virtual bool getRowArea(CmObject* view, int32_t& top, int32_t& height)
    {
        (void)view;
        (void)top;
        (void)height;
        return false;
    }
    // The window a registered view sits in; none outside a window.
    virtual CmObject* getWindow(CmObject* view) { (void)view; return nullptr; }
    // Defers the window's updates; answers whether they were deferred already.
    virtual bool deferUpdates(CmObject* window) { (void)window; return false; }
    // Puts the deferral back as it was; a window that was not deferred before redraws at
    // once when asked to.
    virtual void restoreUpdates(CmObject* window, bool wasDeferred, bool redraw)
    {
        (void)window;
        (void)wasDeferred;
        (void)redraw;
    }
    // The number dialog; false when cancelled (headless: always).
    virtual bool askNumber(const char* title, const char* label, int32_t initial, int32_t min, int32_t max,
                           int32_t& number)
    {
        (void)title;
        (void)label;
        (void)initial;
        (void)min;
        (void)max;
        (void)number;
        return false;
    }
};

class PTrackListEntry : public FShared {
    LUMETRA_DECLARE_CLASS(PTrackListEntry, FShared)
public:
    // For the class registry: no track, no list.
    PTrackListEntry() : PTrackListEntry(nullptr, nullptr) {}
    PTrackListEntry(MTrackEvent* track, PTrackList* list);
    PTrackListEntry(const PTrackListEntry&) = delete;
    ~PTrackListEntry() override;
    CmObject* clone() const override { return nullptr; }

    MTrackEvent* getTrackEvent() const { return track_; }
    PTrackList* getTrackList() const { return list_; }
    bool isSelected() const;
    void setSelected(bool on);
    void addView(CmObject* view);
    void removeView(CmObject* view);
    int32_t getViewCount() const { return int32_t(views_.size()); }
    CmObject* getView(int32_t index) const;
    int32_t getHeight() const { return height_; }
    // True when the height changed.
    bool setHeight(int32_t pixels);
    int32_t getRows() const;
    bool setRows(int32_t rows);
    int32_t getMinHeight() const { return minHeight_; }
    int32_t getMaxHeight() const { return maxHeight_; }

private:
    // From the clamp to the maximum on.
    bool applyHeight(int32_t pixels);

    int32_t minHeight_;
    int32_t maxHeight_;
    PTrackList* list_;           // not retained
    std::vector<CmObject*> views_; // not retained
    MTrackEvent* track_;         // retained
    int32_t height_;
};

class PTrackList : public MTrackListModel {
    LUMETRA_DECLARE_CLASS(PTrackList, GModel)
public:
    static constexpr int32_t kRowPixels = 17;
    static constexpr int32_t kMinPixels = 13;
    static constexpr int32_t kMaxPixels = 376;
    static constexpr int32_t kDefaultPixels = 36;
    static constexpr int32_t kMaxRows = 22;
    static constexpr int32_t kDefaultRows = 2;
    static constexpr int32_t kUnitSize = 35;
    static constexpr int32_t kPassMessage = 1000;
    // Flags. While a row's height is dragged the views of the rows leave room for 20 more
    // rows below the last, keeping their scroll range as it was.
    static constexpr uint16_t kHeightDrag = 0x1;
    static constexpr int32_t kHeightDragRows = 20;
    static constexpr uint16_t kSelectionPending = 0x2;
    static constexpr uint16_t kSnapped = 0x4;
    static constexpr uint16_t kMixerPending = 0x8;
    // Track flags: a folder open, an automation lane shown; a lane never listed.
    static constexpr uint32_t kTrackOpen = 0x20;
    static constexpr uint32_t kTrackHidden = 0x2000;
    static constexpr uint32_t kMinRowsKey = eventAttributeId("MinR");
    static constexpr uint32_t kMaxRowsKey = eventAttributeId("MaxR");

    // Rows and pixels: n rows are 17n + 2 pixels (0 rows 13); h pixels are (h + 8) / 17
    // rows (0 up to 13).
    static int32_t pixelsOfRows(int32_t rows) { return rows >= 1 ? kRowPixels * rows + 2 : kMinPixels; }
    static int32_t rowsOfPixels(int32_t pixels) { return pixels <= kMinPixels ? 0 : (pixels + 8) / kRowPixels; }
    static int32_t snapped(int32_t pixels) { return (pixels + 8) / kRowPixels * kRowPixels + 2; }

    static void setHooks(PTrackListHooks* hooks);
    static PTrackListHooks& hooks();

    explicit PTrackList(MRoot* source = nullptr);
    PTrackList(const PTrackList&) = delete;
    ~PTrackList() override;
    CmObject* clone() const override { return nullptr; }

    void setSource(MRoot* root) override;
    MRoot* getSource() const override { return source_; }
    void mixerSelectionChanged() override;
    void refreshControls(MEvent* track) override;

    int32_t getEntryCount() const { return int32_t(entries_.size()); }
    PTrackListEntry* getEntry(int32_t index) const;
    PTrackListEntry* findEntry(const MEvent* track) const;
    int32_t indexOfEntry(const PTrackListEntry* entry) const;
    bool containsEntry(const PTrackListEntry* entry) const { return indexOfEntry(entry) >= 0; }
    void setTrackSelected(MTrackEvent* track, bool on);
    int32_t removeTrack(MEvent* track);
    UScale* getScale() const { return scale_; }
    UIntValue* getHeightValue() const { return heightValue_; }
    UScrollValue* getScrollValue() const { return scrollValue_; }
    void relayout(bool notify);
    void deselectAll();
    PTrackListEntry* getFirstSelected() const;
    void selectionChanged();
    void setSnapped(bool on);
    bool isSnapped() const { return flags_ & kSnapped; }
    uint16_t getFlags() const { return flags_; }
    void setHeightDragging(bool on) { flags_ = on ? uint16_t(flags_ | kHeightDrag) : uint16_t(flags_ & ~kHeightDrag); }
    bool isHeightDragging() const { return flags_ & kHeightDrag; }

    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    // The list of an older project file: read and dropped.
    bool read(FArchive& archive) override;
    // Nothing is stored: the list is rebuilt from the tracks.
    bool write(FArchive& archive) override;

private:
    PTrackListEntry* collect(MDataNode* node, std::vector<PTrackListEntry*>& rows, PTrackListEntry* anchor);
    void rebuild();
    void heightValueChanged();
    void handlePass();
    void resyncFromMixer();
    void soloFollowsSelection();
    bool forwardAction(FMessage* message);
    // A "Project"/"TrackColor" sub-action of the project window's colour command: step 0
    // applies the colour to the entry "Index" names, 1 undoes, 2 redoes.
    int32_t colorTrack(GAction* action, int32_t step);
    // The zoom actions and "Zoom Vertical" (PTrackListZoom.cpp): 1 done, -1 refused, 0 not
    // a zoom.
    int32_t zoomAction(FMessage* message, GAction* action, bool perform);
    int32_t zoomSelectedRows(const char* name);
    int32_t zoomRowCount(CmObject* view, int32_t rows);
    int32_t zoomTrackCount(CmObject* view, int32_t tracks, bool full);
    int32_t zoomVertical(FMessage* message);
    // The entry whose span [y, y + height] holds the pixel; -1 when none does.
    int32_t entryAtPixel(int32_t pixel) const;
    void post();
    void markPending(uint16_t flag);

    std::vector<PTrackListEntry*> entries_; // one reference each
    MRoot* source_ = nullptr;              // not counted
    UScale* scale_ = nullptr;
    UIntValue* heightValue_ = nullptr;
    int32_t cachedHeight_ = 0;
    UScrollValue* scrollValue_ = nullptr;
    uint16_t flags_ = 0;
    // The track to entry table while a rebuild collects the rows.
    std::unordered_map<const MEvent*, PTrackListEntry*>* lookup_ = nullptr;
};

void registerTrackListViewModelClasses();

} // namespace lumetra
