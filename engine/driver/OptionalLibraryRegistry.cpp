/*
 * Keeps a linked list of loaded images and picks the int/float converter the engine runs with.
 * Loading checks an image's version and links it in; creation walks the list and hands back the
 * caller's fallback when no image accepts. Two process-wide pointers hold the scalar converter and
 * the chosen one, both filled on first use through the shared registry. A converter may run code
 * from an image that the registry owns, so it must be released before the registry is.
 */
#include "engine/driver/OptionalLibraryRegistry.h"

#include "platform/bundle/FDynamicLibrary.h"

#include <cstring>
#include <string>

namespace lumetra {

struct OptionalLibraryRegistry::Entry {
    char name[256] = {};
    uint32_t version = 0;
    // Owns the image that `create` points into, so that pointer is good only while this entry
    // lives.
    std::unique_ptr<FDynamicLibrary> library;
    CreateFunction create = nullptr;
    Entry* next = nullptr;
};

namespace {
constexpr const char* kCheckName = "CheckIntFloatConverter";
constexpr const char* kCreateName = "CreateIntFloatConverter";
} // namespace

// The head is a dummy node without an image, so linking and unlinking need no special case for an
// empty list. The result of the load is ignored: without an image the list stays empty and callers
// get their fallback.
OptionalLibraryRegistry::OptionalLibraryRegistry(const char* folder) : head_(new Entry)
{
    head_->version = 0xFFFFFFFFu;
    load(folder, kConverterImage);
}

OptionalLibraryRegistry::~OptionalLibraryRegistry()
{
    clear();
    delete head_;
}

bool OptionalLibraryRegistry::load(const char* folder, const char* file)
{
    if (!file || !file[0])
        return false;
    // Images are looked for only where support libraries may come from; a name that holds
    // a folder is refused by the loader, so a folder given here finds nothing.
    const std::string name = folder && folder[0] ? std::string(folder) + "/" + file : std::string(file);
    auto library = std::make_unique<FDynamicLibrary>(name.c_str());
    if (!library->isLoaded())
        return false;
    auto check = reinterpret_cast<CheckFunction>(library->getSymbol(kCheckName));
    if (!check)
        return false;
    auto entry = std::make_unique<Entry>();
    // The name is the same whatever the file, so all images compete for one place and the list
    // holds at most one entry. The zeroed buffer and the size less one keep the string terminated.
    std::strncpy(entry->name, kCreateName, sizeof entry->name - 1);
    entry->create = reinterpret_cast<CreateFunction>(library->getSymbol(kCreateName));
    entry->version = check();
    entry->library = std::move(library);

    bool named = false;
    for (Entry* previous = head_; previous->next; previous = previous->next) {
        Entry* e = previous->next;
        if (std::strcmp(e->name, entry->name) != 0)
            continue;
        named = true;
        // With version 3 registered, a 5 replaces it, while another 3 or a 0 is refused and
        // destroyed on return together with its library.
        if (entry->version > e->version) {
            // The newer image takes the older one's place.
            entry->next = e->next;
            previous->next = entry.release();
            delete e;
            return true;
        }
        break;
    }
    if (!named && entry->version != 0) {
        Entry* tail = head_;
        while (tail->next)
            tail = tail->next;
        tail->next = entry.release();
        return true;
    }
    return false;
}

OptionalInterface* OptionalLibraryRegistry::create(const char* interfaceName, OptionalInterface* fallback,
                                                   void* argument)
{
    // "IntFloatConverter" becomes "CreateIntFloatConverter", the form entries are stored under; a
    // null name gives "Create", which matches none.
    const std::string wanted = std::string("Create") + (interfaceName ? interfaceName : "");
    for (Entry* e = head_->next; e; e = e->next) {
        // An image without the create symbol is still registered and counted, so its null pointer
        // has to be skipped here.
        if (wanted != e->name || !e->create)
            continue;
        if (OptionalInterface* made = e->create(fallback, argument))
            return made;
    }
    return fallback;
}

const char* OptionalLibraryRegistry::describe(const char*, int32_t, char*, int32_t) { return nullptr; }

void OptionalLibraryRegistry::clear()
{
    while (Entry* e = head_->next) {
        head_->next = e->next;
        delete e;
    }
}

int32_t OptionalLibraryRegistry::entryCount() const
{
    int32_t n = 0;
    for (const Entry* e = head_->next; e; e = e->next)
        ++n;
    return n;
}

// Expects the full create name, prefix included, and it must not be null.
uint32_t OptionalLibraryRegistry::versionOf(const char* createName) const
{
    for (const Entry* e = head_->next; e; e = e->next)
        if (std::strcmp(e->name, createName) == 0)
            return e->version;
    return 0;
}

namespace {
OptionalLibraryRegistry* gRegistry = nullptr;
// The fallback stays alive as long as the chosen converter: an image may forward to it.
ScalarIntFloatConverter* gScalar = nullptr;
IntFloatConverter* gChosen = nullptr;

void forgetConverter()
{
    // When no image accepted, both pointers hold the same object, which must be deleted only once.
    if (gChosen != gScalar)
        delete gChosen;
    delete gScalar;
    gChosen = nullptr;
    gScalar = nullptr;
}
} // namespace

OptionalLibraryRegistry& optionalLibraryRegistry()
{
    if (!gRegistry)
        gRegistry = new OptionalLibraryRegistry(nullptr);
    return *gRegistry;
}

void optionalLibraryRegistryReset()
{
    // Runs first because deleting the registry also destroys the library that the chosen
    // converter's code may live in.
    forgetConverter();
    delete gRegistry;
    gRegistry = nullptr;
}

IntFloatConverter& engineIntFloatConverter()
{
    if (!gChosen) {
        gScalar = new ScalarIntFloatConverter;
        // An image answers with an implementation of the interface it was asked for.
        gChosen = static_cast<IntFloatConverter*>(
            optionalLibraryRegistry().create(OptionalLibraryRegistry::kConverterInterface, gScalar, nullptr));
    }
    return *gChosen;
}

void engineIntFloatConverterReset() { forgetConverter(); }

} // namespace lumetra
