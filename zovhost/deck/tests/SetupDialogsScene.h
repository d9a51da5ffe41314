#pragma once
// The deck's expert and record file dialogs as the window server shows them: the expert
// dialog over unset options, the record file dialog over a four-channel device with the
// names of channels 1 and 2 edited. Each is shown in a modal session of the program's
// scheme (a controller must be made), captured from `screen` once it has drawn, and closed.

#include <functional>

#include "devices/core/PStudio.h"
#include "platform/raster/PixelMap.h"
#include "zovhost/deck/tests/DeckTestSupport.h"

namespace lumetra {
class PAudioDevice;
class ZOVRecordDialog;
class ZOVDeck;
} // namespace lumetra

namespace lumetra::testing {

// A record device of four channels named "Input 1".."Input 4".
PAudioDevice* makeFourChannelDevice();
// The record file dialog over the device with rows 1 and 2 renamed "Lead Vox" and "Bass DI"
// and the editor closed.
ZOVRecordDialog* makeEditedRecordDialog(PAudioDevice* device);

raster::PixelMap showExpertDialog(const std::function<raster::PixelMap()>& screen);
raster::PixelMap showRecordDialog(const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing

namespace lumetra::testing {

// The deck's page on the virtual driver, shown in a modal dialog of its size (the device
// setup's stand-in); the deck must be open.
raster::PixelMap showSetupPage(ZOVDeck* deck, const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing

namespace lumetra::testing {

// The deck open on the virtual driver, as the deck's own tests make it.
class OpenDeck : public DeckEngineTest {
public:
    OpenDeck()
    {
        DeckTest::SetUpTestSuite();
        DeckEngineTest::SetUp();
        studio = new PStudio();
        opened = deck->activatePorts();
    }
    ~OpenDeck() override
    {
        DeckEngineTest::TearDown();
        delete studio;
    }
    void TestBody() override {}
    ZOVDeck* get() const { return deck; }
    PStudio* studio = nullptr;
    bool opened = false;
};

} // namespace lumetra::testing
