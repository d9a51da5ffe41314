#pragma once
// The registry of optional images: libraries that may offer a faster implementation of an
// engine interface. An image exports "Check<Interface>" (its version; 0 when it cannot run
// on this machine) and "Create<Interface>" (fallback, argument: an implementation, or null
// to decline). Of several images of one interface the newest version is kept. Asking the
// registry for an interface gives an image's implementation or else the fallback.
//
// The registry is built when the engine starts and emptied when it shuts down; in between
// it is only read, so it takes no lock.

#include "engine/driver/IntFloatConverter.h"

#include <cstdint>
#include <memory>

namespace lumetra {

class FDynamicLibrary;

class OptionalLibraryRegistry {
public:
    using CheckFunction = uint32_t (*)();
    using CreateFunction = OptionalInterface* (*)(OptionalInterface* fallback, void* argument);

    // The converter image's name, and the one interface images offer so far.
    static constexpr const char* kConverterImage = "optaltivecconvif";
    static constexpr const char* kConverterInterface = "IntFloatConverter";

    // Loads the converter image from `folder` (or by name when null).
    explicit OptionalLibraryRegistry(const char* folder = nullptr);
    ~OptionalLibraryRegistry();
    OptionalLibraryRegistry(const OptionalLibraryRegistry&) = delete;
    OptionalLibraryRegistry& operator=(const OptionalLibraryRegistry&) = delete;

    // Loads one image; false when it is missing, has no check function, or is not taken
    // (version 0, or not newer than the one registered).
    bool load(const char* folder, const char* file);
    // The first image implementation of `interfaceName` that accepts, else `fallback`.
    OptionalInterface* create(const char* interfaceName, OptionalInterface* fallback, void* argument);
    // No image describes itself: always null.
    const char* describe(const char* interfaceName, int32_t value, char* buffer, int32_t length);
    // Forgets every image.
    void clear();

    int32_t entryCount() const;
    // The version registered for a create function name, or 0.
    uint32_t versionOf(const char* createName) const;

private:
    struct Entry;
    Entry* head_;
};

// The process-wide registry: made on first use, never destroyed at exit; reset for tests.
OptionalLibraryRegistry& optionalLibraryRegistry();
void optionalLibraryRegistryReset();

// The converter the engine uses: an image's when one offers it, else the scalar one.
IntFloatConverter& engineIntFloatConverter();
// Forgets the engine's converter (tests; the registry is reset separately).
void engineIntFloatConverterReset();

} // namespace lumetra
