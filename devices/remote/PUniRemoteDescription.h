#pragma once
// The remote description file: a small XML file in Windows-1252 with carriage-return line
// ends that holds a generic remote's control map and its banks. The program writes it and
// reads it back with its own tag scanner, which knows the subset of XML the writer makes,
// plus comments and free text between tags. Files come from other users: every text is
// bounded, and texts become UTF-8 at this boundary.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumetra {

inline constexpr size_t kRemoteXmlNameLimit = 256;
// Larger files are refused before they are read.
inline constexpr int64_t kMaxRemoteDescriptionBytes = 4 * 1024 * 1024;

enum RemoteXmlTagKind : int32_t {
    kRemoteXmlEnd = -1,
    kRemoteXmlOpening = 1,
    kRemoteXmlClosing = 2, // also an empty element or a processing instruction
};

// The next tag from `position` (which moves past its '>'); the name (with the attributes
// of an opening tag) is cut to `limit` bytes; `tagStart` is the offset of its '<'.
int32_t scanRemoteXmlTag(std::string_view text, std::string& name, size_t limit, size_t& position,
                         size_t& tagStart);
// 0 with the attribute's value (either quote, cut to `limit` bytes), -1 when absent or
// malformed.
int32_t getRemoteXmlAttribute(std::string_view tag, std::string_view attribute, std::string& value, size_t limit);

// Walks a whole description held in memory, one tag at a time.
class PUniXmlReader {
public:
    explicit PUniXmlReader(std::string_view text) : text_(text) {}

    // The next tag's kind; its name in `name()`.
    int32_t next();
    const std::string& name() const { return name_; }
    // True when the tag's name starts with the element name.
    bool is(std::string_view element) const { return name_.compare(0, element.size(), element) == 0; }
    // The bytes between the tag before the current one and the current one, cut to 256,
    // as UTF-8.
    std::string elementText() const;
    // The attribute of the current tag as UTF-8; false when absent or malformed.
    bool attribute(std::string_view attribute, std::string& value) const;

    // Leading blanks, one sign, digits up to the first non-digit; no digits give 0.
    static int64_t number(std::string_view text);

private:
    std::string_view text_;
    std::string name_;
    size_t position_ = 0;
    size_t tagStart_ = 0;
    size_t previousEnd_ = 0;
};

// Text of the program (UTF-8) as the file holds it, and back.
std::string remoteXmlFromUtf8(std::string_view utf8);
std::string remoteXmlToUtf8(std::string_view bytes);

} // namespace lumetra
