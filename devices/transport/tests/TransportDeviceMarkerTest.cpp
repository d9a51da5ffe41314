// The transport device with the active project's marker device: markers set and reached
// through the device's switches and commands, and the locator markers following its
// locator values.
#include <gtest/gtest.h>

#include <vector>

#include "devices/core/PStudio.h"
#include "devices/transport/TransportDevice.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MModelServices.h"
#include "model/PMarkerDevice.h"
#include "model/tests/ProjectFixture.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/values/TTempoValue.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class TransportMarkers : public ProjectFixture {
protected:
    void SetUp() override
    {
        TMonotonicClock::install(&clock);
        clock.setSeconds(10.0);
        FDefaultPool::resetForTesting();
        TGTransport::resetForTesting();
        device = new TransportDevice;
        MModelServices::instance().transportDevice = device;
        ASSERT_TRUE(device->activatePorts());
        ProjectFixture::SetUp();
        makeActive();
        pass();
        markers = root->getMarkerDevice();
        ASSERT_NE(markers, nullptr);
    }
    void TearDown() override
    {
        root->getActionProcessor()->clear();
        ProjectFixture::TearDown();
        device->deactivatePorts(false);
        device->release();
        MModelServices::resetForTesting();
        TGTransport::resetForTesting();
        TMonotonicClock::install(nullptr);
    }
    void pass()
    {
        clock.advanceSeconds(0.02);
        gTransport().tick();
        FDependencies::getTable().flushDeferred(nullptr);
        FMessage idle{uint32_t(1000)};
        device->handleMessage(&idle);
    }
    int32_t perform(const char* name)
    {
        auto* action = new GAction(TransportDevice::kCommandCategory, name);
        FMessage message{uint32_t(kActionPerform)};
        message.setObject("Action", action, 1);
        return offerMessage(device, &message);
    }
    static TTime at(double seconds) { return TTime(gSecondsDomain, seconds); }
    double position() const { return gTransport().getPositionSeconds(); }
    double markerStart(int32_t n) const
    {
        MMarkerEvent* marker = markers->findPositionMarker(n);
        return marker ? markers->getTrack()->getDomain().convertValue(marker->getStart(), gSecondsDomain) : -1.0;
    }

    TManualClock clock;
    TransportDevice* device = nullptr;
    PMarkerDevice* markers = nullptr;
};

TEST_F(TransportMarkers, TheActiveProjectGivesItsLengthAndMarkerDevice)
{
    EXPECT_EQ(device->getMarkerDevice(), markers);
    EXPECT_TRUE(markers->isConnected());
    device->locate(at(700.0));
    EXPECT_DOUBLE_EQ(device->getPositionTime().convertInto(gSecondsDomain), 600.0);
    MProject::instance().removeRoot(root);
    EXPECT_EQ(device->getMarkerDevice(), nullptr);
    EXPECT_FALSE(markers->isConnected());
}

TEST_F(TransportMarkers, SetAndGoToMarkersThroughTheCommands)
{
    device->locate(at(12.0));
    pass();
    EXPECT_EQ(perform("Set Marker 3"), 1);
    EXPECT_DOUBLE_EQ(markerStart(3), 12.0);
    device->locate(at(30.0));
    pass();
    EXPECT_EQ(perform("Set Marker 3"), 1); // moved, not a second marker
    EXPECT_DOUBLE_EQ(markerStart(3), 30.0);
    EXPECT_EQ(perform("Set Marker 4"), 1);
    device->locate(at(5.0));
    pass();
    EXPECT_EQ(perform("To Marker 3"), 1);
    pass();
    EXPECT_DOUBLE_EQ(position(), 30.0);
    // A missing marker leaves the position.
    EXPECT_EQ(perform("To Marker 9"), 1);
    pass();
    EXPECT_DOUBLE_EQ(position(), 30.0);

    // The locators are markers 1 and 2.
    device->setLocators(at(4.0), at(8.0));
    EXPECT_EQ(perform("To Right Locator"), 1);
    pass();
    EXPECT_DOUBLE_EQ(position(), 8.0);
    EXPECT_EQ(perform("To Left Locator"), 1);
    pass();
    EXPECT_DOUBLE_EQ(position(), 4.0);

    // Next and previous from the position.
    EXPECT_EQ(perform("Locate Next Marker"), 1);
    pass();
    EXPECT_DOUBLE_EQ(position(), 8.0);
    EXPECT_EQ(perform("Locate Next Marker"), 1);
    pass();
    EXPECT_DOUBLE_EQ(position(), 30.0);
    EXPECT_EQ(perform("Locate Previous Marker"), 1);
    pass();
    EXPECT_DOUBLE_EQ(position(), 8.0);

    // "Play to Next Marker" stops the transport at the next marker by itself.
    EXPECT_EQ(perform("Play to Next Marker"), 1);
    EXPECT_DOUBLE_EQ(gTransport().getAutoStopTime(), 30.0);
}

TEST_F(TransportMarkers, TheMarkerButtonsLocateAndWithOptionStore)
{
    struct Option : PModifierSource {
        uint32_t getModifiers() override { return bits; }
        uint32_t getLastModifiers() override { return bits; }
        uint32_t bits = 0;
    } modifiers;
    PModifierSource* before = PModifierSource::get();
    PModifierSource::set(&modifiers);
    UValue* button3 = device->queryParameterKind5(TransportDevice::kFirstMarkerButtonTag + 2);
    device->locate(at(20.0));
    pass();
    modifiers.bits = UKeyCode::kOption;
    button3->changeValue(1);
    EXPECT_DOUBLE_EQ(markerStart(3), 20.0);
    // Option with another key held is not "exactly Option": the button locates.
    device->locate(at(2.0));
    pass();
    modifiers.bits = UKeyCode::kOption | UKeyCode::kShift;
    button3->changeValue(1);
    pass();
    EXPECT_DOUBLE_EQ(position(), 20.0);
    EXPECT_DOUBLE_EQ(markerStart(3), 20.0);
    PModifierSource::set(before);
}

TEST_F(TransportMarkers, TheMarkerWindowSwitchOpensTheActiveProjectsMarkerWindow)
{
    // The window's library installs the maker; here one that counts what it is asked.
    static std::vector<PMarkerDevice*> asked;
    asked.clear();
    PMarkerDevice::setWindowMaker([](PMarkerDevice* of, CmObject*) -> CmObject* {
        asked.push_back(of);
        return nullptr;
    });
    UValue* button = device->queryParameterKind5(TransportDevice::kMarkerWindowTag);
    ASSERT_NE(button, nullptr);
    button->changeValue(1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], markers);
    // Letting go of the push switch opens nothing more; a second press asks again (an
    // open window then comes to the front).
    button->changeValue(0);
    EXPECT_EQ(asked.size(), 1u);
    button->changeValue(1);
    button->changeValue(0);
    EXPECT_EQ(asked.size(), 2u);
    // Without an active project there is no marker device to ask.
    MProject::instance().removeRoot(root);
    ASSERT_EQ(device->getMarkerDevice(), nullptr);
    button->changeValue(1);
    button->changeValue(0);
    EXPECT_EQ(asked.size(), 2u);
    PMarkerDevice::setWindowMaker(nullptr);
}

TEST_F(TransportMarkers, TempoSignatureAndMasterSwitchOnTheProjectsMaps)
{
    TGTransport& transport = gTransport();
    ASSERT_NE(transport.getTempoMap(), nullptr);
    ASSERT_NE(transport.getSignatureMap(), nullptr);
    auto* tempo = static_cast<TTempoValue*>(device->queryParameterKind5(TransportDevice::kTempoTag));
    auto* signature = static_cast<TSignatureValue*>(device->queryParameterKind5(TransportDevice::kSignatureTag));
    UValue* master = device->queryParameterKind5(TransportDevice::kMasterOnTag);
    // The panel mirrors the maps: the tempo track is followed, 120 BPM, 4/4.
    EXPECT_EQ(master->getValue(), 1);
    EXPECT_FLOAT_EQ(tempo->getFloatValue(), 120.0f);
    EXPECT_EQ(signature->getNumerator(), 4);

    // A typed tempo is the fixed tempo; with the master switch off the map plays it.
    tempo->changeFloatValue(90.0f);
    EXPECT_FLOAT_EQ(transport.getTempoMap()->getRehearsalTempo(), 90.0f);
    EXPECT_FALSE(transport.getTempoMap()->getRehearsalMode());
    EXPECT_EQ(perform("Mastertrack On/Off"), 1);
    EXPECT_EQ(master->getValue(), 0);
    EXPECT_TRUE(transport.getTempoMap()->getRehearsalMode());
    EXPECT_FLOAT_EQ(transport.getTempoAtTicks(0.0), 90.0f);
    device->locate(at(2.0));
    pass();
    pass();
    EXPECT_FLOAT_EQ(tempo->getFloatValue(), 90.0f);
    EXPECT_EQ(master->getValue(), 0);

    // The signature typed while the map plays its fixed tempo changes the one at bar 1.
    signature->changeFraction(3, 4);
    TBarPosition bar;
    ASSERT_TRUE(transport.getSignatureMap()->getBarPosition(0, bar));
    EXPECT_EQ(bar.numerator, 3);
    EXPECT_EQ(bar.denominator, 4);
    EXPECT_EQ(perform("Mastertrack On/Off"), 1);
    EXPECT_FALSE(transport.getTempoMap()->getRehearsalMode());
}

}} // namespace
} // namespace lumetra::test
