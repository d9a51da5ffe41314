// Program and bank records from outside: read into a built-in fake with and without chunks.
#include <cstddef>
#include <cstdint>

#include "persistence/streams/FMemoryStream.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/tests/fixtures/FixtureEffect.h"

namespace {

// Attaches a fixture record to a new instance and opens it. The identifier is overwritten, so both
// kinds carry the same one.
lumetra::ANEffect* fake(int32_t kind)
{
    auto* effect = new lumetra::ANEffect("fuzz");
    ZovEffectRecord* record = fixture::create(kind, &lumetra::AFxManager::hostCallback);
    record->uniqueID = int32_t(lumetra::fourcc("Fx00"));
    effect->attachEffect(record);
    effect->open();
    return effect;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // These are built on the first input and kept for the later ones, so state left by one input
    // is still there for the next. The manager is constructed before the two effects.
    static lumetra::AFxManager manager;
    static lumetra::ANEffect* plain = fake(fixture::kPlain);
    static lumetra::ANEffect* chunks = fake(fixture::kChunks);
    for (lumetra::ANEffect* effect : {plain, chunks}) {
        // Each reader gets a fresh stream, so it starts at the first byte however far the one
        // before it read.
        lumetra::FMemoryStream program(const_cast<uint8_t*>(data), int64_t(size));
        manager.readProgram(program, effect);
        lumetra::FMemoryStream bank(const_cast<uint8_t*>(data), int64_t(size));
        manager.readBank(bank, effect);
        lumetra::FMemoryStream peek(const_cast<uint8_t*>(data), int64_t(size));
        lumetra::AFxManager::readFileId(peek);
    }
    return 0;
}
