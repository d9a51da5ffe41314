#pragma once
// PRegionView: the sample editor's region panel. Its table lists the edited clip's regions
// (the clip's events of class MRegionMarker, in the order of its event list) with their
// names, starts and ends; choosing a row makes that region the viewer's current one. The
// panel's four buttons add a region from the selection, remove the chosen one, select its
// frames and play it. The table's column layout is kept in the settings.

#include <cstdint>
#include <string>

#include "foundation/object/FShared.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/windows/UView.h"

namespace lumetra {

class MRegionMarker;
class PAudioClip;
class PRegionView;
class PSampleViewer;
class UColumnList;
class UMatrixView;
class UValue;

// The table's row source: it holds the edited clip (retained, this a dependent of it) and
// the viewer, and shows the clip's regions.
class PRegionListDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PRegionListDef, UMatrixDef)
public:
    enum : int32_t { kMarkColumn = 0, kDescriptionColumn = 1, kStartColumn = 2, kEndColumn = 3 };

    explicit PRegionListDef(PSampleViewer* viewer = nullptr);
    ~PRegionListDef() override;
    PRegionListDef(const PRegionListDef&) = delete;
    PRegionListDef& operator=(const PRegionListDef&) = delete;

    PAudioClip* getClip() const { return clip_; }
    PSampleViewer* getViewer() const { return viewer_; }
    void setViewer(PSampleViewer* viewer) { viewer_ = viewer; }
    // The viewer's clip, when it differs from the one held: the row selection goes.
    void takeViewerClip();
    int32_t countRegions() const;
    MRegionMarker* regionAt(int32_t row) const;
    // -1 when the region is not one of the clip's.
    int32_t rowOf(const MRegionMarker* region) const;
    // The region's start and end in the display format (a start counted from 1 where it
    // counts frames).
    static std::string positionText(int64_t frames, bool fromOne);

    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // A click on a region's name, start or end edits it in place.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    const char* getRowText(int32_t row) override;
    // The typed text of the edited cell, and the clip's changes: the row count follows.
    void update(CmObject* sender, int32_t hint) override;
    using UMatrixDef::update;
    // The in-place edit of a region's name, start or end in a cell.
    void startCellEdit(const URect& cell, int32_t column, int32_t row);
    // The text typed into a cell of the region's row: a new name ("Rename Region"), a start
    // ("Set Region Start", the end staying) or an end ("Set Region End"), each one undoable
    // step. An edge in the display format, kept inside the clip with at least one frame
    // between them; a text that names no time changes nothing.
    void takeTypedText(MRegionMarker* region, const char* typed);

private:
    void setClip(PAudioClip* clip);

    PSampleViewer* viewer_ = nullptr; // not counted: the window holds it
    PAudioClip* clip_ = nullptr;      // retained
    std::string rowText_;
    int32_t editColumn_ = kDescriptionColumn;
};

class PRegionView : public UView {
    LUMETRA_DECLARE_CLASS(PRegionView, UView)
public:
    enum : int32_t { kAddTag = 1000, kRemoveTag = 1001, kSelectTag = 1002, kPlayTag = 1003 };
    static constexpr const char* kSettingsSection = "PRegionView";
    static constexpr int32_t kSettingsVersion = 4;
    static constexpr int32_t kColumnFlags = 7;
    static const char* const kNeedsSelection;
    static const char* const kAlreadyExists;

    PRegionView();
    PRegionView(const PRegionView&) = delete;
    PRegionView& operator=(const PRegionView&) = delete;
    // The table's column layout into the settings.
    ~PRegionView() override;
    CmObject* clone() const override { return nullptr; }

    // Both are handed over before the view is attached (the table's row source holds the
    // viewer's clip).
    // None (the viewer going first): the view and its rows forget it.
    void setViewer(PSampleViewer* viewer);
    void setTable(UMatrixView* table);
    PSampleViewer* getViewer() const { return viewer_; }
    UMatrixView* getTable() const { return table_; }
    PRegionListDef* getListDef() const;
    // "addRegion", "removeRegion", "selectRegion", "playRegion": the buttons' values.
    UValue* getValue(const char* name) const;

    // The row source takes the viewer's clip; while shown, the rows follow it anew.
    void refresh();
    MRegionMarker* getSelectedRegion() const;
    // The selection as a new region "Region %d" (one undoable "Add Region"), its name then
    // edited in place; an alert without a selection or for an equal region. False when
    // nothing was added.
    bool addRegion();

    void onAttached(UView* parent) override;
    void onDetached(UView* parent) override;
    // The table's row selection, the time scale's display format and the buttons.
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;

    // The table for the panel's frame, its columns from the settings.
    static UMatrixView* createTable(const URect& frame, PSampleViewer* viewer);
    static UColumnList* defaultColumns();
    // The start-up hook "PRegionView": an empty section gets the default columns.
    static bool fillSettings();

private:
    void removeSelected();
    void selectSelected();
    void playSelected();
    int32_t rowCount() const;

    PSampleViewer* viewer_ = nullptr; // not counted
    UMatrixView* table_ = nullptr;    // not counted: a child of the panel
    UValue* buttons_[4] = {nullptr, nullptr, nullptr, nullptr};
    bool observingScale_ = false;
};

void registerRegionViewClasses();

} // namespace lumetra
