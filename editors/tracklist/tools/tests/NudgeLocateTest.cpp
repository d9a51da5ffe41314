// After a nudge with the transport stopped in edit mode, the transport is sent to the
// part of the selection that moved: its end, its start or its grab point.

#include "editors/tracklist/tools/tests/EditToolFixture.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class NudgeLocateTest : public EditToolTest {
protected:
    void SetUp() override
    {
        EditToolTest::SetUp();
        addRowsAndSelection(2);
        editor->getSnapValue()->setValue(3);
        selection->add(addEvent(tracks[0], 10.0, 4.0));
        selection->add(addEvent(tracks[1], 12.0, 4.0));
    }
    std::vector<std::string> transportCommands() const
    {
        std::vector<std::string> out;
        for (const std::string& name : commands.names)
            if (name.rfind("Transport/", 0) == 0)
                out.push_back(name);
        return out;
    }
};

TEST_F(NudgeLocateTest, EachKindLocatesItsOwnWayOnlyInEditModeAndStopped)
{
    struct Case {
        const char* nudge;
        bool editMode;
        bool running;
        const char* locate; // none: no transport command
    };
    const Case cases[] = {
        {"End Right", true, false, "Transport/Locate Selection End"},
        {"Start Left", true, false, "Transport/Locate Selection"},
        {"Right", true, false, "Transport/Locate Selection Grab"},
        {"Right", false, false, nullptr},
        {"Right", true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nudge) + (c.editMode ? " edit" : "") + (c.running ? " running" : ""));
        transport.editMode = c.editMode;
        transport.running = c.running;
        commands.names.clear();
        ASSERT_EQ(act("Nudge", c.nudge), 1);
        run();
        EXPECT_EQ(transportCommands(), c.locate ? std::vector<std::string>{c.locate} : std::vector<std::string>{});
    }
    transport.running = false;
    transport.editMode = false;
}

}} // namespace
} // namespace lumetra::testing
