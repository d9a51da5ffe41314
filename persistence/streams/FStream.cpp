#include "persistence/streams/FStream.h"

#include "foundation/containers/CmBuffer.h"
#include "foundation/object/FClass.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

int32_t FStream::readLine(char* buffer, int32_t max)
{
    if (!buffer || max < 1)
        return 0;
    int32_t stored = 0;
    bool ended = false; // by a line feed or a 0 byte
    while (stored < max) {
        char c;
        if (read(&c, 1) != 1)
            break;
        buffer[stored++] = c;
        if (c == '\n' || c == 0) {
            ended = true;
            break;
        }
    }
    if (ended) {
        --stored; // the terminator takes the place of the line end
        if (buffer[stored] == '\n' && stored > 0 && buffer[stored - 1] == '\r')
            --stored;
    } else if (stored == max) {
        --stored; // no line end within max bytes: the last character is lost
    }
    buffer[stored] = 0;
    return int32_t(std::strlen(buffer));
}

int64_t FStream::writeString(const char* text, bool withTerminator)
{
    if (!text)
        return 0;
    return write(text, int64_t(std::strlen(text)) + (withTerminator ? 1 : 0));
}

bool FStream::readTextLine(CmBuffer& text, int32_t mode)
{
    const int64_t start = tell();
    int64_t position = start;
    int64_t first = -1, last = -1, end = -1;
    bool any = false; // a byte was read before the line end
    bool atLineEnd = false;
    unsigned char c;
    while (read(&c, 1) == 1) {
        if (c == '\r' || c == '\n') {
            atLineEnd = true;
            ++position;
            end = position;
            // Runs of CR and LF belong to this line end.
            while (read(&c, 1) == 1) {
                if (c != '\r' && c != '\n')
                    break;
                ++position;
                end = position;
            }
            break;
        }
        any = true;
        const bool counts = mode == 0 || (mode == 1 && c != ' ' && c != '\t');
        if (counts) {
            if (first < 0)
                first = position;
            last = position;
        }
        ++position;
    }
    if (!any) {
        if (atLineEnd)
            seek(end, kSeekFromStart);
        return false;
    }
    if (first < 0) {
        text.setLength(0);
        if (text.getCapacity() == 0)
            text.setCapacity(1);
        if (text.getCapacity() > 0)
            text.getData()[0] = 0;
    } else {
        const int64_t n = last - first + 1;
        if (n + 1 > int64_t(UINT32_MAX))
            return false;
        if (text.getCapacity() < uint32_t(n + 1))
            text.setCapacity(uint32_t(n + 1));
        if (text.getCapacity() < uint32_t(n + 1))
            return false; // out of memory: the text stays as it was
        seek(first, kSeekFromStart);
        const int64_t got = read(text.getData(), n);
        text.setLength(uint32_t(std::max<int64_t>(got, 0)));
        text.getData()[text.getLength()] = 0;
    }
    // At a line end, the position just past it; else the end of the stream.
    seek(atLineEnd ? end : position, kSeekFromStart);
    return true;
}

int64_t FStreamCounter::read(void*, int64_t) { return 0; }

int64_t FStreamCounter::write(const void*, int64_t count)
{
    if (count < 0)
        return 0;
    position_ += count;
    size_ = std::max(size_, position_);
    return count;
}

int64_t FStreamCounter::seek(int64_t offset, int32_t mode)
{
    int64_t target;
    switch (mode) {
    case kSeekFromStart: target = offset; break;
    case kSeekFromCurrent: target = position_ + offset; break;
    case kSeekFromEnd: target = size_ - offset; break;
    default: return -1;
    }
    position_ = std::max<int64_t>(target, 0);
    size_ = std::max(size_, position_);
    return position_;
}

void registerStreamClasses()
{
    registerClass<FStream>(FShared::classRecord(), nullptr);
    registerClass<FStreamCounter>(FStream::classRecord(), &createDefaultInstance<FStreamCounter>);
}

} // namespace lumetra
