#pragma once
// The scene of the tempo curve's window tests: a 120 x 100 curve in a small window, over a
// project whose 120 BPM start jumps to 60 at bar 2 and ramps to 240 at bar 3, at 48 ticks a
// pixel (a 4/4 bar is 40 pixels) on an axis linear in ticks.
#include "editors/mastertrack/PTempoViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "ui/draw/UGeometry.h"

namespace lumetra::testing {

inline const URect kCurveWindowFrame(40, 60, 40 + 150, 60 + 130);
inline const URect kCurveFrame(10, 10, 10 + 120, 10 + 100);
constexpr double kCurveTicksPerPixel = 48.0;

struct TempoCurveScene {
    TempoCurveScene()
    {
        auto* node = new MListNode("root");
        root = new MRoot(nullptr, "curve");
        root->setNode(node);
        node->release();
        node->setRoot(root);
        root->setLength(600.0);
        root->setFlag(MRoot::kUnattached, false);
        {
            MTempoTrackAccessor writer(root->getTempoTrack()->getTempoNode(), MAccessor::kWrite);
            writer.insert(new MTempoEvent(1920.0, 60.0f, MTempoEvent::kJump));
            writer.insert(new MTempoEvent(3840.0, 240.0f, MTempoEvent::kRamp));
        }
        scale = new PTimeScale();
        scale->setMaps(root->getTempoMap(), root->getSignatureMap());
        scale->setBarsBeatsLinear(root->getTempoMap(), root->getSignatureMap());
        scale->setResolution(kCurveTicksPerPixel);
        context = new MEditContext(root, root->getTempoTrack()->getNode());
    }
    ~TempoCurveScene()
    {
        context->release();
        scale->release();
        root->getNode()->setRoot(nullptr);
        root->release();
    }
    TempoCurveScene(const TempoCurveScene&) = delete;
    TempoCurveScene& operator=(const TempoCurveScene&) = delete;
    // A viewer at the curve's frame for the window to own.
    PTempoViewer* makeViewer() const
    {
        auto* viewer = new PTempoViewer(kCurveFrame, context);
        viewer->setTimeScale(scale);
        return viewer;
    }

    MRoot* root = nullptr;
    PTimeScale* scale = nullptr;
    MEditContext* context = nullptr;
};

} // namespace lumetra::testing
