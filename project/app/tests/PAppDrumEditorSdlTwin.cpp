// The drum editor on SDL2: opened by a double-click on the demo's MIDI part once its track has
// a drum map and scrolled to the notes, it shows in the host window the pixels of the headless
// capture.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/DrumEditorScenes.h"

#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(PAppDrumEditorSdlTwin, TheDrumEditorADoubleClickOpensShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showDrumEditorOnDoubleClick, "drum-editor-notes", &assignDemoDrumMap);
}

}} // namespace
} // namespace lumetra::testing
