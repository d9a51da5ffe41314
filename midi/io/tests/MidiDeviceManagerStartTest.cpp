// The start-up of the MIDI device manager, in a program of its own so that nothing ran the
// hooks before: the catalogue first, then the manager, which registers its entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/io/PMidiDeviceManager.h"

using namespace lumetra;

TEST(MidiDeviceManagerStart, TheCatalogueIsBuiltBeforeTheManagerTakesInItsEntries)
{
    std::vector<std::string> order;
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i) {
        const std::string name = FInitializer::getHook(i)->getName() ? FInitializer::getHook(i)->getName() : "";
        if (name == "MidiSimpleMessageFilter" || name == "PMidiDeviceManager")
            order.push_back(name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"MidiSimpleMessageFilter", "PMidiDeviceManager"}));
    EXPECT_EQ(PMidiDeviceManager::get(), nullptr);
    EXPECT_EQ(MidiFilterRegistry::get(), nullptr);

    ASSERT_TRUE(FInitializer::runAll());
    ASSERT_NE(PMidiDeviceManager::get(), nullptr);
    EXPECT_STREQ(PMidiDeviceManager::get()->getName().text(), "MIDI Device Manager");
    ASSERT_NE(MidiFilterRegistry::get(), nullptr);
    ASSERT_EQ(MidiFilterRegistry::get()->getFilterCount(), 112);
    for (int32_t i = 0; i < 112; ++i)
        EXPECT_EQ(MidiFilterRegistry::get()->getFilter(i), midi_catalogue::getEntry(i)) << i;

    EXPECT_TRUE(PMidiDeviceManager::shutDown());
    EXPECT_EQ(PMidiDeviceManager::get(), nullptr);
    EXPECT_EQ(MidiFilterRegistry::get(), nullptr);
}
