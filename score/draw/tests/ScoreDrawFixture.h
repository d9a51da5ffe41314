#pragma once
// The imported project's staves placed as the staff stacking would, drawn on a recording device:
// the fixture of the score drawing tests.

#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreSymbols.h"
#include "score/draw/ScoreTransform.h"
#include "score/model/Voice.h"
#include "score/model/tests/ImportedProject.h"
#include "ui/windows/tests/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::test {

// The calls that draw: strokes, fills and inversions, without the pen and brush settings.
inline std::vector<std::string> drawn(const lumetra::testing::RecordingDevice& device)
{
    std::vector<std::string> out;
    for (const std::string& call : device.calls)
        if (call.rfind("set", 0) != 0)
            out.push_back(call);
    return out;
}

class ScoreDrawing : public ImportedScore {
protected:
    void SetUp() override
    {
        ImportedScore::SetUp();
        ScoreTransform::state() = ScoreDrawState();
        ScoreSymbols::prepare();
        setUnit(4); // the unit outside page mode
        score = new Score(&frame, context);
        score->init(0);
        score->createStaves(0);
        // Placed as the staff stacking would: 300 units apart, 2000 long, 40 from the left.
        int16_t row = 0;
        for (Voice* s = score->firstStaff; s; s = s->nextStaff, ++row) {
            s->x = 40;
            s->y = 200 + 300 * row;
            s->length = 2000;
            s->bounds = ScRect{0, int32_t(s->y) - 40, 2040, int32_t(s->y) + 136};
        }
        score->setCurrentStaff(score->firstStaff, false);
        score->visibleRect = ScRect{0, 0, 800, 600};
        device = new lumetra::testing::RecordingDevice;
    }
    void TearDown() override
    {
        device->release();
        score->release();
        setUnit(16);
        ScoreTransform::state() = ScoreDrawState();
        ImportedScore::TearDown();
    }
    void zoom(int16_t num, int16_t den)
    {
        score->zoomNum = num;
        score->zoomDen = den;
    }

    Score* score = nullptr;
    lumetra::testing::RecordingDevice* device = nullptr;
};

} // namespace lumetra::test
