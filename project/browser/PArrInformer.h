#pragma once
// The project browser's tree informer: it shows one project as a tree of browse
// links (the root, its tracks with their parts and events, the tempo and
// signature tracks, the automation below tracks and device tracks), chooses the
// table's column set, insert items and filter for the container the table
// lists, filters its rows, and edits the project through its rows: renames,
// drops, moves between containers of one kind, removals and new objects at the
// song position, each an undoable command. It keeps the tree in step with the
// project, re-reading only the entries whose content changed.
//
// The MIDI list editor builds it in list mode: the rows then carry transient
// row numbers, the table gets an arrow column, and a type mask, a filter mode
// and prototype events decide which events are listed.

#include "framework/trees/GTreeInformer.h"
#include "project/browser/PArrBrowseLink.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class FDefaults;
class GFolderViewer;
class GTree;
class GTreeEntry;
class LeEventFilter;
class MContext;
class MEditContext;
class MEvent;
class MMidiEvent;
class PSysexChunk;
class MRoot;
class PAudioClip;
class TTime;
class TTimeDomain;
class TTimeDomainValue;
class UColumnList;
class UStringListValue;
class UValue;
class UWindow;

class PArrInformer : public GTreeInformer {
    LUMETRA_DECLARE_CLASS(PArrInformer, GTreeInformer)
public:
    // The settings section of the column sets and the filters' choices.
    static constexpr const char* kSection = "PArrInformer";
    static constexpr int32_t kSectionVersion = 20;
    // Informer option: only folder tracks have children.
    static constexpr int32_t kFoldersOnly = 0x20;

    // View kinds: the column set the table shows for a container's contents.
    enum ViewKind : int32_t {
        kViewUndefined = 0,
        kViewDefault = 1,
        kViewMarkerTrack = 2,
        kViewAudioTrack = 3,
        kViewVideoTrack = 4,
        kViewMidiPart = 5,
        kViewTempoTrack = 6,
        kViewSignatureTrack = 7,
        kViewAutomationTrack = 8,
        kViewAnyEvent = 9,
        kViewAudioEvent = 10,
        kViewMidiTrack = 11,
        kViewRoot = 12,
        kViewKindCount = 13
    };
    // Insert kinds: what the insert pop-up offers.
    enum InsertKind : int32_t {
        kInsertNone = 0,
        kInsertMidiTrack = 1,
        kInsertMarkerTrack = 2,
        kInsertAudioTrack = 3,
        kInsertMidiPart = 4,
        kInsertTempoTrack = 5,
        kInsertSignatureTrack = 6,
        kInsertRoot = 7,
        kInsertAudioEvent = 8
    };
    // Filter kinds.
    enum FilterKind : int32_t {
        kFilterNone = 0,
        kFilterMidiPart = 100,
        kFilterAudioEvent = 101,
        kFilterMarkerTrack = 104
    };
    // Bits of the list editor's type mask: a set bit hides the type.
    enum TypeMask : int32_t {
        kMaskNotes = 1,
        kMaskProgramChanges = 2,
        kMaskControllers = 4,
        kMaskAfterTouch = 8,
        kMaskPitchBends = 16,
        kMaskSysex = 32,
        kMaskPolyPressure = 64
    };
    // The list editor's filter modes.
    enum FilterMode : int32_t { kModeNothing = 0, kModeEventTypes = 1, kModeControllerTypes = 2, kModeChannels = 3 };
    // Tags of the browser window's buttons.
    static constexpr int32_t kExpandAllTag = 20000;
    static constexpr int32_t kCollapseAllTag = 20001;
    static constexpr int32_t kInsertTag = 20002;
    // Above this many events a rebuild shows the busy cursor.
    static constexpr int32_t kBusyRebuildEvents = 200;
    // The arrow column of the list editor.
    static constexpr const char* kArrowTitle = "L";
    static constexpr int32_t kArrowWidth = 20;
    // Column option: fixed width.
    static constexpr int32_t kFixedColumn = 8;
    // Column flag the stored sets of the list editor's MIDI view carry on all but
    // the last.
    static constexpr int32_t kStoredColumnFlag = 4;

    // The class registry's: no tree, no project.
    PArrInformer();
    // Attaches itself to the tree and shows the root (retained); the informer
    // becomes a dependent of the root, of the project document that owns it and
    // of the transport's display-format value.
    PArrInformer(GTree* tree, MRoot* root, bool listMode);
    PArrInformer(const PArrInformer&) = delete;
    PArrInformer& operator=(const PArrInformer&) = delete;
    // Stores the column set and the filter's choice of what is listed, then lets
    // go.
    ~PArrInformer() override;
    CmObject* clone() const override { return nullptr; }

    // A tree for the root: its root entry holds a new root link, and every entry
    // releases its link when it goes. One reference for the caller.
    static GTree* createTree(MRoot* root);

    // --- The tree (PArrInformer.cpp)
    bool getTitle(CmObject* link, CmStr& title) override;
    int32_t getIcon(CmObject* link, bool expanded, CmObject*& icon) override;
    // The column set for the container the folder viewer lists; true when
    // `columns` received another set. Also switches the insert items and the
    // filter.
    bool getColumns(CmObject* link, UColumnList* columns, bool forFolderView) override;
    bool getColumnList(CmObject* link, UColumnList* columns, bool forFolderView)
    {
        return getColumns(link, columns, forFolderView);
    }
    bool hasChildren(CmObject* link) override;
    // The filter.
    bool isVisible(GTreeEntry* entry) override;
    bool isShown(GTreeEntry* entry) { return isVisible(entry); }
    // The filter kind, item and type mask; none while an event filter or the marker kinds
    // (which follow the events' contents) decide.
    bool getVisibilityKey(uint64_t& key) override;
    // Out-flag 0x2 keeps the children in the given order.
    bool getChildren(CmObject* link, CmContainer& list, int32_t& outFlags) override;
    // 1 has children, 0 none, -1 ask hasChildren.
    int32_t countChildren(CmObject* link, bool viewerOption) override;
    int32_t childrenHint(CmObject* link, bool viewerOption) { return countChildren(link, viewerOption); }
    // 1 with the arrow column, else 0.
    int32_t getTitleColumn() override;

    void setInsertValue(UStringListValue* value);
    // Takes over the caller's reference; the informer listens to it.
    void setFilterValue(UStringListValue* value);
    void setTypeMaskValue(UValue* value);
    void setDisplayFormatValue(TTimeDomainValue* value);
    // Made on first use, owned by the informer.
    UStringListValue* getFilterModeValue();
    bool addFilterPrototype(MEvent* event);
    // Lets a filtered-out event be listed (the list editor inserted it); true
    // when the filter or the type mask changed for it.
    bool showEntry(GTreeEntry* entry);
    int32_t getViewKind(CmObject* link) const;
    int32_t getViewKindOfEntry(GTreeEntry* entry) const;
    int32_t getInsertKind(CmObject* link) const;
    int32_t getFilterKind(CmObject* link) const;
    void setInsertKind(int32_t kind);
    MEditContext* getEntryContext(GTreeEntry* entry) const;
    bool passesFilter(CmObject* event, uint32_t kind, uint32_t parentKind);

    // Start-up hook "PArrInformer", at every program's start: the eleven default column
    // sets and the filters' start choices, written into an empty settings section.
    static bool registerDefaults();
    // The settings key of a view kind; none for 0 and outside the kinds.
    static const char* viewKindKey(int32_t viewKind);
    // The settings key of a filter kind's choice; none for 0 and unknown kinds.
    static const char* filterKey(int32_t filterKind);
    // The items of an insert or filter kind, untranslated; the root's are the
    // "Track Class" components and are not listed here.
    static std::vector<const char*> insertItems(int32_t insertKind);
    static std::vector<const char*> filterItems(int32_t filterKind);
    // The default column set stored under a view kind (the caller releases it);
    // none for 0 and 12, which share 9's.
    static UColumnList* createDefaultColumns(int32_t viewKind);
    // The system-exclusive editor a sysex Comment cell opens, run on the event's bytes: the
    // changed bytes (one reference for the caller) or none. Without one the bytes are
    // typed as hex in a prompt.
    using SysexEditor = PSysexChunk* (*)(MMidiEvent* event, MEditContext* context);
    static void setSysexEditor(SysexEditor editor);
    static SysexEditor getSysexEditor();

    // --- Edits and change handling (PArrInformerEditing.cpp)
    // Renames the object of the tree entry that holds the link.
    bool setTitle(CmObject* link, const char* text) override;
    bool rename(GTreeEntry* entry, const char* text);
    bool canRename(CmObject* link) override;
    // Copies of foreign objects dropped on a track or part, at the song position.
    bool insertObjects(CmContainer& objects, GTreeEntry* entry) override;
    bool canInsert(CmObject* source, CmObject* link) override;
    bool canDrop(CmObject* source, CmObject* link) { return canInsert(source, link); }
    bool moveObjects(CmContainer& links, CmObject* sourceLink, CmObject* targetLink) override;
    bool moveEntries(CmContainer& links, CmObject* sourceLink, CmObject* targetLink)
    {
        return moveObjects(links, sourceLink, targetLink);
    }
    // 1 the removals were performed; -1 nothing to undo was done or the user
    // cancelled.
    int32_t removeSelection(CmContainer& entries) override;
    int32_t removeEntries(CmContainer& entries) { return removeSelection(entries); }
    bool canRemove(CmObject* link, bool asChild) override;
    void collectObjects(CmContainer& entries, CmContainer& list);
    CmObject* getObject(GTreeEntry* entry) const;
    // The first entry below the start (asking the informer for children) whose
    // link shows the object.
    GTreeEntry* findEntry(GTreeEntry* startEntry, CmObject* object);
    using GTreeInformer::collectEntries;
    void collectEntries(GTreeEntry* startEntry, CmContainer& list, const CmContainer& objects);
    void update(CmObject* sender, int32_t hint) override;

    // A new object for the entry at the song position.
    virtual CmObject* insertNew(GTreeEntry* entry);
    // A new object of the insert item for the entry at the position; none when
    // the entry is not the listed container's kind or nothing fits.
    CmObject* insertNewAt(GTreeEntry* entry, const TTime& position);
    // The folder viewer sized and redrawn, then every listener told (hint 1).
    void refreshViews();
    void addListener(CmObject* listener);
    void setDisplayDomain(const TTimeDomain& domain);
    CmObject* getEntryData(GTreeEntry* entry, uint32_t* flagsOut) const;
    void renumberEntries(GTreeEntry* entry, GTree* tree);
    bool setChannelForNewEvent(MContext* context, MEvent* event);

    // --- Fields
    MRoot* getRoot() const { return root_; }
    UStringListValue* getInsertValue() const { return insertValue_; }
    UStringListValue* getFilterValue() const { return filterValue_; }
    TTimeDomainValue* getDisplayFormatValue() const { return displayFormatValue_; }
    UValue* getTypeMaskValue() const { return typeMaskValue_; }
    int32_t getCurrentViewKind() const { return viewKind_; }
    int32_t getCurrentInsertKind() const { return insertKind_; }
    int32_t getCurrentFilterKind() const { return filterKind_; }
    LeEventFilter* getEventFilter() const { return eventFilter_; }
    const std::vector<MEvent*>& getPrototypes() const { return prototypes_; }
    UColumnList* getCurrentColumnList() const { return columnList_; }
    bool isOwnChange() const { return ownChange_; }
    void setOwnChange(bool on) { ownChange_ = on; }
    bool isListMode() const { return listMode_; }
    bool hasArrowColumn() const { return arrowColumn_; }
    int32_t getCurrentRow() const { return currentRow_; }
    void setCurrentRow(int32_t row) { currentRow_ = row; }
    // The first attached view that is a folder viewer, or none.
    GFolderViewer* getFolderViewer() const;

    // Tests: how many entries the last change of the project re-read without
    // their children and how many it rebuilt.
    int32_t getLastRereadCount() const { return lastReread_; }
    int32_t getLastRebuildCount() const { return lastRebuilt_; }

    // --- Cells: drawing, editing and sorting of the table's cells
    // (PArrInformerCells.cpp)
    enum CellKind : int32_t {
        CellNone = 0,
        CellTempoPosition,
        CellTempo,
        CellTempoType,
        CellMarkerId,
        CellName,
        CellStart,
        CellEnd,
        CellLength,
        CellOffset,
        CellMute,
        CellPitch,
        CellControllerNumber,
        CellData1,
        CellData2,
        CellChannel,
        CellComment,
        CellParamValue,
        CellRegionImage,
        CellFileName,
        CellAudioEventName,
        CellSnapPosition,
        CellVolume,
        CellFadeIn,
        CellFadeOut,
        CellAudioImage,
        CellSignatureBar,
        CellSignature,
        CellListArrow
    };
    // False when the cell shows nothing (the viewer then draws the title).
    bool drawCell(GTreeEntry* entry, UDrawDevice* device, const URect& cell, int32_t column, int32_t row) override;
    // Option 1 an open request on the title column, 2 no toggles or dialogs; true when handled.
    bool onCellClick(GTreeEntry* entry, const URect& cell, int32_t column, UView* viewer, int32_t options) override;
    bool editCell(GTreeEntry* entry, const URect& cell, int32_t column, UView* viewer, int32_t options)
    {
        return onCellClick(entry, cell, column, viewer, options);
    }
    // The closed editor's value as one undoable command (the Mute toggle acts at the click).
    bool setCellValue(GTreeEntry* entry, int32_t column, CmObject* value, const URect& cell) override;
    bool cellEdited(GTreeEntry* entry, int32_t column, CmObject* value, const URect& cell)
    {
        return setCellValue(entry, column, value, cell);
    }
    int32_t compareEntries(GTreeEntry* a, GTreeEntry* b) override;
    int32_t getCellKind(GTreeEntry* entry, int32_t column);
    // The cell's text as drawn; false when it shows none.
    bool getCellText(GTreeEntry* entry, int32_t column, CmStr& text);
    void formatTime(double seconds, bool musical, CmStr& text);
    // Relation 0 from the start, 1 before the end, 2 before the start.
    void formatDuration(double duration, int32_t relation, CmStr& text, GTreeEntry* entry);
    bool beginTimeEdit(UView* viewer, const URect& rect, double seconds, bool musical);
    bool beginDurationEdit(UView* viewer, GTreeEntry* entry, const URect& rect, double duration, int32_t relation);
    // The edited time or duration when it differs from the one the editor opened with.
    bool readEditedTime(CmObject* value, double& out);
    bool drawClipImage(PAudioClip* clip, int64_t start, int64_t length, UDrawDevice* device, const URect& rect);
    void attachEditorWindow(UWindow* window);

private:
    // Every entry below the start in walk order (children fetched through the
    // informer).
    void collectBelow(GTreeEntry* start, std::vector<GTreeEntry*>& entries);
    void rebuildFilter(int32_t mode);
    void storeColumns(FDefaults* section);
    void storeFilterChoice(int32_t kind);
    void fillFilterValue(int32_t kind);
    void reactToRootChange();
    void reactToFilterMode();
    void numberRow(CmObject* link, int64_t row) const;

    MRoot* root_ = nullptr;                          // counted
    CmObject* document_ = nullptr;                   // not counted: it outlives the informer
    CmObject* transportFormat_ = nullptr;            // not counted: the transport's value
    UStringListValue* insertValue_ = nullptr;        // not counted
    UStringListValue* filterValue_ = nullptr;        // counted
    TTimeDomainValue* displayFormatValue_ = nullptr; // counted
    int32_t viewKind_ = kViewUndefined;
    int32_t insertKind_ = kInsertNone;
    int32_t filterKind_ = kFilterNone;
    UValue* typeMaskValue_ = nullptr;             // counted
    UStringListValue* filterModeValue_ = nullptr; // counted
    LeEventFilter* eventFilter_ = nullptr;        // owned
    std::vector<MEvent*> prototypes_;             // counted
    UColumnList* columnList_ = nullptr;           // counted
    bool ownChange_ = false;
    bool listMode_ = false;
    bool arrowColumn_ = false;
    int32_t currentRow_ = -1;
    std::vector<CmObject*> listeners_; // not counted
    int32_t lastReread_ = 0;
    int32_t lastRebuilt_ = 0;
};

void registerArrInformerClasses();

} // namespace lumetra
