// Untrusted bytes as a system-exclusive file: such files are passed between users and
// devices. What loads is at most the limit, and framing makes any loaded message F0 .. F7
// with the loaded bytes unchanged between.
#include "midi/data/SysexFile.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumetra::FMemoryStream stream(const_cast<uint8_t*>(data), int64_t(size));
    std::vector<uint8_t> bytes;
    std::string error;
    if (!lumetra::readSysexStream(stream, bytes, error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    if (bytes.size() != size || int64_t(bytes.size()) > lumetra::kSysexFileLimit)
        __builtin_trap();
    std::vector<uint8_t> framed = bytes;
    lumetra::frameSysex(framed);
    if (!lumetra::isFramedSysex(framed) || framed.size() > bytes.size() + 2)
        __builtin_trap();
    const size_t front = bytes.front() == 0xF0 ? 0 : 1;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (framed[i + front] != bytes[i])
            __builtin_trap();
    if (lumetra::isFramedSysex(bytes) && framed != bytes)
        __builtin_trap();
    return 0;
}
