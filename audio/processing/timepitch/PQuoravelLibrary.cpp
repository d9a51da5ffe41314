#include "audio/processing/timepitch/PQuoravelLibrary.h"

#include "foundation/object/FInitializer.h"
#include "platform/bundle/FDynamicLibrary.h"

#include <cstring>
#include <memory>

namespace lumetra::quoravel {

namespace {

struct Binding {
    std::unique_ptr<FDynamicLibrary> library;
    QvNewTimestretch create = nullptr;
    QvProcessTimestretch process = nullptr;
    QvDeleteTimestretch destroy = nullptr;
};

Binding& binding()
{
    static Binding instance;
    return instance;
}

} // namespace

bool isAvailable()
{
    const Binding& b = binding();
    return b.create && b.process && b.destroy;
}

int32_t newTimestretch(QvTimestretchSetup* setup) { return isAvailable() ? binding().create(setup) : -1; }

int32_t processTimestretch(QvTimestretchSetup* setup, float** channels, int32_t frames)
{
    int32_t status = 0; // the library's to write; never read
    return isAvailable() ? binding().process(setup, channels, frames, &status) : -1;
}

int32_t deleteTimestretch(QvTimestretchSetup* setup) { return isAvailable() ? binding().destroy(setup) : -1; }

bool shutDown()
{
    Binding& b = binding();
    b.create = nullptr;
    b.process = nullptr;
    b.destroy = nullptr;
    if (b.library)
        b.library->close();
    b.library.reset();
    return true;
}

bool startUp()
{
    shutDown();
    Binding& b = binding();
    b.library = std::make_unique<FDynamicLibrary>("Quoravel");
    b.create = reinterpret_cast<QvNewTimestretch>(b.library->getSymbol("NewTimestretch"));
    b.destroy = reinterpret_cast<QvDeleteTimestretch>(b.library->getSymbol("DeleteTimestretch"));
    b.process = reinterpret_cast<QvProcessTimestretch>(b.library->getSymbol("ProcessTimestretch"));
    // A library that lacks an entry point is not used at all.
    if (!isAvailable())
        shutDown();
    return true;
}

void clearSetup(QvTimestretchSetup& setup)
{
    std::memset(&setup, 0, sizeof setup);
    setup.one = 1.0f;
    setup.gain = 1.0f;
}

void registerLibraryHooks()
{
    static FInitializer open(&startUp, "PQuoravelProcess", nullptr, FHookScope::kProgram);
    static FTerminator close(&shutDown, "PQuoravelProcess", FHookScope::kProgram);
}

} // namespace lumetra::quoravel
