#pragma once
// Helpers of the stream tests: byte vectors and memory streams over them.

#include "persistence/streams/FMemoryStream.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace lumetra::testing {

using Bytes = std::vector<uint8_t>;

// The valid bytes of a memory stream.
inline Bytes bytesOf(const FMemoryStream& s)
{
    const uint8_t* b = s.getBuffer();
    return b ? Bytes(b, b + s.getSize()) : Bytes();
}

// An owning memory stream holding bytes, positioned at 0.
inline FMemoryStream* streamOver(const Bytes& bytes)
{
    auto* s = new FMemoryStream;
    if (!bytes.empty())
        s->write(bytes.data(), int64_t(bytes.size()));
    s->rewind();
    return s;
}

// A fresh file path in the test's temporary folder.
inline std::string tempPath(const char* name)
{
    const char* dir = std::getenv("LUMETRA_TEST_TMP");
    std::string base = dir ? dir : "/tmp";
    std::string mk = "mkdir -p '" + base + "'";
    (void)std::system(mk.c_str());
    return base + "/" + name + "-" + std::to_string(::getpid());
}

} // namespace lumetra::testing

#include <unistd.h>
