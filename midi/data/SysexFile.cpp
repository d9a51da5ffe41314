/*
 * Loads and saves system-exclusive messages as raw files, and tests or completes their F0/F7 frame
 * in memory. readSysexFile opens the path, leaves reading and the size checks to readSysexStream,
 * and adds the path to the reason that comes back. Neither loading nor saving changes the frame,
 * so a caller that needs a framed message calls frameSysex itself.
 */
#include "midi/data/SysexFile.h"

#include "foundation/object/FAutoRelease.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/files/FFileType.h"
#include "persistence/streams/FFileStream.h"
#include "persistence/streams/FStream.h"

#include <string_view>

namespace lumetra {

namespace {

UTranslatedString kCannotRead{"The file cannot be read:"};
UTranslatedString kEmpty{"The file holds no bytes:"};
UTranslatedString kTooLarge{"The file is larger than 1 MiB, too large for one system-exclusive message:"};
UTranslatedString kCannotWrite{"The file cannot be written:"};

constexpr uint8_t kStart = 0xF0;
constexpr uint8_t kEnd = 0xF7;
constexpr int64_t kReadBlock = 4096;

std::string reason(UTranslatedString& text, const std::string& path)
{
    return std::string(text.getText()) + "\n" + path;
}

} // namespace

const FFileType* sysexFileType()
{
    // The description is compared as well, so a type that another owner registered for the same
    // extension is not taken for this one.
    if (const FFileType* found = FFileType::findType(kSysexFileExtension))
        if (std::string_view(found->getDescription()) == kSysexFileType)
            return found;
    return FFileType::registerType(FFileType(kSysexFileType, nullptr, kSysexFileExtension, kSysexFileExtension));
}

bool registerSysexFileType() { return sysexFileType() != nullptr; }

bool isFramedSysex(const std::vector<uint8_t>& bytes)
{
    // A lone F0 or F7 is not framed, since the same byte would have to be both start and end.
    return !bytes.empty() && bytes.front() == kStart && bytes.back() == kEnd;
}

// 41 10 becomes F0 41 10 F7; an empty vector, a lone F0 and a lone F7 each become F0 F7.
void frameSysex(std::vector<uint8_t>& bytes)
{
    // The end is judged on the loaded bytes, before a start is put in front of them.
    const bool ends = !bytes.empty() && bytes.back() == kEnd;
    if (bytes.empty() || bytes.front() != kStart)
        bytes.insert(bytes.begin(), kStart);
    if (!ends)
        bytes.push_back(kEnd);
}

bool readSysexStream(FStream& stream, std::vector<uint8_t>& bytes, std::string& error)
{
    std::vector<uint8_t> read;
    // One block past the limit tells a file at the limit from a larger one.
    while (int64_t(read.size()) <= kSysexFileLimit) {
        const size_t at = read.size();
        read.resize(at + size_t(kReadBlock));
        const int64_t got = stream.read(read.data() + at, kReadBlock);
        // Trims the block to what arrived; a negative result counts as no bytes.
        read.resize(at + size_t(got > 0 ? got : 0));
        if (got < kReadBlock)
            break;
    }
    if (read.empty()) {
        error = kEmpty.getText();
        return false;
    }
    // A file of exactly 1 MiB fills 256 blocks and passes, because the 257th read brings nothing;
    // one more byte is enough to be refused.
    if (int64_t(read.size()) > kSysexFileLimit) {
        error = kTooLarge.getText();
        return false;
    }
    // The caller's vector is replaced only here, so a failed read leaves its old content in place.
    bytes = std::move(read);
    return true;
}

bool readSysexFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    FReleasedPtr<FFileStream> stream(new FFileStream);
    if (!stream->openNative(path.c_str(), "rb")) {
        error = reason(kCannotRead, path);
        return false;
    }
    const bool read = readSysexStream(*stream, bytes, error);
    stream->close();
    if (!read)
        error += "\n" + path;
    return read;
}

bool writeSysexFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    FReleasedPtr<FFileStream> stream(new FFileStream);
    bool written = stream->openNative(path.c_str(), "wb");
    written = written && stream->write(bytes.data(), int64_t(bytes.size())) == int64_t(bytes.size());
    // close() comes first in the condition so that it runs even after a failed write, and its own
    // failure makes the whole save fail.
    written = stream->close() && written;
    if (!written)
        error = reason(kCannotWrite, path);
    return written;
}

} // namespace lumetra
