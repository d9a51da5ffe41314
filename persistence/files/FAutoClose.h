#pragma once
// Closes a stream opened through the process-wide native file system on every path out
// of a scope.

#include "persistence/files/FNFileSystem.h"

namespace lumetra {

class FAutoClose {
public:
    // Takes over the stream's reference (null holds nothing).
    explicit FAutoClose(FStream* stream) : stream_(stream) {}
    ~FAutoClose()
    {
        if (stream_)
            FNFileSystem::getNativeFileSystem().closeFile(stream_);
    }
    // One holder per stream: a copy would close it twice.
    FAutoClose(const FAutoClose&) = delete;
    FAutoClose& operator=(const FAutoClose&) = delete;

    FStream* get() const { return stream_; }
    FStream* operator->() const { return stream_; }

private:
    FStream* stream_;
};

} // namespace lumetra
