// The project window's info line on SDL2: a click on the demo's MIDI part fills it with the
// part's fields, and the host window shows the pixels of the headless golden.
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/InfoLineScenes.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(PAppInfoLineSdlTwin, TheInfoLineOfAClickedMidiPartShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showMidiPartInfoLineOnClick, "demo-midi-part-info-line-selected");
}

}} // namespace
} // namespace lumetra::testing
