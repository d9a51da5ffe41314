#pragma once
// The two stored forms of one object for the record tests: the bytes of its own data in
// the binary archive, and the XML text of its attribute tree as the root "r".

#include "foundation/messaging/FMessage.h"
#include "foundation/object/CmObject.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/data/ScoreViews.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::test {

using Bytes = std::vector<uint8_t>;

inline Bytes contentsOf(CmObject& object)
{
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        if (!archive.writeContents(&object))
            return {};
    }
    return Bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

// True when the object took the bytes and nothing was left over.
inline bool readContents(CmObject& object, const Bytes& bytes)
{
    Bytes copy = bytes;
    FMemoryStream stream(copy.data(), int64_t(copy.size()));
    FBinaryArchive archive(&stream, false);
    return archive.readContents(&object) && stream.tell() == int64_t(copy.size());
}

inline std::string treeOf(CmObject& object)
{
    FMemoryStream stream;
    {
        FXmlArchive archive(&stream, true);
        archive.addRoot("r", &object);
        if (!archive.writeRoots("t"))
            return {};
    }
    return std::string(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize()));
}

inline bool readTree(CmObject& object, const std::string& text)
{
    std::string copy = text;
    FMemoryStream stream(copy.data(), int64_t(copy.size()));
    FXmlArchive archive(&stream, false);
    return archive.readElement("t") && archive.restoreRoot("r", &object);
}

// Big-endian fields of a hand-written fixture.
inline void put16(Bytes& out, uint16_t v) { out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)}); }
inline void put32(Bytes& out, uint32_t v)
{
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}
inline void put8(Bytes& out, uint8_t v) { out.push_back(v); }
inline void putText(Bytes& out, const char* text)
{
    const std::string s(text);
    put32(out, uint32_t(s.size() + 1));
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

// A score view's controller while it lives: the announcements it is offered, by name.
class ScoreViewListener : public CmObject {
public:
    ScoreViewListener() { ScoreViews::join(this); }
    ~ScoreViewListener() override { ScoreViews::leave(this); }
    bool handleMessage(FMessage* message) override
    {
        for (const char* name : {ScoreViews::kSavedRestored, ScoreViews::kStaffUndo})
            if (message->is(name))
                heard.push_back(name);
        return true;
    }
    std::vector<std::string> heard;
};

} // namespace lumetra::test
