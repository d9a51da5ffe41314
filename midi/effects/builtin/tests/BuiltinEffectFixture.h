#pragma once
// What the timed effects' tests share: a bound effect on the tests' clock (960 ticks a
// second) with its output heard, the player's steps, and stored words in either byte order.
#include "midi/effects/tests/TimedEffectSupport.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace lumetra::test {

inline PMidiPlayerState playerStep(double now)
{
    PMidiPlayerState state;
    state.active = true;
    state.now = now;
    return state;
}

inline std::vector<uint8_t> words(std::initializer_list<int32_t> list, bool big = true)
{
    std::vector<uint8_t> bytes;
    for (int32_t word : list)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(uint32_t(word) >> (big ? 24 - 8 * i : 8 * i)));
    return bytes;
}

// A big-endian stream over the bytes, at its start.
inline void fill(FMemoryStream& stream, const std::vector<uint8_t>& bytes)
{
    stream.write(bytes.data(), int64_t(bytes.size()));
    stream.rewind();
    stream.byteOrder = 1;
}

inline std::vector<uint8_t> bytesOf(const FMemoryStream& stream)
{
    return {stream.getBuffer(), stream.getBuffer() + stream.getSize()};
}

template <class Effect>
class BuiltinEffectTest : public ::testing::Test {
protected:
    BuiltinEffectTest()
    {
        for (bool& on : host.inserts)
            on = true;
        for (bool& on : host.sends)
            on = true;
    }
    ~BuiltinEffectTest() override
    {
        for (Effect* effect : effects) {
            effect->getEffectOutput()->disconnectAll();
            effect->release();
        }
    }
    // Bound to slot 1, its output heard.
    Effect* make(bool isInsert = true)
    {
        auto* effect = new Effect;
        effect->setClock(&clock);
        effect->bind(&host, 1, isInsert, !isInsert);
        effect->getEffectOutput()->connect(&ear);
        effects.push_back(effect);
        return effect;
    }
    // As a control edits it.
    static void set(Effect& effect, const char* name, int32_t value)
    {
        UValue* shown = effect.getParameterTag(name);
        ASSERT_NE(shown, nullptr) << name;
        shown->changeValue(value);
    }

    FakeClock clock;
    SwitchHost host;
    Listener ear;
    std::vector<Effect*> effects;
};

} // namespace lumetra::test
