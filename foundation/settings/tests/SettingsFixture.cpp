/*
 * Gives the settings tests a clean pool, a private preferences folder and helpers that build
 * stored bytes. Set-up points XDG_CONFIG_HOME into the test's temporary folder, and the pool is
 * reset both before and after a test, so nothing passes from one to the next.
 */
#include "foundation/settings/tests/SettingsFixture.h"

#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

#include <cstdlib>
#include <mutex>

namespace lumetra::testing {

// With the flag set, the stream is not touched at all.
bool TSavedValue::write(FArchive& archive) { return !failWrite && archive.getStream()->writeInt32(value); }

bool TSavedValue::read(FArchive& archive) { return !failRead && archive.getStream()->readInt32(value); }

void registerSettingsTestClasses()
{
    // Set-up runs for each test, while the class may be registered just once in the process.
    static std::once_flag once;
    std::call_once(once, [] { registerClass<TSavedValue>(CmObject::classRecord(), &createDefaultInstance<TSavedValue>); });
}

void SettingsTest::SetUp()
{
    registerSettingsTestClasses();
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    FDefaultPool::resetForTesting();
}

void SettingsTest::TearDown()
{
    FDefaultPool::resetForTesting();
    ::unsetenv("XDG_CONFIG_HOME");
}

bool SettingsTest::loadAndApply()
{
    // The result of load is dropped: the answer tells only whether applying worked.
    FDefaultPool::load("Defaults", "Test", 1);
    return FDefaultPool::applyLoaded();
}

std::string be32(uint32_t value)
{
    // Built from a list of characters, since a C string would end at the first zero byte.
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string be16(uint16_t value) { return {char(value >> 8), char(value)}; }

// For "ab" this gives 00 00 00 03 61 62 00.
std::string text(const std::string& value) { return be32(uint32_t(value.size() + 1)) + value + std::string(1, '\0'); }

} // namespace lumetra::testing
