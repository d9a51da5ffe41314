#pragma once
// The built-in file filter: "CmString" objects as plain text files. A text is written
// with one zero byte after it; reading appends what the stream holds, in chunks, each up
// to its first zero byte.

#include <cstdint>

#include "foundation/misc/UFileFilter.h"

namespace lumetra {

class UTextFilter : public UFileFilter {
    LUMETRA_DECLARE_CLASS(UTextFilter, UFileFilter)
public:
    // Bytes per chunk of a read.
    static constexpr int32_t kChunkSize = 255;
    // A text stream longer than this is outside data we refuse rather than hold.
    static constexpr int64_t kMaxTextBytes = int64_t(16) << 20;

    UTextFilter();
    CmObject* clone() const override { return new UTextFilter(*this); }

    // The "Text File" type ('TEXT', "txt", "text/plain").
    static const FFileType* fileType();

    bool canRead() const override { return true; }
    // Appends the stream's text to a CmString. False for another object, without a
    // stream, or when the stream holds more than kMaxTextBytes (the string is then left
    // as it was).
    bool read(CmObject* target) override;
    bool canWrite() const override { return true; }
    // The text and one zero byte; false for another object, without a stream, or when
    // the stream took fewer bytes.
    bool write(CmObject* target) override;
};

} // namespace lumetra
