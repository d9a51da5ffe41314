#pragma once
// The type and creator of the files the program creates, where the system keeps no Finder
// information: a best-effort user extended attribute "user.lumetra.finder" (the type, then
// the creator, four characters each, first character first), and a record in memory that
// tests read. Nothing is stamped while the native file system's creator is unknown ('????').

#include <cstdint>
#include <string>

namespace lumetra {

// Stamps the file with the type and the native file system's creator code.
void stampCreatedFile(const std::string& nativePath, uint32_t type);

struct FFinderStamp {
    uint32_t type = 0;
    uint32_t creator = 0;
};
// The stamp recorded for the path (the path as stamped); false when none was.
bool findFinderStamp(const std::string& nativePath, FFinderStamp& out);
// The stamp the file's extended attribute holds; false when it has none (or the file
// system keeps no user attributes).
bool readFinderStampAttribute(const std::string& nativePath, FFinderStamp& out);
void clearFinderStampsForTesting();

} // namespace lumetra
