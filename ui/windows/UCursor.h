#pragma once
// Mouse cursors: loaded from a cursor resource ('CURS', 68-byte records), taken from the
// program's numbered set (number n is resource n + 1000 of the default store) or decoded
// from a skin's cursor file. Cursors are shared: a process-wide cache keyed by (number,
// loader) hands out the same object to every asker. UCursorView shows its cursor while the
// mouse is over it. Main thread only.

#include <cstdint>
#include <memory>

#include "foundation/object/FShared.h"
#include "platform/ui/Cursor.h"
#include "ui/draw/UResLoader.h"
#include "ui/windows/UView.h"

namespace lumetra {

class FStream;

class UCursor : public FShared {
    LUMETRA_DECLARE_CLASS(UCursor, FShared)
public:
    static constexpr int32_t kNumberedBase = 1000;
    static constexpr int32_t kNamedCount = 19;
    static constexpr int32_t kCacheGrowth = 10;

    // Empty: no handle.
    UCursor();
    // Cursor resource `resourceNumber` through the loader (the default one when null); no
    // handle when the resource is missing or damaged.
    UCursor(int32_t resourceNumber, UResLoader* loader);
    // Numbered cursor n: resource n + 1000 of the default loader.
    explicit UCursor(int32_t number);
    // A cursor file (decodeCursorFile); see there for what a damaged file gives.
    explicit UCursor(FStream& stream);
    ~UCursor() override;
    UCursor(const UCursor&) = delete;
    UCursor& operator=(const UCursor&) = delete;
    CmObject* clone() const override { return nullptr; }

    // Shares the arrow's handle (numbered cursor 0, or the platform's arrow without it).
    static UCursor* createStandard();
    static UCursor* createFromStream(FStream& stream);

    // What is handed to the window server; null when the cursor has none.
    const ui::Cursor* getHandle() const { return handle_; }
    bool hasHandle() const { return handle_ != nullptr; }
    int32_t getResourceNumber() const { return ref_.getNumber(); }

    // The cached cursor of (number, loader), loaded on a miss; the caller gets its own
    // reference, the cache keeps another.
    static UCursor* getCursor(int32_t resourceNumber, UResLoader* loader);
    // The same for numbered cursors: key (number, none).
    static UCursor* getThemeCursor(int32_t number);
    // By the program's name ("arrow" … "speaker"); null for an unknown name.
    static UCursor* getNamedCursor(const char* name);
    // The number of a name, -1 when it is not one of the 19; the name of a number or null.
    static int32_t findCursorName(const char* name);
    static const char* getCursorName(int32_t number);
    // Puts `cursor` (retained; may be null) in place of the cached numbered cursor.
    static void setThemeCursor(int32_t number, UCursor* cursor);
    // Releases every cached cursor (the shut-down hook "UCursor").
    static void releaseAll();
    // Cached entries and the table's capacity (grows kCacheGrowth at a time).
    static int32_t getCacheSize();
    static int32_t getCacheCapacity();

    // The outcome of reading a cursor file.
    enum class Decoded { kNone, kArrow, kRecord };
    // Reads a cursor file (little-endian icon-directory layout, type 2) and builds the record
    // of its first 32 × 32 image's top-left 16 × 16 pixels. kNone for a wrong header, a
    // truncated directory or an image that does not lie within the stream; kArrow when no
    // entry is 32 × 32. The stream's byte order is left little-endian.
    static Decoded decodeCursorFile(FStream& stream, ui::Cursor& record);

private:
    struct ArrowTag {};
    explicit UCursor(ArrowTag);
    void loadResource();
    void shareArrow();

    const ui::Cursor* handle_ = nullptr;
    std::unique_ptr<ui::Cursor> decoded_;
    // The record of a loaded resource, and the resource itself while held.
    ui::Cursor loaded_{};
    UResHandle* resource_ = nullptr;
    UResourceRef ref_;
    // The arrow whose handle a sharing cursor uses.
    UCursor* shared_ = nullptr;
};

// Shows its cursor while the mouse is over it.
class UCursorView : public UView {
    LUMETRA_DECLARE_CLASS(UCursorView, UView)
public:
    UCursorView();
    // Keeps one reference of the cursor when one is given.
    UCursorView(const URect& frame, UCursor* cursor, const char* name = nullptr);
    ~UCursorView() override;
    UCursorView(const UCursorView&) = delete;
    UCursorView& operator=(const UCursorView&) = delete;
    CmObject* clone() const override { return nullptr; }

    UCursor* getCursor() const { return cursor_; }
    bool onMouseEnter(const UPoint& where) override;

private:
    UCursor* cursor_ = nullptr;
};

void registerCursorClasses();

} // namespace lumetra
