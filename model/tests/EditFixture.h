#pragma once
// A track whose content node holds plain test events, with a context in global seconds,
// for the edit commands and transactions.

#include "framework/GActionProcessor.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/tests/ProjectFixture.h"

#include <cstdio>
#include <string>

namespace lumetra::test {

// An event with a vertical value (a pitch or lane).
class VerticalEvent : public TestEvent {
public:
    VerticalEvent(double start, double length, int32_t vertical) : TestEvent(start, length), vertical_(vertical) {}
    int32_t getVertical() const override { return vertical_; }
    void setVertical(int32_t v) override { vertical_ = v; }

private:
    int32_t vertical_;
};

class EditFixture : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        track = addTrack("Audio 1");
        node = static_cast<MListNode*>(track->getNode());
        context = new MContext(root, node);
    }
    void TearDown() override
    {
        history().clear();
        context->release();
        ProjectFixture::TearDown();
    }
    GActionProcessor& history() { return *root->getActionProcessor(); }
    TestEvent* event(double start, double length, MListNode* into = nullptr)
    {
        auto* e = new TestEvent(start, length);
        EXPECT_TRUE((into ? into : node)->addEvent(e));
        return e;
    }
    // "start-end" of each event of the node in order, separated by spaces.
    static std::string spans(MDataNode* of)
    {
        std::string text;
        MAccessor* accessor = of->createAccessor(MAccessor::kRead);
        accessor->first();
        while (MEvent* e = accessor->next()) {
            char piece[64];
            std::snprintf(piece, sizeof piece, "%s%g-%g", text.empty() ? "" : " ", e->getStart(),
                          e->getStart() + e->getLength());
            text += piece;
        }
        accessor->release();
        return text;
    }
    std::string spans() const { return spans(node); }

    MTrackEvent* track = nullptr;
    MListNode* node = nullptr;
    MContext* context = nullptr;
};

} // namespace lumetra::test
