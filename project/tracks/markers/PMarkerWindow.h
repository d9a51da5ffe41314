#pragma once
// The marker window: one project's markers in a table (number, position, end, length,
// description), an arrow on the row of the song position, a click on the arrow column
// locating to a marker or recalling a cycle marker into the locators, the number, position
// and description edited in place, and buttons that add, remove and move markers. "Show"
// lists all markers, the position and locator markers, or the cycle markers. Every change
// is one undoable command of the project.
//
// PMarkerListDef is the table's definition over the marker device; the window and the
// marker track's inspector share it.

#include <cstdint>
#include <string>

#include "ui/controls/UBaseView.h"
#include "ui/controls/UMatrixDef.h"

namespace lumetra {

class MAccessor;
class MMarkerEvent;
class PMarkerDevice;
class PTimeScale;
class TTime;
class UColumnList;
class UControl;
class UMatrixView;
class UValue;
class UWindow;

class PMarkerListDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PMarkerListDef, UMatrixDef)
public:
    enum Column : int32_t { kArrowColumn, kIdColumn, kPositionColumn, kEndColumn, kLengthColumn, kDescriptionColumn };
    enum ShowMode : int32_t { kShowAll, kShowPositions, kShowCycles };
    // The in-place fields' tags.
    static constexpr int32_t kIdTag = 1001;
    static constexpr int32_t kPositionTag = 1002;
    static constexpr int32_t kDescriptionTag = 1005;
    static constexpr int32_t kMinId = 1;
    static constexpr int32_t kMaxId = 10000;
    static constexpr int32_t kTextTop = 3;
    // The settings the tables keep their column arrangement in (and the window its place).
    static constexpr const char* kSettingsSection = "MarkerPanel";
    static constexpr int32_t kSettingsVersion = 2;
    static constexpr int32_t kColumnCount = 6;
    static constexpr int32_t kMaxColumnWidth = 32767;

    // Follows the device (its marker list) and the time scale (its format); either may be
    // none for the class registry's instance.
    PMarkerListDef(PMarkerDevice* device, PTimeScale* scale);
    ~PMarkerListDef() override;

    // The marker table over a new definition, in the given frame and view flags, with the
    // stored column arrangement; none when the settings hold none.
    static UMatrixView* createView(const URect& frame, PMarkerDevice* device, PTimeScale* scale, int32_t flags);
    // The arrangement every new table starts with.
    static UColumnList* defaultColumns();
    // Puts into "MarkerPanel" what it lacks: "Location", "Size" and "Columns" (a stored
    // arrangement that is not usable counts as lacking).
    // False when the settings are closed.
    static bool fillSettings();
    // Each of the six columns once, widths 1 .. kMaxColumnWidth, minimum widths at most that.
    static bool isUsableArrangement(const UColumnList* columns);
    // A copy of the stored arrangement (the caller's reference); none without one.
    static UColumnList* storedColumns();

    void setShowMode(int32_t mode);
    int32_t getShowMode() const { return showMode_; }
    // The number of listed markers and the row-th of them (none outside).
    int32_t countListed() const;
    MMarkerEvent* markerAt(int32_t row) const;
    int32_t rowOf(const MMarkerEvent* marker) const;
    // The row of the song position's arrow for a time: the marker starting at it, else
    // the last one before it, at least row 0; -1 without a table, rows or listed markers.
    int32_t currentRow(const TTime& time) const;
    int32_t getCurrentRow() const { return currentRow_; }
    int32_t getEditedRow() const { return editedRow_; }
    // The text a cell shows (nothing for columns without text).
    void cellText(int32_t column, MMarkerEvent* marker, char* text, size_t size) const;
    // Rows count anew after a change of the device or the show mode.
    void refresh();

    using UMatrixDef::update;
    // The device: the rows count anew; the time scale: a redraw; an in-place field's value:
    // the edit applied to the edited row's marker.
    void update(CmObject* sender, int32_t hint) override;
    // "Locate" from the transport device moves the arrow.
    bool handleMessage(FMessage* message) override;
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // The arrow column locates or recalls; number, position and description open a field
    // (number and description only on a marker that may be removed).
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    const char* getRowText(int32_t row) override;
    // Letting go of a table stores its column arrangement under "Columns".
    void setView(UMatrixView* view) override;

    PMarkerDevice* getDevice() const { return device_; }

    // The edits of the in-place fields, on the edited row's marker; false when nothing
    // changed.
    bool setIdOfEditedRow(int32_t id);
    bool moveEditedRowTo(const TTime& time);
    bool renameEditedRow(const char* name);

private:
    // The device's track's node with the show mode's filter; the caller releases it.
    MAccessor* listedMarkers() const;
    void openField(const URect& cell, UValue* value, int32_t tag);
    void closeField();
    MMarkerEvent* editedMarker() const;
    void lengthText(MMarkerEvent* marker, char* text, size_t size) const;

    PMarkerDevice* device_ = nullptr; // retained
    PTimeScale* scale_ = nullptr;     // retained
    int32_t currentRow_ = -1;
    int32_t showMode_ = kShowAll;
    int32_t editedRow_ = -1;
    std::string rowText_;
};

class PMarkerWindow : public UBaseView {
    LUMETRA_DECLARE_CLASS(PMarkerWindow, UBaseView)
public:
    static constexpr int32_t kAddTag = 1000;
    static constexpr int32_t kRemoveTag = 1001;
    static constexpr int32_t kMoveTag = 1002;
    static constexpr int32_t kShowTag = 1003;
    static constexpr uint32_t kPaneFlags = 0x430ff;
    static constexpr int32_t kTableFlags = 0x20101a;
    static constexpr int32_t kPaneWidth = 275;

    // The class registry's window: no device, no table.
    PMarkerWindow();
    // The complete window over the device's markers; the time scale gives the times'
    // format (none: the track's own).
    PMarkerWindow(PMarkerDevice* device, PTimeScale* scale);
    ~PMarkerWindow() override;
    CmObject* clone() const override { return nullptr; }

    using UBaseView::update;
    // The table's selection enables "Remove"; the buttons and the menu act.
    void update(CmObject* sender, int32_t hint) override;
    // "ModelCompare" answers for the device; the transport's "Insert Marker" adds one.
    bool handleMessage(FMessage* message) override;
    // The window's questions to its pane: "ModelCompare" as above.
    int32_t handleContentMessage(FMessage* message) override;

    // The window over the device's markers: an open one comes to the front, else a new one
    // in a window of its stored kind, attached to the given window when there is one.
    static UWindow* open(PMarkerDevice* device, PTimeScale* scale, UWindow* attachTo, bool show);
    // Gives the marker device its way to open the window (unattached).
    static void installWindowMaker();

    // A position marker at the song position ("Cycle Markers": a cycle marker over the
    // locators), its row selected and its description ready for typing.
    bool addMarker();
    // Every selected marker that may be removed, as one "Remove Marker".
    bool removeSelected();
    // The first selected marker not locked in position to the song position.
    bool moveSelectedToPosition();
    // Whether a selected row holds a marker that may be removed.
    bool canRemoveSelection() const;

    PMarkerDevice* getDevice() const { return device_; }
    UMatrixView* getTable() const { return table_; }
    PMarkerListDef* getDefinition() const;
    UControl* getRemoveButton() const { return removeButton_; }
    UValue* getShowValue() const { return showValue_; }
    UView* getShowMenu() const { return showMenu_; }

private:
    UControl* addButton(const char* title, int32_t tag, const URect& at);

    PMarkerDevice* device_ = nullptr; // not retained
    UMatrixView* table_ = nullptr;    // held by the view tree
    UControl* removeButton_ = nullptr;
    UView* showMenu_ = nullptr;   // held by the view tree
    UValue* showValue_ = nullptr; // one reference
};

void registerMarkerWindowClasses();

} // namespace lumetra
