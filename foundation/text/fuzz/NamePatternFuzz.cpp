// Patterns are typed by users and stored in archives from other people: matching must
// never crash or take exponential time, must agree with the recursive definition on short
// inputs, and a stored matcher must read back as it was written.
//
// Input: one flag byte (bit 0 case sensitive, bit 1 big-endian archive), the pattern up to
// the first zero byte, the text up to the next; the whole input is also read as a stored
// matcher.
#include "foundation/object/tests/MemoryByteStream.h"
#include "foundation/text/CmRegularExpression.h"
#include "foundation/text/tests/LiteralNamePattern.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const char* begin = reinterpret_cast<const char*>(data + 1);
    const char* end = reinterpret_cast<const char*>(data + size);
    const auto upTo = [end](const char* from) {
        const auto* zero = static_cast<const char*>(std::memchr(from, 0, size_t(end - from)));
        return zero ? zero : end;
    };
    const char* split = upTo(begin);
    const std::string pattern(begin, split);
    const std::string text = split < end ? std::string(split + 1, upTo(split + 1)) : std::string();

    const CmRegularExpression matcher(pattern.c_str(), flags & 1);
    const bool answer = matcher.match(text.c_str());
    if (pattern.size() <= 8 && text.size() <= 12 &&
        answer != testing::literalMatch(pattern.c_str(), text.c_str(), flags & 1))
        std::abort();

    testing::MemoryByteStream stored(std::vector<unsigned char>(data, data + size));
    stored.byteOrder = flags & 2 ? 1 : 0;
    testing::StreamOnlyArchive in(&stored, false);
    CmRegularExpression read;
    if (read.read(in)) {
        if (read.getPattern().length() >= CmStr::kMaxStoredLength)
            std::abort();
        testing::MemoryByteStream out;
        testing::StreamOnlyArchive writer(&out, true);
        if (!read.write(writer))
            std::abort();
        testing::MemoryByteStream again(out.bytes);
        testing::StreamOnlyArchive reader(&again, false);
        CmRegularExpression back;
        if (!back.read(reader) || std::strcmp(back.getPattern().text(), read.getPattern().text()) != 0 ||
            back.isCaseSensitive() != read.isCaseSensitive())
            std::abort();
    }
    return 0;
}
