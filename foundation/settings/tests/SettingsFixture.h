#pragma once
// Each settings test runs on a pool in its start state, with the preferences folder
// inside a temporary folder of its own; byte helpers spell out stored files (TempFolder.h
// reads and writes them).

#include "foundation/settings/FDefaultPool.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace lumetra::testing {

// A saved object: an int32 through the archive; its read fails on request.
class TSavedValue : public CmObject {
    LUMETRA_DECLARE_CLASS(TSavedValue, CmObject)
public:
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    CmObject* clone() const override { return new TSavedValue(*this); }

    int32_t value = 0;
    bool failRead = false;
    bool failWrite = false;
};

// Registers the test classes once.
void registerSettingsTestClasses();

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The preferences folder and the settings file of the application "Test".
    std::string folder() const { return dir / "config/Lumetra"; }
    std::string file() const { return folder() + "/Test Defaults"; }
    // Loads the "Test" settings of version 1 and applies them.
    bool loadAndApply();

    TempFolder dir;
};

std::string be32(uint32_t value);
std::string be16(uint16_t value);
// A text in its stored form: int32 length with the terminator, the bytes, a zero.
std::string text(const std::string& value);

} // namespace lumetra::testing
