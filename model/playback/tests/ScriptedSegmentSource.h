#pragma once
// A segment source for the queue tests: hands out its scripted segments in order and counts
// how often it was asked.
#include "model/playback/PEvent.h"
#include "model/playback/PSegmentQueue.h"

#include <deque>

namespace lumetra::test {

struct ScriptedSource : PSegmentSource {
    PEvent* nextSegment(PEvent*) override
    {
        ++asked;
        if (script.empty())
            return nullptr;
        PEvent* next = script.front();
        script.pop_front();
        return next;
    }
    ~ScriptedSource() override
    {
        for (PEvent* left : script)
            left->release();
    }
    std::deque<PEvent*> script;
    int32_t asked = 0;
};

} // namespace lumetra::test
