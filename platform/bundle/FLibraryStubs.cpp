#include "platform/bundle/FLibraryStubs.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace lumetra {

namespace {

void* findIn(void* handle, const FLibraryStub& stub)
{
    return stub.version ? ::dlvsym(handle, stub.name, stub.version) : ::dlsym(handle, stub.name);
}

// A slot is read by every call of its entry, on any thread, and written once here.
void publish(const FLibraryStub& stub, void* address)
{
    std::atomic_ref<void (*)()>(*stub.slot).store(reinterpret_cast<void (*)()>(address), std::memory_order_release);
}

} // namespace

bool FLibraryStubs::available()
{
    std::call_once(once, [this] {
        // By its exact file name, as the system's own search finds it; kept for the process.
        handle = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
        whole = handle != nullptr;
        for (size_t i = 0; handle && i < count; ++i) {
            if (void* address = findIn(handle, *stubs[i]))
                publish(*stubs[i], address);
            else
                whole = false;
        }
    });
    return whole;
}

} // namespace lumetra

// Called by an entry whose slot still holds its resolver (through a library's common path,
// LUMETRA_STUB_ENTER_): the library opened (all its slots
// filled), the address to go on to. Nothing can be returned for a library or a function that
// is missing, so the program ends, saying which.
extern "C" void* lumetraLibraryStubResolve(const lumetra::FLibraryStub* stub)
{
    lumetra::FLibraryStubs& library = *stub->library;
    library.available();
    void* address = library.handle ? lumetra::findIn(library.handle, *stub) : nullptr;
    if (!address) {
        if (!library.handle)
            std::fprintf(stderr, "lumetra: %s (%s) is not installed: %s cannot be called\n", library.what,
                         library.fileName, stub->name);
        else
            std::fprintf(stderr, "lumetra: %s installed (%s) lacks %s\n", library.what, library.fileName, stub->name);
        std::abort();
    }
    return address;
}
