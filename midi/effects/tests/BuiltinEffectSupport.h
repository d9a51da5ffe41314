#pragma once
// What the tests of the built-in effects share: an ear on an effect's output, notes, bound
// effects and their stored bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/tests/TimedEffectSupport.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UValue.h"

namespace lumetra::test::builtin {

// What reaches the effect's output, event by event.
class Catcher : public PMidiInput, public PMidiInputHandler {
public:
    struct Seen {
        uint8_t status;
        uint8_t data1;
        uint8_t data2;
        double time;
        double end;
        bool relative;
    };
    Catcher() : PMidiInput(nullptr, "Catcher") { setHandler(this); }
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        seen.push_back({event->getRawStatus(), event->getData1(), event->getData2(), event->getTime(), event->getEnd(),
                        event->hasFlag(PEvent::kTransportTimeFlag)});
    }
    std::vector<Seen> seen;
};

inline PMidiEvent* note(uint8_t status, uint8_t key, uint8_t velocity, double time = 1.0, double length = 0.5)
{
    auto* event = new PMidiEvent(status, key, velocity);
    event->setTime(time);
    event->setLength(length);
    return event;
}

// An effect bound to a slot of `host` with its output heard by `ear`.
template <class T>
T* bound(SwitchHost& host, Catcher& ear, int32_t index = 1, bool isSend = false)
{
    auto* effect = new T();
    effect->bind(&host, index, !isSend, isSend);
    effect->getEffectOutput()->connect(&ear);
    return effect;
}

template <class T>
void dispose(T* effect, Catcher& ear)
{
    ear.disconnectAll();
    effect->release();
}

inline void setValue(PMidiEffectBase& effect, const char* name, int32_t value)
{
    UValue* shown = effect.getParameterTag(name);
    ASSERT_NE(shown, nullptr) << name;
    shown->changeValue(value); // as a control edits it
}

inline std::vector<uint8_t> bytesOf(PMidiEffectBase& effect)
{
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(effect.write(archive));
    }
    return {stream.getBuffer(), stream.getBuffer() + stream.getSize()};
}

// The base record the effect stores first: a bare base with its name, slot and ports' name.
inline std::vector<uint8_t> baseBytes(PMidiEffectBase& effect)
{
    PMidiEffectBase base(effect.getEffectInput()->getName().text(), nullptr, effect.getIndex(), effect.isInsert(),
                         effect.isSend());
    base.setName(effect.getName().text());
    base.bind(effect.getHost(), effect.getIndex(), effect.isInsert(), effect.isSend());
    return bytesOf(base);
}

// The bytes an effect stores after its base record.
inline std::vector<uint8_t> ownBytes(PMidiEffectBase& effect)
{
    const std::vector<uint8_t> all = bytesOf(effect);
    const std::vector<uint8_t> head = baseBytes(effect);
    EXPECT_GE(all.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), all.begin()));
    return {all.begin() + std::ptrdiff_t(head.size()), all.end()};
}

inline std::vector<uint8_t> bigEndian(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes;
    for (int32_t word : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(uint32_t(word) >> shift));
    return bytes;
}

template <class T>
T* reread(PMidiEffectBase& effect)
{
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(effect.write(archive));
    }
    stream.rewind();
    auto* copy = new T();
    FBinaryArchive archive(&stream, false);
    EXPECT_TRUE(copy->read(archive));
    return copy;
}

} // namespace lumetra::test::builtin
