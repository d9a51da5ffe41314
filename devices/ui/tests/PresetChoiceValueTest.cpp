#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PDeviceNode.h"
#include "devices/core/PPresetBank.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "foundation/messaging/FDependencies.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A bank of named presets whose numbering the test shifts.
class NamedBank : public PPresetBank {
public:
    // Presets are called after the bank and their position, such as "Bank 3", so a text shows
    // which bank and which index it came from.
    NamedBank(const char* name, int32_t count, FNode* parent = nullptr) : PPresetBank(name, parent)
    {
        for (int32_t i = 0; i < count; ++i)
            names.push_back(std::string(name) + " " + std::to_string(i));
    }
    int32_t getBankKind() const override { return 0; }
    int32_t getPresetCount() const override { return int32_t(names.size()); }
    const char* getPresetName(int32_t index) const override
    {
        // An index outside the bank gives null instead of reading past the vector.
        return index >= 0 && index < getPresetCount() ? names[size_t(index)].c_str() : nullptr;
    }
    // The node is ignored and the answer is whatever the test has set. The choice falls back on it
    // when its own preset is removed.
    int32_t findCurrentPreset(PDeviceNode*) override { return current; }
    // The names are gone before the notice, so a listener that asks for the count gets the new
    // one. The range must lie within the bank, as nothing checks it here.
    void remove(int32_t first, int32_t count)
    {
        names.erase(names.begin() + first, names.begin() + first + count);
        notifyIndexShift(first, -count);
    }
    void insert(int32_t first, int32_t count)
    {
        names.insert(names.begin() + first, size_t(count), "new");
        notifyIndexShift(first, count);
    }
    std::vector<std::string> names;
    int32_t current = 0;
};

class HintLog : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    std::vector<int32_t> hints;
};

// Delivers the messages put off so far. Without this call a log would still be empty after a
// change.
void idle() { FDependencies::getTable().flushDeferred(nullptr); }

std::string text(const UValue& value)
{
    CmStr s;
    value.getString(s);
    return s.text();
}

TEST(PresetChoiceValueTest, BankChangesMoveOrResetTheChoice)
{
    // Removing 5 to 7 moves a choice of 9 down by 3 to 6, keeps 4, and turns 5, 6 or 7 into the
    // bank's current index 2. Inserting two at 3 pushes a choice of 3 up to 5, while inserting at
    // 4 leaves it alone.
    struct Case {
        const char* what;
        int32_t choice;
        bool insert;
        int32_t first, count;
        int32_t expected;
    };
    // Removing 5..7 and inserting two at 0; the bank's current index for the node is 2.
    const Case cases[] = {
        {"after the removed range", 9, false, 5, 3, 6},
        {"at the range's last", 7, false, 5, 3, 2},
        {"inside the range", 6, false, 5, 3, 2},
        {"at the range's first", 5, false, 5, 3, 2},
        {"just before the range", 4, false, 5, 3, 4},
        {"just after the range", 8, false, 5, 3, 5},
        {"insert before", 3, true, 0, 2, 5},
        {"insert at the choice", 3, true, 3, 2, 5},
        {"insert just after", 3, true, 4, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NamedBank bank("Bank", 12);
        bank.current = 2;
        PDeviceNode node("Node", nullptr);
        PPresetChoiceValue choice(&node, &bank, c.choice);
        idle();
        HintLog log;
        choice.addDependent(&log);
        c.insert ? bank.insert(c.first, c.count) : bank.remove(c.first, c.count);
        EXPECT_EQ(choice.getValue(), c.expected);
        idle();
        // One message with hint 1 is expected in every case, even where the index stays the same,
        // since the presets around it have changed.
        EXPECT_EQ(log.hints, std::vector<int32_t>{1});
        // log is declared after choice and is destroyed first, so it has to be detached here.
        choice.removeDependent(&log);
    }
}

TEST(PresetChoiceValueTest, AChoiceNeedsANodeAndAZeroShiftIsIgnored)
{
    NamedBank bank("Bank", 10);
    PPresetChoiceValue choice;
    // Without a node the bank is refused outright: none is kept and the range stays at 0.
    ASSERT_FALSE(choice.setBank(&bank, 6)); // no node
    EXPECT_EQ(choice.getBank(), nullptr);
    EXPECT_EQ(choice.getMax(), 0);

    PDeviceNode node("Node", nullptr);
    PPresetChoiceValue held(&node, &bank, 6);
    idle();
    HintLog log;
    held.addDependent(&log);
    // A shift by 0 moves nothing, so it must neither change the index nor send a message.
    bank.notifyIndexShift(0, 0);
    idle();
    EXPECT_TRUE(log.hints.empty());
    EXPECT_EQ(held.getValue(), 6);
    held.removeDependent(&log);
}

TEST(PresetChoiceValueTest, SetValueLimitsAndAnnouncesOnlyAChange)
{
    NamedBank bank("Bank", 4);
    auto* sub = new NamedBank("Sub", 3, &bank);
    // The child's presets are numbered after the bank's own: 4 + 3 = 7 presets, so the last index
    // is 6.
    bank.addChild(sub);
    PDeviceNode node("Node", nullptr);
    PPresetChoiceValue choice(&node, &bank, 1);
    EXPECT_TRUE(choice.wheelSteps());
    EXPECT_EQ(choice.getMin(), 0);
    EXPECT_EQ(choice.getMax(), 6);
    idle();
    HintLog log;
    choice.addDependent(&log);

    // This text stands in for the preset name until the index really changes; setting the same
    // index again leaves it in place.
    choice.setText("Track text");
    EXPECT_EQ(text(choice), "Track text");
    choice.setValue(1); // the current index: no change, the text stays
    idle();
    EXPECT_TRUE(log.hints.empty());
    EXPECT_EQ(text(choice), "Track text");

    // The limits: one below, at and one above each end.
    const int32_t asked[] = {-1, 0, 6, 7};
    const int32_t stored[] = {0, 0, 6, 6};
    for (int i = 0; i < 4; ++i) {
        choice.setValue(asked[i]);
        EXPECT_EQ(choice.getValue(), stored[i]) << asked[i];
    }
    // The 7 asked for last was limited to 6, which is 6 - 4 = 2 within the child bank. Index 4 is
    // the child's first preset and 3 the parent's last.
    EXPECT_EQ(text(choice), "Sub 2");
    choice.setValue(4);
    EXPECT_EQ(text(choice), "Sub 0");
    choice.setValue(3);
    EXPECT_EQ(text(choice), "Bank 3");
    idle();
    // Several changes since the last flush reach the log as a single message.
    EXPECT_EQ(log.hints, std::vector<int32_t>{1});
    // Text is not taken as an index: the choice stays on 3.
    choice.setString("2");
    EXPECT_EQ(choice.getValue(), 3);
    choice.removeDependent(&log);
}

TEST(PresetChoiceValueTest, ADestroyedBankLeavesTheIndexWithoutAName)
{
    auto* bank = new NamedBank("Bank", 5);
    PDeviceNode node("Node", nullptr);
    PPresetChoiceValue choice(&node, bank, 3);
    EXPECT_EQ(text(choice), "Bank 3");
    // The bank is on the heap so that it can go before the choice, which must then drop its
    // pointer. The index 3 is kept, but it has no name and the maximum falls to 0.
    bank->release();
    EXPECT_EQ(choice.getBank(), nullptr);
    EXPECT_EQ(choice.getValue(), 3);
    EXPECT_EQ(text(choice), "");
    EXPECT_EQ(choice.getMax(), 0);
    // A new bank takes over and announces.
    NamedBank other("Other", 2);
    EXPECT_TRUE(choice.setBank(&other, 1));
    EXPECT_EQ(text(choice), "Other 1");
    // A null bank is refused and the one already held stays.
    EXPECT_FALSE(choice.setBank(nullptr, 0));
    EXPECT_EQ(choice.getBank(), &other);
}

}} // namespace
} // namespace lumetra
