#include "audio/processing/timepitch/PQuoravelLibrary.h"

#include "foundation/object/FInitializer.h"
#include "platform/bundle/FDynamicLibrary.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace lumetra::quoravel {

namespace {

struct Binding {
    std::unique_ptr<FDynamicLibrary> library;
    QvNewTimestretch create = nullptr;
    QvProcessTimestretch process = nullptr;
    QvDeleteTimestretch destroy = nullptr;
    // Set by the program's start: the library is opened when first asked for, so that a
    // command that stretches nothing never maps it (nor what it links).
    std::atomic<bool> pending{false};
    std::mutex opening;
};

Binding& binding()
{
    static Binding instance;
    return instance;
}

void forget(Binding& b)
{
    b.create = nullptr;
    b.process = nullptr;
    b.destroy = nullptr;
    if (b.library)
        b.library->close();
    b.library.reset();
}

void open(Binding& b)
{
    b.library = std::make_unique<FDynamicLibrary>("Quoravel");
    b.create = reinterpret_cast<QvNewTimestretch>(b.library->getSymbol("NewTimestretch"));
    b.destroy = reinterpret_cast<QvDeleteTimestretch>(b.library->getSymbol("DeleteTimestretch"));
    b.process = reinterpret_cast<QvProcessTimestretch>(b.library->getSymbol("ProcessTimestretch"));
    // A library that lacks an entry point is not used at all.
    if (!(b.create && b.process && b.destroy))
        forget(b);
}

// The binding, the library opened first if the start asked for it and nobody has yet.
Binding& bound()
{
    Binding& b = binding();
    if (b.pending.load(std::memory_order_acquire)) [[unlikely]] {
        std::lock_guard<std::mutex> hold(b.opening);
        if (b.pending.load(std::memory_order_relaxed)) {
            open(b);
            b.pending.store(false, std::memory_order_release);
        }
    }
    return b;
}

} // namespace

bool isAvailable()
{
    const Binding& b = bound();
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
    std::lock_guard<std::mutex> hold(b.opening);
    b.pending.store(false, std::memory_order_relaxed);
    forget(b);
    return true;
}

bool startUp()
{
    shutDown();
    binding().pending.store(true, std::memory_order_release);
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
