/*
 * Finds resources as files in numbered store folders and reads them whole into heap handles that
 * the caller must release. Opening a folder records its path under a number, and a read looks only
 * in the store that is current for the process. UResLoader::load makes its own store current for
 * one read and then puts the previous one back. UResourceRef goes through a loader, its own or the
 * process default, and remembers a size once it has found one above zero.
 */
#include "ui/draw/UResLoader.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "foundation/object/ByteOrder.h"
#include "foundation/object/FClass.h"

namespace lumetra {

namespace resources {

namespace {

// Numbers start at 1, so 0 can stand for no store. openStore only moves the counter forward, so a
// closed store's number is not handed out again before resetForTesting.
struct Stores {
    std::map<int16_t, std::filesystem::path> open;
    int16_t current = 0;
    int16_t next = 1;
};

Stores& stores()
{
    static Stores* s = new Stores; // kept until exit
    return *s;
}

struct KindFile {
    uint32_t type;
    const char* folder;
    const char* extension;
};

// By kind: picture, pixel pattern, cursor, data, text.
constexpr KindFile kKindFiles[] = {
    {fourcc("PICT"), "PICT", "png"}, {fourcc("ppat"), "ppat", "png"}, {fourcc("CURS"), "CURS", "curs"},
    {fourcc("DATA"), "DATA", "data"}, {fourcc("TEXT"), "TEXT", "txt"},
};

const KindFile* kindFile(uint32_t type)
{
    for (const KindFile& k : kKindFiles)
        if (k.type == type)
            return &k;
    return nullptr;
}

} // namespace

int16_t openStore(const std::string& folder)
{
    // A folder that does not exist (yet) is a store without resources.
    std::error_code ec;
    // weakly_canonical also resolves a path whose last parts do not exist, so two spellings of one
    // folder compare equal below and share a number.
    const std::filesystem::path path = std::filesystem::weakly_canonical(folder, ec);
    if (ec || folder.empty())
        return 0;
    Stores& s = stores();
    for (const auto& [number, open] : s.open)
        if (open == path)
            return number;
    // Once 32767 has been given out the 16-bit counter wraps to a negative value, and from then on
    // a new folder is refused with 0.
    if (s.next <= 0)
        return 0;
    const int16_t number = s.next++;
    s.open.emplace(number, path);
    return number;
}

void closeStore(int16_t store)
{
    stores().open.erase(store);
    if (stores().current == store)
        stores().current = 0;
}

uint32_t typeOfKind(int32_t kind)
{
    return kind >= 0 && kind < int32_t(std::size(kKindFiles)) ? kKindFiles[kind].type : 0;
}

int16_t currentStore() { return stores().current; }
void useStore(int16_t store) { stores().current = store; }

std::string resourcePath(uint32_t type, int32_t number)
{
    const KindFile* k = kindFile(type);
    if (!k)
        return {};
    return std::string(k->folder) + "/" + std::to_string(number) + "." + k->extension;
}

UResHandle* get1Resource(uint32_t type, int32_t number)
{
    const auto store = stores().open.find(stores().current);
    const std::string name = resourcePath(type, number);
    if (store == stores().open.end() || name.empty())
        return nullptr;
    const std::filesystem::path path = store->second / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return nullptr;
    // The limit is checked before the buffer is allocated; 64 << 20 lets a file have up to
    // 67108864 bytes.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || int64_t(size) > kMaxResourceBytes)
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    auto* handle = new UResHandle{type, number, std::vector<uint8_t>(size_t(size))};
    // A file that cannot be opened or that ends early fails here, and the handle is freed before
    // null is returned.
    if (!in.read(reinterpret_cast<char*>(handle->bytes.data()), std::streamsize(size))) {
        delete handle;
        return nullptr;
    }
    return handle;
}

void releaseResource(UResHandle* handle) { delete handle; }
int64_t getHandleSize(const UResHandle* handle) { return handle ? int64_t(handle->bytes.size()) : 0; }

void resetForTesting()
{
    stores().open.clear();
    stores().current = 0;
    stores().next = 1;
}

} // namespace resources

UResHandle* UResLoader::load(int32_t kind, int32_t number)
{
    if (file_ == 0)
        return nullptr;
    const uint32_t type = resources::typeOfKind(kind);
    if (type == 0)
        return nullptr;
    const int16_t saved = resources::currentStore();
    resources::useStore(int16_t(file_));
    UResHandle* handle = resources::get1Resource(type, number);
    // Restored before the cursor check, so each way out after the read leaves the caller's store
    // current.
    resources::useStore(saved);
    // A cursor is one fixed-size record; anything else is not a cursor.
    if (handle && kind == kCursor && handle->bytes.size() != size_t(kCursorRecordSize)) {
        resources::releaseResource(handle);
        handle = nullptr;
    }
    return handle;
}

UResLoader& UResLoader::getDefault()
{
    static UResLoader* loader = new UResLoader; // lives for the whole run
    return *loader;
}

UResourceRef::UResourceRef(int32_t kind, int32_t number, UResLoader* loader)
    : loader_(loader ? loader : &UResLoader::getDefault()), kind_(kind), number_(number)
{
}

UResHandle* UResourceRef::load() { return loader_ ? loader_->load(kind_, number_) : nullptr; }

void UResourceRef::release(UResHandle* handle) { resources::releaseResource(handle); }

int32_t UResourceRef::getSize()
{
    // Zero doubles as "not measured", so an empty resource is loaded again on each call.
    if (size_ == 0) {
        if (UResHandle* handle = load()) {
            size_ = int32_t(resources::getHandleSize(handle));
            release(handle);
        }
    }
    return size_;
}

uint8_t* UResourceRef::lock(UResHandle* handle) { return handle ? handle->bytes.data() : nullptr; }

void registerResLoaderClasses()
{
    registerClass<UResLoader>(CmObject::classRecord(), &createDefaultInstance<UResLoader>);
}

} // namespace lumetra
