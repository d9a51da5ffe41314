#pragma once
// What the timed effects' tests share: a bound effect on the tests' clock (960 ticks a
// second) with its output heard, the player's steps, and stored words in either byte order.
#include "midi/effects/builtin/PEffectKeyboard.h"
#include "midi/effects/tests/TimedEffectSupport.h"
#include "ui/windows/UView.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <bitset>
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

// A keyboard without a view system: its marks, and the clicks a test makes on it.
class FakeKeyboard final : public PEffectKeyboard {
public:
    explicit FakeKeyboard(CmObject* listener) : listener_(listener) {}
    UView* getView() override { return view_; }
    CmObject* getObject() override { return view_; }
    bool isMarked(int32_t key) const override { return key >= 0 && key < 128 && marks_.test(size_t(key)); }
    void setMarked(int32_t key, bool on) override
    {
        if (key >= 0 && key < 128)
            marks_.set(size_t(key), on);
    }
    double getWidth() const override { return 630.0; }
    void setWhiteKeyWidth(double width) override { whiteKeyWidth = width; }
    void setShown(bool on) override { shown = on; }
    void announce() override { ++announced; }
    void click(int32_t key)
    {
        marks_.flip(size_t(key));
        listener_->update(view_, 1);
    }
    std::vector<int32_t> marked() const
    {
        std::vector<int32_t> keys;
        for (int32_t k = 0; k < 128; ++k)
            if (marks_.test(size_t(k)))
                keys.push_back(k);
        return keys;
    }
    double whiteKeyWidth = 0.0;
    bool shown = true;
    int32_t announced = 0;
    Look look;

    ~FakeKeyboard() { view_->release(); }

private:
    UView* view_ = new UView(URect(0, 0, 630, 40), "keys");
    CmObject* listener_;
    std::bitset<128> marks_;
};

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
