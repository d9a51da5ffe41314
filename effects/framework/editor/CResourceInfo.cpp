/*
 * Fills two fixed text buffers from the first two lines of a resource file and copies them out on
 * request. The constructor does the reading, so the bundle must already be known by then; without
 * a bundle or a readable file both texts stay empty.
 */
#include "effects/framework/editor/CResourceInfo.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "effects/framework/editor/ZovBundle.h"

CResourceInfo::CResourceInfo() { getContentsFromVersResource(); }

void CResourceInfo::getFileVersion(char* text) const
{
    if (text)
        std::memcpy(text, version, std::strlen(version) + 1);
}

void CResourceInfo::getCopyright(char* text) const
{
    if (text)
        std::memcpy(text, notice, std::strlen(notice) + 1);
}

// Each text keeps a leading space where the record had its length byte.
static void storeWithSpace(char* destination, const char* source, size_t length)
{
    destination[0] = ' ';
    std::memcpy(destination + 1, source, length);
    // The destination needs length + 2 bytes, for the space and the terminator.
    destination[length + 1] = 0;
}

void CResourceInfo::setFromVersionTexts(const char* shortText, size_t s, const char* longText, size_t l)
{
    version[0] = 0;
    notice[0] = 0;
    if (s > 255)
        s = 255;
    if (l > 255)
        l = 255;
    // A short text this long keeps only 126 characters and leaves the notice empty.
    if (s >= 128) {
        storeWithSpace(version, shortText, 126);
        return;
    }
    // Here s is at most 127, so 127 - s below cannot wrap around.
    storeWithSpace(version, shortText, s);
    // A long text of 127 - s characters or more is cut to 126, never read past its end.
    storeWithSpace(notice, longText, l < 127 - s ? l : (l < 126 ? l : 126));
}

void CResourceInfo::getContentsFromVersResource()
{
    version[0] = 0;
    notice[0] = 0;
    std::string path = zovBundleResourcePath("version");
    if (path.empty())
        return;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    char buffer[1024];
    size_t length = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);

    // Two lines; a line ending may be "\n" or "\r\n".
    auto line = [&](size_t& pos, size_t& start) {
        // pos moves past the newline so that the next call starts on the following line:
        // "1.2\r\nAbc" gives the lengths 3 and 3.
        start = pos;
        while (pos < length && buffer[pos] != '\n')
            ++pos;
        size_t end = pos;
        if (pos < length)
            ++pos;
        if (end > start && buffer[end - 1] == '\r')
            --end;
        return end - start;
    };
    size_t pos = 0, shortStart = 0, longStart = 0;
    size_t shortLength = line(pos, shortStart);
    size_t longLength = line(pos, longStart);
    setFromVersionTexts(buffer + shortStart, shortLength, buffer + longStart, longLength);
}
