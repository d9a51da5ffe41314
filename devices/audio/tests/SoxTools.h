#pragma once
// The outside reference of the audio interop tests: sox makes and remixes the files, and its
// 32-bit float raw output is read back here.
#include "persistence/files/tests/TempFolder.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra::testing {

inline bool haveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

inline bool runSox(const std::string& arguments) { return std::system(("sox " + arguments + " 2>/dev/null").c_str()) == 0; }

// A file decoded by sox into host-order floats, interleaved.
inline std::vector<float> soxFloats(const TempFolder& folder, const std::string& file, const std::string& effects = "")
{
    const std::string raw = folder / "decoded.f32";
    if (!runSox("'" + file + "' -t raw -e floating-point -b 32 -L '" + raw + "' " + effects))
        return {};
    const std::string bytes = readFile(raw);
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

} // namespace lumetra::testing
