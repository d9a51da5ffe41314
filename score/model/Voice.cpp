#include "score/model/Voice.h"

#include "score/model/ElVisitor.h"
#include "score/model/Score.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

int32_t scaleRounded(double value, int32_t num, int32_t den)
{
    // Score drawing rounds with this constant, so that a value halfway rounds down.
    return den == 0 ? 0 : int32_t(value * num / den + 0.4999999);
}

Voice::Voice(Score* owner) : score(owner)
{
    extentBottom = int16_t(48 * scoreUnit());
}

Voice::~Voice() = default;

bool Voice::accept(ElVisitor& visitor) { return visitor.visitVoice(this); }
bool VoiceEnd::accept(ElVisitor& visitor) { return visitor.visitVoiceEnd(this); }

uint16_t Voice::getBounds(ScRect& out, int16_t)
{
    out = bounds;
    const int32_t left = -10 * int32_t(scoreUnit());
    if (out.left > left)
        out.left = left;
    return 1;
}

uint16_t Voice::supports(int16_t operation)
{
    switch (operation) {
    case 0: case 3: case 6: case 7: case 11: case 14: case 17: return 1;
    case 10: return 2;
    default: return 0;
    }
}

void Voice::clearElements()
{
    El* e = next;
    while (e && e != this && !e->isListEnd() && e->time != kScoreNoTime) {
        El* following = e->next;
        e->unlinkAndDelete();
        e = following;
    }
}

void Voice::deleteList()
{
    El* e = next;
    while (e && e != this) {
        El* following = e->next;
        const bool last = e->isListEnd();
        e->unlinkAndDelete();
        if (last)
            break;
        e = following;
    }
    next = prev = nullptr;
}

int32_t Voice::staffTop(int32_t& bottom) const
{
    // A staff without lines would get a bottom above its top: it sits on the middle line.
    const int32_t k = std::max(numLines - 1, 0);
    const int32_t h = k / 2;
    bottom = (2 - h + k) * lineDist();
    return (2 - h) * lineDist();
}

int32_t Voice::paddedStaffTop(int32_t& bottom) const
{
    int32_t top = staffTop(bottom);
    const int32_t u = scaledUnit;
    const int32_t pad = numLines <= 0 ? 18 * u : numLines <= 3 ? 6 * u : 0;
    top -= pad;
    bottom += pad;
    return top;
}

int32_t Voice::deviceToStaffX(int32_t v) const
{
    return score ? scaleRounded(v, score->zoomDen, score->zoomNum) - int32_t(x) : v - int32_t(x);
}
int32_t Voice::deviceToStaffY(int32_t v) const
{
    return score ? scaleRounded(v, score->zoomDen, score->zoomNum) - int32_t(y) : v - int32_t(y);
}
int32_t Voice::staffToDeviceX(int32_t v) const
{
    return score ? scaleRounded(v + double(x), score->zoomNum, score->zoomDen) : v + int32_t(x);
}
int32_t Voice::staffToDeviceY(int32_t v) const
{
    return score ? scaleRounded(v + double(y), score->zoomNum, score->zoomDen) : v + int32_t(y);
}

ScRect Voice::rectToStaff(const ScRect& r) const
{
    return {deviceToStaffX(r.left), deviceToStaffY(r.top), deviceToStaffX(r.right), deviceToStaffY(r.bottom)};
}

ScRect Voice::rectToDevice(const ScRect& r) const
{
    return {staffToDeviceX(r.left), staffToDeviceY(r.top), staffToDeviceX(r.right), staffToDeviceY(r.bottom)};
}

} // namespace lumetra
