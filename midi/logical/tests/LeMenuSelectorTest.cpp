// The in-place menu selector: the menu it builds from a value, and what a choice does.
#include "midi/logical/LeScript.h"
#include "midi/logical/ui/LeMenuSelector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumetra;

namespace {

// Counts the change notices a value sends its dependents.
class Listener : public CmObject {
public:
    // Only the changed hint is counted; a notice with another hint leaves the count as it is.
    void update(CmObject*, int32_t hint) override
    {
        if (hint == UValue::kHintChanged)
            ++changes;
    }
    int32_t changes = 0;
};

} // namespace

TEST(LeMenuSelector, TheMenuListsEveryTextQuietlyAndKeepsTheValue)
{
    const struct {
        const char* what;
        UValue* value;
        int32_t set;
        std::vector<std::string> texts;
        // What keptValue answers once the menu texts have been read; in these rows it equals the
        // value set before.
        int32_t keptAfter;
    } cases[] = {
        {"a type value keeps its index", new LeTypeValue(0, 6), 2,
         {"Note", "PolyPressure", "Controller", "Program", "Aftertouch", "Pitchbend", "Sysex"}, 2},
        {"a flags value reaches the locked row", new LeFlagsValue, 1, {"Event is muted", "Event is selected", "Event is locked"}, 1},
        {"a maximum of 0 gives one item", new LeUIntValue(0, 0), 0, {"0"}, 0},
        {"channels show 1-16", new LEMidiChannelValue(0, 3), 3, {"1", "2", "3", "4"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.value->setValue(c.set);
        // With immediate notices on, a change made while the texts are collected would reach the
        // listener before its count is checked.
        c.value->setImmediateNotify(true);
        Listener listener;
        c.value->addDependent(&listener);
        EXPECT_EQ(LeMenuSelector::menuTexts(*c.value), c.texts);
        EXPECT_EQ(listener.changes, 0) << "no notices while the menu is built";
        EXPECT_EQ(LeMenuSelector::keptValue(*c.value), c.keptAfter);
        // The listener lives on the stack of this pass, so the value must let go of it before the
        // pass ends.
        c.value->removeDependent(&listener);
        c.value->release();
    }
}

TEST(LeMenuSelector, AChoiceTellsTheOwnerAndNoChoiceChangesNothing)
{
    auto* type = new LeTypeValue(0, 6);
    type->setValue(1);
    Listener listener;
    type->setOwner(&listener, 1);
    // The value is read before a choice is taken, and takeChoice is handed it back; a choice of -1
    // means nothing was picked.
    const int32_t kept = LeMenuSelector::keptValue(*type);
    LeMenuSelector::takeChoice(*type, -1, kept);
    EXPECT_EQ(type->getIndex(), 1);
    EXPECT_EQ(listener.changes, 0);
    LeMenuSelector::takeChoice(*type, 2, kept);
    EXPECT_EQ(type->getIndex(), 2) << "the index is chosen, though the value reports status bytes";
    EXPECT_EQ(type->getValue(), 0xB0);
    EXPECT_EQ(listener.changes, 1) << "the owner is told of a choice";
    // The value outlives this step and is used by the selector below, so the local listener stops
    // being its owner first.
    type->setOwner(nullptr, 0);

    LeMenuSelector selector(URect(0, 0, 40, 16), type);
    // The clone shares the value object instead of copying it, which the pointer comparison below
    // checks.
    auto* copy = static_cast<LeMenuSelector*>(selector.clone());
    EXPECT_EQ(copy->getValue(), type);
    copy->release();
    type->release();
}
