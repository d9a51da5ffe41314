#include "persistence/files/PathParts.h"

#include <cstring>

namespace lumetra {

std::vector<CmStr> pathParts(const CmStr& text, bool trimmed)
{
    std::vector<CmStr> parts;
    const char* p = text.text();
    while (*p) {
        const char* slash = std::strchr(p, '/');
        const int32_t length = slash ? int32_t(slash - p) : int32_t(std::strlen(p));
        CmStr part(p, length);
        if (trimmed)
            part.trim();
        if (!part.isEmpty())
            parts.push_back(part);
        p += length;
        if (*p == '/')
            ++p;
    }
    return parts;
}

} // namespace lumetra
