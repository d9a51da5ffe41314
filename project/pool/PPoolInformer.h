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
class PRegionClip;
class UBitmap;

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
    // A pool of its own folder without a project: it shows no record folder.
    bool isLibrary() const { return isLibraryPool(pool_); }
    static bool isLibraryPool(const PPool* pool);

private:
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
