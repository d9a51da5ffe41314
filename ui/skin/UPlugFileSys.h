#pragma once
// A read-only file system over a plug-in's resources, installed as a plug-in description's
// source while its view tree is built, so that the bitmaps it names come from the plug-in
// itself and never from the disk. Every file exists; a file's bytes are asked of the
// plug-in and kept in a memory stream until the stream is closed.

#include "persistence/files/FFileSystem.h"

#include <vector>

namespace lumetra {

class UPlugResourceProvider;

class UPlugFileSys : public FFileSystem {
    LUMETRA_DECLARE_CLASS(UPlugFileSys, FFileSystem)
public:
    // A resource larger than this is refused: the size is the plug-in's word.
    static constexpr int32_t kMaxResourceSize = int32_t(16) << 20;

    UPlugFileSys() = default;
    // The provider is borrowed, not counted: it outlives the file system.
    explicit UPlugFileSys(UPlugResourceProvider* provider) : provider_(provider) {}
    // A copy reads from the same provider; the streams stay the original's to close.
    UPlugFileSys(const UPlugFileSys& other) : FFileSystem(other), provider_(other.provider_) {}
    // Streams still open keep their blocks; they are freed here.
    ~UPlugFileSys() override;
    CmObject* clone() const override { return new UPlugFileSys(*this); }

    // Reading only (mode bits 1 and 4); null when the plug-in does not deliver the file.
    FStream* openFile(FPath* path, int32_t openMode, int32_t* errorCode = nullptr,
                      CmStr* errorText = nullptr) override;
    // Only streams this file system opened.
    bool closeFile(FStream* stream, int32_t* errorCode = nullptr, CmStr* errorText = nullptr) override;
    bool exists(FPath*) override { return true; }
    int32_t getFileSize(FPath* path) override;
    int32_t getStreamSize(FStream* stream) override;

private:
    // The size the plug-in reports for the path; -1 when it reports none or a bad one.
    int32_t resourceSize(FPath* path, CmStr& name);

    UPlugResourceProvider* provider_ = nullptr;
    // The streams opened and not yet closed, over blocks this file system allocated.
    std::vector<FStream*> open_;
};

void registerPlugFileSysClass();

} // namespace lumetra
