#pragma once
// System-exclusive files: the raw bytes of one message, nothing before or after them. The
// whole file is the message; an inner F7 does not end it. A file is framed when it starts
// with F0 and ends with F7; an unframed one can be framed by adding what is missing.

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class FFileType;
class FStream;

inline constexpr const char* kSysexFileType = "Midi-SysEx-File";
inline constexpr const char* kSysexFileExtension = "syx";
// A larger file is no message this program edits: it is refused, not loaded.
inline constexpr int64_t kSysexFileLimit = 1 << 20;

// The registered type (registered on first use).
const FFileType* sysexFileType();
bool registerSysexFileType();

bool isFramedSysex(const std::vector<uint8_t>& bytes);
// F0 in front when the first byte is not F0, F7 behind when the last is not F7.
void frameSysex(std::vector<uint8_t>& bytes);

// The file's bytes; false with a reason for the user when it cannot be read, is empty or
// is larger than the limit.
bool readSysexFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
// The same from a stream read to its end (the reason names no file).
bool readSysexStream(FStream& stream, std::vector<uint8_t>& bytes, std::string& error);
bool writeSysexFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

} // namespace lumetra
