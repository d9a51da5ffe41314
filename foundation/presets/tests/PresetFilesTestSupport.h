/*
 * Gives tests a small object that stores one int32 through archives and attributes alike, and a
 * fixture that points the preset pool at folders inside a temporary one. The suite registers the
 * classes first; each test then resets the pool, allows one class by name and installs scripted
 * alerts, and the teardown undoes this.
 */
#pragma once
// What the preset tests share: a settings object to store, and a fixture with its own
// user data, preferences and resources folders.

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/presets/FPresetPool.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/Alerts.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumetra::testing {

class StoredSetting : public FShared {
    LUMETRA_DECLARE_CLASS(StoredSetting, FShared)
public:
    StoredSetting() = default;
    explicit StoredSetting(int32_t value) : value(value) {}
    CmObject* clone() const override { return new StoredSetting(*this); }
    bool isEqual(const CmObject* other) const override
    {
        // The cast gives null for a null or unrelated object, which compares unequal. A
        // ForeignSetting passes it, so one with the same value counts as equal.
        const auto* same = dynamic_cast<const StoredSetting*>(other);
        return same && same->value == value;
    }
    bool write(FArchive& archive) override { return archive.getStream()->writeInt32(value); }
    bool read(FArchive& archive) override { return archive.getStream()->readInt32(value); }
    bool saveAttributes(FAttributes& attributes) override { return attributes.setInt("Value", value); }
    bool loadAttributes(FAttributes& attributes) override { return attributes.getInt32("Value", value); }
    int32_t value = 0;
};

// A registered class that no preset file may hold.
class ForeignSetting : public StoredSetting {
    // Data handling and equality are inherited, so a refusal can rest only on the class, as SetUp
    // allows just "StoredSetting".
    LUMETRA_DECLARE_CLASS(ForeignSetting, StoredSetting)
public:
    CmObject* clone() const override { return new ForeignSetting(*this); }
};

// Answers -1 for null or another class, so a test should store some other value to tell the cases
// apart.
inline int32_t valueOf(const CmObject* object)
{
    const auto* setting = dynamic_cast<const StoredSetting*>(object);
    return setting ? setting->value : -1;
}

// Registers both classes once per test program.
inline void registerStoredSettings()
{
    static const bool registered = [] {
        registerClass<StoredSetting>(FShared::classRecord(), &createDefaultInstance<StoredSetting>);
        registerClass<ForeignSetting>(StoredSetting::classRecord(), &createDefaultInstance<ForeignSetting>);
        return true;
    }();
    (void)registered;
}

class PresetFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerStoredSettings(); }
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        // The pool's state is static and outlives a test, so the reset comes before the class and
        // folder are set.
        FPresetPool::resetForTesting();
        FPresetPool::allowPresetClass("StoredSetting");
        FPresetPool::setResourcesFolder((dir / "program/Resources").c_str());
        dialogs::setAlertBackend(&alerts);
    }
    void TearDown() override
    {
        // The backend points at a member of this fixture and has to be detached before that member
        // is destroyed.
        dialogs::setAlertBackend(nullptr);
        FPresetPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
    }

    // The folders the pool looks in.
    std::string userPresets() const { return dir / "data/Lumetra/Presets"; }
    std::string preferencePresets() const { return dir / "config/Lumetra/Presets"; }
    std::string shippedPresets() const { return dir / "program/Resources/Presets"; }

    TempFolder dir;
    dialogs::ScriptedAlerts alerts;
};

} // namespace lumetra::testing
