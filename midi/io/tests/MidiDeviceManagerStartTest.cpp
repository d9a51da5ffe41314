// The start-up of the MIDI device manager, in a program of its own so that nothing ran the
// hooks before: the catalogue first, then the manager, which registers its entries, then the
// default channel filters over the catalogue's volume and pan controllers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/devicemanager/MidiValue.h"
#include "midi/io/PMidiDeviceManager.h"

using namespace lumetra;

// The order of the steps is part of the test. The hook list and the empty state can only be seen
// before FInitializer::runAll, and the end of the test takes everything down again through the
// manager's static calls.
TEST(MidiDeviceManagerStart, TheCatalogueIsBuiltBeforeTheManagerTakesInItsEntries)
{
    std::vector<std::string> order;
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i) {
        // A hook may have no name, and a std::string must not be built from a null pointer, so
        // such a hook counts as an empty name and is passed over.
        const std::string name = FInitializer::getHook(i)->getName() ? FInitializer::getHook(i)->getName() : "";
        if (name == "MidiSimpleMessageFilter" || name == "PMidiDeviceManager" || name == "PMidiDefaultChannelParams")
            order.push_back(name);
    }
    // Other hooks may stand between these three. Only their order relative to one another is
    // compared, and a missing or doubled hook fails too.
    EXPECT_EQ(order,
              (std::vector<std::string>{"MidiSimpleMessageFilter", "PMidiDeviceManager", "PMidiDefaultChannelParams"}));
    EXPECT_EQ(PMidiDeviceManager::getDefaultChannelFilterCount(), 0);
    EXPECT_EQ(PMidiDeviceManager::get(), nullptr);
    EXPECT_EQ(MidiFilterRegistry::get(), nullptr);

    ASSERT_TRUE(FInitializer::runAll());
    ASSERT_NE(PMidiDeviceManager::get(), nullptr);
    EXPECT_STREQ(PMidiDeviceManager::get()->getName().text(), "MIDI Device Manager");
    ASSERT_NE(MidiFilterRegistry::get(), nullptr);
    ASSERT_EQ(MidiFilterRegistry::get()->getFilterCount(), 112);
    // Pointers are compared, not contents: the registry holds the catalogue's own filter objects,
    // in the catalogue's order.
    for (int32_t i = 0; i < 112; ++i)
        EXPECT_EQ(MidiFilterRegistry::get()->getFilter(i), midi_catalogue::getEntry(i)) << i;

    struct Default {
        const char* name;
        int32_t controller, identifier, value;
        std::vector<uint8_t> message; // at the default value
    };
    // The last byte is the default value: 127 is 0x7F and 63 is 0x3F. The middle byte is the
    // controller, 7 or 10, and 0xB0 is a control change on the first MIDI channel.
    const Default defaults[] = {{"Volume", 7, 1025, 127, {0xB0, 0x07, 0x7F}}, {"Pan", 10, 1026, 63, {0xB0, 0x0A, 0x3F}}};
    ASSERT_EQ(PMidiDeviceManager::getDefaultChannelFilterCount(), 2);
    // With two filters the valid indices are 0 and 1, so -1 and 2 are the nearest ones outside and
    // give null.
    EXPECT_EQ(PMidiDeviceManager::getDefaultChannelFilter(-1), nullptr);
    EXPECT_EQ(PMidiDeviceManager::getDefaultChannelFilter(2), nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        const Default& wanted = defaults[i];
        SCOPED_TRACE(wanted.name);
        MidiSpecificMessageFilter* filter = PMidiDeviceManager::getDefaultChannelFilter(i);
        ASSERT_NE(filter, nullptr);
        EXPECT_STREQ(filter->getName().text(), wanted.name);
        EXPECT_EQ(filter->getParameterId(), wanted.identifier);
        EXPECT_EQ(filter->getDefaultValue(), wanted.value);
        ASSERT_EQ(filter->getFilter(), midi_catalogue::getController(wanted.controller));
        EXPECT_EQ(filter->getFilter()->getTag(), wanted.identifier);
        EXPECT_EQ(filter->getChecksum(), nullptr);
        MidiKnownMessage* message = filter->createMessage();
        ASSERT_NE(message, nullptr);
        // The message takes the value through the filter's first main slot, so the bytes below
        // check the slot's position as well as the controller number.
        filter->getMainValue(0)->writeTo(*message, wanted.value);
        std::vector<uint8_t> bytes;
        for (uint32_t b = 0; b < message->getLength(); ++b)
            bytes.push_back(message->getByte(b));
        EXPECT_EQ(bytes, wanted.message);
        message->release();
    }
    EXPECT_TRUE(PMidiDeviceManager::clearDefaultChannelFilters());
    EXPECT_EQ(PMidiDeviceManager::getDefaultChannelFilterCount(), 0);

    // Shutting down the manager also ends the filter registry, which is why both are null
    // afterwards.
    EXPECT_TRUE(PMidiDeviceManager::shutDown());
    EXPECT_EQ(PMidiDeviceManager::get(), nullptr);
    EXPECT_EQ(MidiFilterRegistry::get(), nullptr);
}
