/*
 * Gives each test a device manager of its own, installed as the current one in SetUp and taken out
 * again in TearDown. Messages come from the manager's standard filter for a catalogue filter, so
 * they belong to that manager and its set-up. A preset's messages can then be compared as one line
 * of hex text.
 */
#pragma once
// A device manager of its own for each test, with the catalogue's filters, and the
// messages' bytes as text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiRomBank.h"

namespace lumetra::testing {

class EditorsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override { PMidiDeviceManager::install(&manager); }
    void TearDown() override
    {
        // Removing index 0 until the count is zero empties the list without skipping entries, and
        // does so while the manager is still installed.
        while (manager.getDeviceCount() > 0)
            manager.removeDeviceAt(0);
        PMidiDeviceManager::install(nullptr);
    }
    // A new message of the catalogue's filter (the caller's reference).
    MidiKnownMessage* newMessage(MidiMessageFilter* catalogueFilter)
    {
        MidiStandardMessageFilter* filter = manager.getStandardFilter(catalogueFilter);
        // An unknown catalogue filter gives null, so callers must be ready for a null message.
        MidiKnownMessage* message = filter ? filter->createMessage() : nullptr;
        if (filter)
            filter->release();
        return message;
    }
    static std::string bytes(const PMidiPreset& preset)
    {
        std::string out;
        for (int32_t i = 0; i < preset.getMessageCount(); ++i) {
            const MidiKnownMessage* message = preset.getMessage(i);
            for (uint32_t b = 0; b < message->getLength(); ++b) {
                char text[4];
                std::snprintf(text, sizeof text, "%02X", unsigned(message->getByte(b)));
                // A space goes only between bytes of one message: 90 3C 64 followed by C0 05
                // becomes "90 3C 64|C0 05|".
                out += (out.empty() || out.back() == '|' ? "" : " ") + std::string(text);
            }
            out += "|";
        }
        return out;
    }
    PMidiDeviceManager manager;
};

} // namespace lumetra::testing
