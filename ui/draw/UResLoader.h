#pragma once
// Resources of the toolkit (pictures, pixel patterns, cursors, data and texts), kept in a
// resource store: a folder, normally <Contents>/Resources/rsrc/, holding
// <KIND>/<number>.<ext> ('PICT' and 'ppat' as PNG files, 'CURS' as 68-byte cursor records,
// 'DATA' and 'TEXT' raw). An open store is known by its number, and one store number is
// current for the whole process, as the loaders save, switch and restore it.
//
// UResLoader reads one resource of a kind and number from its own store without leaving
// the current store changed; UResourceRef names one resource and loads, measures, locks
// and releases it. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/CmObject.h"

namespace lumetra {

// A loaded resource: its bytes, owned until released.
struct UResHandle {
    uint32_t type = 0;
    int32_t number = 0;
    std::vector<uint8_t> bytes;
};

namespace resources {

// The largest resource read; a larger file is refused as missing.
inline constexpr int64_t kMaxResourceBytes = int64_t(64) << 20;

// Opens a store folder: its number (1 and up; the same number again for a folder already
// open), 0 for an empty path. A folder that does not exist holds no resources.
int16_t openStore(const std::string& folder);
void closeStore(int16_t store);
// The store that resource reads look in; 0 = none.
int16_t currentStore();
void useStore(int16_t store);
// A resource of the current store, or null.
UResHandle* get1Resource(uint32_t type, int32_t number);
void releaseResource(UResHandle* handle);
int64_t getHandleSize(const UResHandle* handle);
// The resource type a loader's kind reads ('PICT', 'ppat', 'CURS', 'DATA', 'TEXT' for 0 to
// 4); 0 for any other kind.
uint32_t typeOfKind(int32_t kind);
// The file name of a resource below its store ("TEXT/128.txt").
std::string resourcePath(uint32_t type, int32_t number);
// Closes every store (tests).
void resetForTesting();

} // namespace resources

class UResLoader : public CmObject {
    LUMETRA_DECLARE_CLASS(UResLoader, CmObject)
public:
    enum Kind : int32_t { kPicture = 0, kPixelPattern = 1, kCursor = 2, kData = 3, kText = 4 };
    static constexpr int32_t kCursorRecordSize = 68;

    UResLoader() = default;
    explicit UResLoader(int32_t file) : file_(file) {}
    CmObject* clone() const override { return new UResLoader(file_); }

    void setFile(int32_t file) { file_ = file; }
    int32_t getFile() const { return file_; }
    // The resource, or null without a file, for a missing resource or an unknown kind. The
    // current store is the same after the call as before it.
    virtual UResHandle* load(int32_t kind, int32_t number);

    // The process's loader, which references without a loader of their own use.
    static UResLoader& getDefault();

private:
    int32_t file_ = 0;
};

class UResourceRef {
public:
    UResourceRef(int32_t kind, int32_t number, UResLoader* loader = nullptr);
    virtual ~UResourceRef() = default;

    UResHandle* load();
    void release(UResHandle* handle);
    void setNumber(int32_t number) { number_ = number; }
    int32_t getNumber() const { return number_; }
    // Measured once: loads, takes the size and releases; a resource that cannot be loaded
    // stays unmeasured (0) and is tried again next time.
    int32_t getSize();
    // The resource's bytes.
    uint8_t* lock(UResHandle* handle);

private:
    UResLoader* loader_;
    int32_t kind_;
    int32_t number_;
    int32_t size_ = 0;
};

} // namespace lumetra
