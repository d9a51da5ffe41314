#pragma once
// Small helpers of the curve tests: curves made from a point list and a frame, a text
// form of the points, and a dependent that counts what it hears.

#include "audio/fades/MInterpolator.h"
#include "persistence/attributes/FAttributes.h"

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace lumetra::test {

using Curve = std::shared_ptr<MInterpolator>;

inline Curve hold(MInterpolator* curve)
{
    return Curve(curve, [](MInterpolator* c) { c->release(); });
}

// The frame is set first (as stored, without rescaling, so that empty ranges are
// possible), then the points are added and pointsChanged is called.
template <class Kind>
Curve makeCurve(const std::vector<MPoint>& points, double xMin = 0, double xMax = 1, double yMin = 0,
                double yMax = 1)
{
    auto* curve = new Kind();
    auto* frame = new FAttributes();
    frame->setFloat("XMin", xMin);
    frame->setFloat("XMax", xMax);
    frame->setFloat("YMin", yMin);
    frame->setFloat("YMax", yMax);
    curve->loadAttributes(*frame);
    frame->release();
    for (const MPoint& p : points)
        curve->addPoint(p);
    curve->pointsChanged();
    return hold(curve);
}

inline std::string pointsOf(const MInterpolator& curve)
{
    std::ostringstream out;
    for (int32_t i = 0; i < curve.getPointCount(); ++i)
        out << "(" << curve.getPoint(i)->x << "," << curve.getPoint(i)->y << ")";
    return out.str();
}

class UpdateCounter : public CmObject {
public:
    explicit UpdateCounter(CmObject* sender) : sender_(sender) { sender_->addDependent(this); }
    ~UpdateCounter() override { sender_->removeDependent(this); }
    void update(CmObject* sender, int32_t hint) override
    {
        if (sender == sender_)
            hints.push_back(hint);
    }
    std::vector<int32_t> hints;

private:
    CmObject* sender_;
};

} // namespace lumetra::test
