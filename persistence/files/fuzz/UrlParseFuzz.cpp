// A URL text from anywhere (a message, a redirect, a stored document): parsing, composing,
// unescaping and reading the stored record never crash, and unescaping never lengthens a text.
#include "foundation/object/tests/MemoryByteStream.h"
#include "persistence/files/FUrl.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class VersionedArchive : public lumetra::testing::StreamOnlyArchive {
public:
    VersionedArchive(lumetra::FByteStream* stream, int32_t version) : StreamOnlyArchive(stream, false)
    {
        classVersion_ = version;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = [] {
        FUrl::registerHandler("http", 80, nullptr);
        FUrl::registerHandler("brmp", 6991, nullptr);
        return true;
    }();
    (void)registered;

    // The text up to the first zero byte is a URL text and an escaped text.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text(bytes.c_str());
    FUrl url(text.c_str());
    url.setName(text.c_str());
    url.hostText();
    url.getFault();
    CmStr composed(url.getText());
    FUrl again(composed.text());
    CmStr escaped(url.getFile());
    FUrl::escape(escaped);
    FUrl::unescape(escaped);
    CmStr decoded(text.c_str());
    FUrl::unescape(decoded);
    if (decoded.length() > int32_t(text.size()))
        std::abort();

    // The whole input as a stored record of either version.
    for (int32_t version : {0, 1}) {
        testing::MemoryByteStream stream(std::vector<unsigned char>(data, data + size));
        VersionedArchive archive(&stream, version);
        FUrl read;
        read.read(archive);
        read.getText();
    }
    return 0;
}
