// The input transformer's four modules on live events: transformed notes and their note-offs,
// filtered controllers, every module off; the values' reactions; the stored form.
#include "devices/core/PMidiEvent.h"
#include "midi/logical/LeInputTransformer.h"
#include "midi/logical/LogicalPreset.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumetra;

namespace {

struct Sent {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    friend bool operator==(const Sent&, const Sent&) = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& s)
{
    return out << std::hex << int(s.status) << " " << std::dec << int(s.data1) << " " << int(s.data2);
}

// A module given its scripts and mode, then switched on, as the window's values do it.
void setModule(LeInputTransformer& transformer, int32_t index, const char* conditions, const char* actions,
               int32_t mode)
{
    transformer.getValue(LeInputTransformer::kSelectedTag + index)->changeValue(1);
    logicalPreset* module = transformer.getModule(index);
    ASSERT_TRUE(module->parseConditions(conditions));
    if (actions) {
        ASSERT_TRUE(module->parseActions(actions));
    }
    module->updateKindHint();
    module->normalizeBrackets();
    transformer.getValue(LeInputTransformer::kModeTag)->changeValue(mode);
    transformer.getValue(LeInputTransformer::kActiveTag + index)->changeValue(1);
}

// Each event through the transformer: what leaves (none when dropped).
std::vector<Sent> play(LeInputTransformer& transformer, const std::vector<Sent>& in)
{
    std::vector<Sent> out;
    for (const Sent& s : in) {
        PMidiEvent event(s.status, s.data1, s.data2);
        if (transformer.process(event) == 1)
            out.push_back({event.getRawStatus(), event.getData1(), event.getData2()});
    }
    return out;
}

} // namespace

TEST(LeInputTransformer, ModulesTransformAndFilterLiveEventsAndNoteOffsFollowTheirNoteOns)
{
    InputTransformer owner;
    auto* transformer = dynamic_cast<LeInputTransformer*>(owner.getEngine());
    ASSERT_NE(transformer, nullptr) << "the logical editor installs the modules' maker";
    EXPECT_FALSE(owner.isActive());
    const std::vector<Sent> input{{0x90, 60, 100}, {0xB1, 7, 90}, {0x80, 60, 0}, {0x92, 61, 80}, {0x92, 61, 0}};
    // Every module off: everything passes untouched.
    EXPECT_EQ(play(*transformer, input), input);

    setModule(*transformer, 0, "Type = 144", "Value1 add 12", 1);
    EXPECT_TRUE(owner.isActive());
    // A note-off keeps its status; a note-on of velocity 0 that the type condition matched
    // leaves as the note-off it is.
    EXPECT_EQ(play(*transformer, input),
              (std::vector<Sent>{{0x90, 72, 100}, {0xB1, 7, 90}, {0x80, 72, 0}, {0x92, 73, 80}, {0x82, 73, 0}}));
    // Module 2 filters controllers; notes still pass module 1's way.
    setModule(*transformer, 1, "Type = 176", nullptr, 0);
    EXPECT_EQ(play(*transformer, input),
              (std::vector<Sent>{{0x90, 72, 100}, {0x80, 72, 0}, {0x92, 73, 80}, {0x82, 73, 0}}));

    // A note held while module 1 goes off ends on the pitch it began with.
    EXPECT_EQ(play(*transformer, {{0x90, 64, 100}}), (std::vector<Sent>{{0x90, 76, 100}}));
    transformer->getValue(LeInputTransformer::kActiveTag)->changeValue(0);
    EXPECT_EQ(play(*transformer, {{0x80, 64, 0}}), (std::vector<Sent>{{0x80, 76, 0}}));
    EXPECT_EQ(play(*transformer, {{0x90, 64, 100}, {0x80, 64, 0}}), (std::vector<Sent>{{0x90, 64, 100}, {0x80, 64, 0}}));
    // A filtered note-on still records its pitch for the note-off.
    setModule(*transformer, 2, "Value1 = 50", "Value1 add 1", 1);
    setModule(*transformer, 3, "Value1 = 51", nullptr, 0);
    EXPECT_EQ(play(*transformer, {{0x90, 50, 100}, {0x80, 50, 0}}), (std::vector<Sent>{}));
    EXPECT_EQ(transformer->notePitch(0, 50), 51);
    // With every module off, events pass unchanged again.
    for (int32_t i = 0; i < 4; ++i)
        transformer->getValue(LeInputTransformer::kActiveTag + i)->changeValue(0);
    EXPECT_FALSE(owner.isActive());
    EXPECT_EQ(play(*transformer, input), input);
    // A note-on of velocity 0 that no type condition turned into a note-off stays one, its
    // velocity given back after the actions.
    InputTransformer other;
    auto* plain = static_cast<LeInputTransformer*>(other.getEngine());
    setModule(*plain, 0, "Channel = 5", "Value2 add 1 Value1 add 2", 1);
    EXPECT_EQ(play(*plain, {{0x95, 40, 90}, {0x95, 40, 0}}), (std::vector<Sent>{{0x95, 42, 91}, {0x95, 42, 0}}));
    // Keys never played map to themselves.
    EXPECT_EQ(transformer->notePitch(15, 127), 127);
    EXPECT_EQ(transformer->notePitch(15, 0), 0);
}

TEST(LeInputTransformer, ValuesSelectTheShownModuleAndInitEmptiesOnlyIt)
{
    InputTransformer owner;
    auto* transformer = dynamic_cast<LeInputTransformer*>(owner.getEngine());
    ASSERT_NE(transformer, nullptr);
    EXPECT_EQ(transformer->getCurrent(), 0);
    EXPECT_EQ(transformer->findValue("InputTransformerSelected1"), transformer->getValue(0));
    EXPECT_EQ(transformer->findValue("InputTransformerActive4"), transformer->getValue(7));
    EXPECT_EQ(transformer->findValue("InputTransformerInfoDisplay"), transformer->getValue(10));
    EXPECT_EQ(transformer->findValue("InputTransformerPreset"), nullptr);
    EXPECT_EQ(transformer->getValue(11), nullptr);
    for (int32_t i = 0; i < 4; ++i) {
        logicalPreset* module = transformer->getModule(i);
        EXPECT_EQ(module->context.liveInput, 1);
        EXPECT_EQ(module->switchValue->getValue(), 0) << "modules show the normal lists";
        EXPECT_EQ(module->function->getValue(), 1);
    }
    setModule(*transformer, 1, "Value1 = 1", "Value1 add 1", 0);
    setModule(*transformer, 2, "Value1 = 2", "Value1 add 2", 1);
    EXPECT_EQ(transformer->getCurrent(), 2);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(transformer->getValue(i)->getValue(), i == 2 ? 1 : 0);
    // The mode follows the shown module.
    transformer->getValue(1)->changeValue(1);
    EXPECT_EQ(transformer->getValue(LeInputTransformer::kModeTag)->getValue(), 0);
    transformer->getValue(LeInputTransformer::kInitTag)->changeValue(1);
    EXPECT_TRUE(transformer->getModule(1)->conditions().isEmpty());
    EXPECT_TRUE(transformer->getModule(1)->actions().isEmpty());
    EXPECT_EQ(transformer->getModule(2)->conditions().getCount(), 1);
    auto* info = static_cast<UStringValue*>(transformer->getValue(LeInputTransformer::kInfoTag));
    info->assign("kept");
    info->changeValue(0);
    EXPECT_STREQ(transformer->getModule(1)->text2.text(), "kept");
    EXPECT_TRUE(owner.isA("InputTransformer"));
    EXPECT_TRUE(owner.isA("CmObject"));
    EXPECT_FALSE(owner.isA("PDevice"));
    EXPECT_FALSE(owner.isA("PMidiEffectBase"));
}

TEST(LeInputTransformer, TheStoredFormKeepsTheFourModulesAndTheShownOne)
{
    InputTransformer stored;
    auto* transformer = dynamic_cast<LeInputTransformer*>(stored.getEngine());
    ASSERT_NE(transformer, nullptr);
    setModule(*transformer, 0, "Type = 144", "Value1 add 12", 1);
    setModule(*transformer, 3, "Type = 176", nullptr, 0);
    transformer->getValue(1)->changeValue(1);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive out(stream, true);
        ASSERT_TRUE(stored.write(out));
    }
    const std::vector<uint8_t> bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 4}));
    const auto readBack = [](const std::vector<uint8_t>& data, InputTransformer& into) {
        std::vector<uint8_t> copy = data;
        auto* in = new FMemoryStream(copy.data(), int64_t(copy.size()));
        FBinaryArchive archive(in, false);
        archive.setClassFilter(&leStoredClasses());
        const bool ok = into.read(archive);
        in->release();
        return ok;
    };
    InputTransformer read;
    ASSERT_TRUE(readBack(bytes, read));
    auto* back = static_cast<LeInputTransformer*>(read.getEngine());
    EXPECT_EQ(back->getCurrent(), 1);
    EXPECT_TRUE(read.isActive());
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back->getValue(LeInputTransformer::kActiveTag + i)->getValue(), i == 0 || i == 3 ? 1 : 0) << i;
        EXPECT_EQ(back->getModule(i)->function->getValue(), transformer->getModule(i)->function->getValue()) << i;
        EXPECT_EQ(back->getModule(i)->context.liveInput, 1);
    }
    EXPECT_EQ(play(*back, {{0x90, 60, 1}, {0xB0, 1, 1}}), (std::vector<Sent>{{0x90, 72, 1}}));
    // A copy works alike and keeps nothing in common.
    InputTransformer copy(read);
    EXPECT_EQ(play(*static_cast<LeInputTransformer*>(copy.getEngine()), {{0x90, 60, 1}}),
              (std::vector<Sent>{{0x90, 72, 1}}));
    EXPECT_NE(static_cast<LeInputTransformer*>(copy.getEngine())->getModule(0), back->getModule(0));
    // Counts: 0 (stored before there were modules) keeps the defaults; 3 and 5 are refused;
    // every cut short fails.
    for (const auto& [count, ok] : std::vector<std::pair<uint8_t, bool>>{{0, true}, {3, false}, {5, false}}) {
        InputTransformer other;
        EXPECT_EQ(readBack({0, 0, 0, count}, other), ok) << int(count);
    }
    for (size_t cut = 0; cut + 1 < bytes.size(); cut += 7) {
        InputTransformer other;
        EXPECT_FALSE(readBack(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)), other)) << cut;
    }
}
