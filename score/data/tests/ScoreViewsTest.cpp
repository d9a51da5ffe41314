// The open score views: joined once each, told in the order they joined, and a view that
// leaves while it is told (its window closes) is not told again and none is skipped.
#include "score/data/ScoreViews.h"
#include "score/data/tests/ScoreDataTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::test {
namespace {

class ClosingView : public ScoreViewListener {
public:
    bool handleMessage(FMessage* message) override
    {
        ScoreViewListener::handleMessage(message);
        ScoreViews::leave(closes);
        return true;
    }
    CmObject* closes = nullptr;
};

TEST(ScoreViewsTest, EveryOpenViewHearsEachAnnouncementOnce)
{
    ScoreViews::resetForTesting();
    ScoreViewListener first;
    ScoreViews::join(&first);
    ClosingView second;
    ScoreViewListener third;
    second.closes = &third;
    EXPECT_EQ(ScoreViews::broadcast(ScoreViews::kStaffUndo), 3);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"staff undo"})) << "joining twice keeps one entry";
    EXPECT_EQ(second.heard.size(), 1u);
    EXPECT_TRUE(third.heard.empty()) << "it left before its turn";
    EXPECT_EQ(ScoreViews::broadcast(ScoreViews::kSavedRestored), 2);
    EXPECT_EQ(first.heard.back(), "saved restored");
    ScoreViews::resetForTesting();
    EXPECT_EQ(ScoreViews::broadcast(ScoreViews::kSavedRestored), 0);
}

} // namespace
} // namespace lumetra::test
