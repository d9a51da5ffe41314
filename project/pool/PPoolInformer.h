#pragma once
// PPoolInformer: the tree informer behind the pool window's table. It shows the pool's
// folders, media items and region rows in nine numbered columns, draws the cells the tree
// view does not draw itself, fits the column widths to the rows and sorts by the columns.
// The column prototype lives in the settings ("PPoolInformer", "Column").

#include "framework/trees/GTreeInformer.h"

#include <cstdint>

namespace lumetra {

class PMediaDescriptor;
class PPool;
class PPoolController;
class PRegionClip;
class UBitmap;
class UPoint;

class PPoolInformer : public GTreeInformer {
    LUMETRA_DECLARE_CLASS(PPoolInformer, GTreeInformer)
public:
    // Column numbers.
    enum Column : int32_t {
        kMedia = 0,
        kUsed = 1,
        kStatus = 2,
        kInfo = 3,
        kType = 4,
        kDate = 5,
        kOriginTime = 6,
        kImage = 7,
        kPath = 8,
        kColumnCount = 9
    };
    static constexpr const char* kSection = "PPoolInformer";
    static constexpr int32_t kSectionVersion = 6;
    static constexpr const char* kColumnKey = "Column";
    static constexpr uint16_t kListOptions = 31;
    // Flag word: the informer itself just removed region rows.
    static constexpr uint32_t kRegionsRemoved = 0x1;
    // Text insets and the status strip's steps.
    static constexpr int32_t kTextInset = 5;
    static constexpr int32_t kStripStart = 3;
    static constexpr int32_t kTextStep = 5;
    static constexpr int32_t kBitmapStep = 3;
    // Widths fitting sets without measuring.
    static constexpr int32_t kFittedMediaWidth = 60;
    static constexpr int32_t kFittedUsedWidth = 30;
    static constexpr int32_t kFittedStatusWidth = 50;

    // Names of the shared status bitmaps, in the order they are made.
    enum Bitmap : int32_t { kRecordedFile, kExternFile, kEditedFile, kTrashFolder, kRecordOpen, kRecordClosed, kBitmapCount };

    PPoolInformer() = default;
    // Informs about the pool's tree; takes a reference to the pool.
    explicit PPoolInformer(PPool* pool);
    // The base informer, the pool (a reference of its own) and the flag word.
    PPoolInformer(const PPoolInformer& other);
    ~PPoolInformer() override;
    CmObject* clone() const override { return new PPoolInformer(*this); }

    bool getTitle(CmObject* object, CmStr& title) override;
    int32_t getIcon(CmObject* object, bool shownOpen, CmObject*& icon) override;
    bool getEntryIcon(GTreeEntry* entry, bool shownOpen, CmObject*& icon) override;
    bool drawCell(GTreeEntry* entry, UDrawDevice* device, const URect& cell, int32_t column, int32_t row) override;
    // Serves the table's own list (no object): emptied, then filled from the prototype.
    bool getColumns(CmObject* objectOrEntry, UColumnList* columns, bool forFolderViewer) override;
    int32_t compareEntries(GTreeEntry* a, GTreeEntry* b) override;

    // The widest texts of the visible rows for "Info", "Type", "Date" and "Path", a day's
    // time for "Origin Time", fixed widths for the first three; "Image" and hidden columns
    // keep theirs.
    void fitColumnWidths();

    // The creation date of the item's first file and its time without seconds; false
    // (empty) when the file system cannot tell.
    static bool getDateText(PMediaDescriptor* item, CmStr& text);
    // "???" for a missing file, else "[volume] full path" or the full path.
    static bool getPathText(PMediaDescriptor* item, CmStr& text);
    // "Start Position <start>  End <end> (Frames)".
    static void getRegionText(const PRegionClip* region, CmStr& text);
    // The origin time in the transport's display domain, without its display offset.
    static void getOriginText(double seconds, CmStr& text);

    // Start-up: the settings section with the prototype (built when the section is empty)
    // and the shared bitmaps. Shut-down: the bitmaps go.
    static void registerColumns();
    static void releaseBitmaps();
    // The stored prototype; none before registerColumns.
    static UColumnList* getPrototype();
    static UBitmap* getSharedBitmap(int32_t which);

    PPool* getPool() const { return pool_; }
    uint32_t getFlags() const { return flags_; }
    void setFlags(uint32_t flags) { flags_ = flags; }
    // --- Notifications, renaming, clicks and in-place editing (PPoolInformerEditing.cpp).
    // A media item's change refreshes its row (a clip's region rows too); a clip being
    // recorded redraws the views at most every kRecordingRedrawInterval ms, while "Info"
    // is shown. The first notification after the informer removed regions is ignored.
    void update(CmObject* sender, int32_t hint) override;
    // Never while punched in; regions, and media items outside the trash.
    bool canRename(CmObject* object) override;
    // A region through an undoable "Rename Region", a media item by renaming its file.
    bool setTitle(CmObject* object, const char* title) override;
    bool renameObject(GTreeEntry* entry, const char* newName);
    // A folder's "Status" chooses the record folder; a media row's "Origin Time" edits
    // in place, "Image" previews from the clicked point, "Info" shows the description;
    // column 0 (a double click on the title) opens the editor.
    bool onCellClick(GTreeEntry* entry, const URect& cell, int32_t column, UView* viewer, int32_t clickKind) override;
    // The edited origin time as an undoable "Set Origin Time" when it changed.
    bool setCellValue(GTreeEntry* entry, int32_t column, CmObject* value, const URect& cell) override;
    bool onCellEdited(CmObject* value, int32_t column, GTreeEntry* entry);
    // The controller of the first attached view when it is a pool controller; none.
    PPoolController* getPoolController() const;
    static constexpr int64_t kRecordingRedrawInterval = 250;
    // The frame a click on the waveform previews from: length × (x − left) / width when
    // the point lies in the cell more than kImagePreviewMargin pixels right of its left
    // edge, else 0 (the whole clip).
    static constexpr int32_t kImagePreviewMargin = 8;
    static int64_t imagePreviewOffset(int64_t length, const UPoint& where, const URect& cell);
    // Tests: the millisecond clock of the recording redraws (null: the system's), and
    // the shared time stamp back to 0.
    using Clock = int64_t (*)();
    // The region rows below an audio clip's row follow its region markers: a row for each
    // marker without one, rows of markers the clip no longer holds removed. True when rows
    // changed. Installed as the pool's hook, so the rows follow with no pool window open.
    static bool followRegionRows(PPool* pool, PMediaDescriptor* item);
    static void setClockForTesting(Clock clock);

    // --- Drag and drop, trash and deletion (PPoolInformerDeletion.cpp).
    // Whether the object may be moved or dropped into the target (a folder row, or the
    // data object of the row that would be the parent).
    bool canInsert(CmObject* object, CmObject* target) override;
    bool canMove(CmObject* object, CmObject* target) { return canInsert(object, target); }
    // A drop: the available media items prepared for import and copies of folder rows,
    // each with one reference that the insertion into the tree takes over.
    bool collectEntries(CmContainer& dropped, CmContainer& result) override;
    // An item in use is removed only on "Remove All".
    bool canRemove(CmObject* object, bool nested) override;
    // The regions among the objects as one undoable "Remove Region".
    bool removeObjects(CmContainer& objects, CmObject* parentObject) override;
    // The delete command: into the trash or out of the pool, with the items' uses in the
    // project; 1 done, -1 cancelled.
    int32_t removeSelection(CmContainer& entries) override;
    int32_t deleteEntries(CmContainer& entries) { return removeSelection(entries); }
    // Whether the row or the item may go to the trash, asking when `ask`; `askState`
    // points to 1 while this deletion's one question is still to be asked, and is
    // cleared when the selection must leave the pool instead.
    bool canTrashEntry(GTreeEntry* entry, bool ask, uint8_t* askState);
    bool canTrashMedia(CmObject* object, bool ask, uint8_t* askState);
    // A detached copy of another pool's folder row with what its items import as (one
    // reference for the caller).
    GTreeEntry* copyFolder(GTreeEntry* sourceFolder, PPool* pool);
    // Above this many entries a deletion shows the busy cursor.
    static constexpr int32_t kBusyDeletionThreshold = 200;

    // A pool of its own folder without a project: it shows no record folder.
    bool isLibrary() const { return isLibraryPool(pool_); }
    static bool isLibraryPool(const PPool* pool);

private:
    bool clickFolderStatus(GTreeEntry* folder);
    bool editOriginTime(PMediaDescriptor* item, const URect& cell, UView* viewer);
    bool previewImage(CmObject* object, const URect& cell, UView* viewer);
    void showDescription(PMediaDescriptor* item, const URect& cell, UView* viewer);
    bool openEditor(GTreeEntry* entry);
    bool drawFolderCell(GTreeEntry* entry, UDrawDevice& device, const URect& cell, int32_t column);
    bool drawMediaCell(PMediaDescriptor* item, UDrawDevice& device, const URect& cell, int32_t column);
    bool drawRegionCell(PRegionClip* region, UDrawDevice& device, const URect& cell, int32_t column);
    void drawStatus(PMediaDescriptor* item, UDrawDevice& device, const URect& cell);
    void drawText(UDrawDevice& device, const char* text, const URect& cell, int32_t alignment, int32_t inset);

    PPool* pool_ = nullptr;
    uint32_t flags_ = 0;
};

void registerPoolInformerClasses();
// The start-up hook's counterpart: the shared bitmaps go at shut-down.
void releasePoolInformerBitmaps();

} // namespace lumetra
