#pragma once
// An entry of the plug-in list: a listed plug-in (made by the scan) or an instance entry
// (one loaded module of a listed plug-in), and the cached details of a listed plug-in.

#include <cstdint>
#include <memory>
#include <string>

#include "include/zov2/zov2.h"

namespace lumetra {

namespace bundle {
class Bundle;
}

// Kind words of listed plug-ins.
inline constexpr uint32_t kFxKindFolder = 0x1000000; // found in a plug-in folder, or built in
inline constexpr uint32_t kFxKindShell = 0x2000000;  // a plug-in inside a shell

struct AFxEntry {
    AFxEntry* next = nullptr;
    int32_t id = 0;
    int32_t listIndex = 0;
    int32_t listed = 1;
    int32_t fileCheck = 0;
    uint32_t kind = kFxKindFolder;
    uint8_t available = 1;
    std::string name;
    std::string folder;   // below the scanned folder, ending in "/"; a shell's name inside one
    std::string path;     // the bundle
    std::string root;     // the scanned folder the bundle lies in
    int32_t uniqueId = 0;
    std::string fileName;
    // The bundle, one holder per listed plug-in and per instance: the module is released
    // when the last instance lets go.
    std::shared_ptr<bundle::Bundle> code;
    ZovMainProc builtInMain = nullptr;
    int32_t connection = -1;
    int32_t contextCount = 0;
    int32_t resourceUsers = 0;
    int16_t resourceFile = -1;
    int16_t savedResourceFile = -1;
    uint8_t builtIn = 0;
    uint8_t codeLoaded = 0;
    uint8_t isBundle = 1;
    // Set during a refresh when the scanner found the plug-in bad.
    uint8_t bad = 0;
    // Listed from its shell's description of the record alone: 1 until it is examined before
    // its first use, 2 when that failed (it is not made).
    uint8_t described = 0;
};

struct AFxPlugInDetails {
    int32_t inputs = 1;
    int32_t outputs = 1;
    int32_t category = 0;
    int32_t version = 0;
    int32_t parameters = 0;
    int32_t programs = 0;
    int32_t delay = 0;
    int32_t uniqueId = 0;
    std::string folder;
    std::string date;
    std::string vendor;
    uint8_t available = 0;
};

} // namespace lumetra
