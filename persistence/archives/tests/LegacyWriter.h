#pragma once
// A small writer of old-generation archive sections for the tests: a class table and
// object records with 16-bit tags.

#include "persistence/streams/FMemoryStream.h"

#include <string>
#include <vector>

namespace lumetra::testing {

struct LegacyClass {
    std::string name;
    int32_t fixedSize;
    int16_t version;
};

class LegacyWriter {
public:
    // Starts an "aRcH" section with its class table; the section size is patched by end.
    void begin(const std::vector<LegacyClass>& classes)
    {
        start = out.tell();
        out.writeInt32(int32_t(0x61526348)); // "aRcH"
        out.writeInt32(0);
        out.writeInt32(int32_t(classes.size()));
        for (const LegacyClass& c : classes) {
            out.writeCString(c.name.c_str());
            out.writeInt32(c.fixedSize);
            out.writeInt16(c.version);
        }
    }
    // A record with a size word, its data given by ints.
    void object(uint16_t classIndex, const std::vector<int32_t>& data)
    {
        out.writeUInt16(classIndex);
        out.writeInt32(int32_t(data.size() * 4));
        for (int32_t v : data)
            out.writeInt32(v);
    }
    // A record of a class with a fixed size: no size word.
    void fixedObject(uint16_t classIndex, const std::vector<int32_t>& data)
    {
        out.writeUInt16(uint16_t(classIndex | 0x8000));
        for (int32_t v : data)
            out.writeInt32(v);
    }
    void reference(int32_t index)
    {
        out.writeUInt16(0xFFFF);
        out.writeInt32(index);
    }
    void nullObject() { out.writeUInt16(0xFFFE); }
    void end()
    {
        const int64_t here = out.tell();
        out.seek(start + 4, 0);
        out.writeInt32(int32_t(here - start));
        out.seek(here, 0);
    }

    FMemoryStream out;
    int64_t start = 0;
};

} // namespace lumetra::testing
