#pragma once
// AMetaHandler: one registration of an audio file handler for one file type, and the
// process-wide registry of them in registration order. The format handlers register at
// start-up; the registry is only read afterwards.
#include "foundation/object/CmObject.h"
#include "persistence/files/FFileType.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class AudioFile;
class AudioFileHandler;
class FPath;

class AMetaHandler : public CmObject {
    LUMETRA_DECLARE_CLASS(AMetaHandler, CmObject)
public:
    // A new handler for the file, or none.
    using Factory = AudioFileHandler* (*)(AudioFile* file);
    // Whether the file's content is of the type.
    using Probe = bool (*)(FPath* path);

    enum Flags : int32_t {
        kInsertFirst = 0x1, // to the front of the registry instead of the end
        kRegistered = 0x2,  // set by every registration
        kWritable = 0x4,    // files of the type can be written; others are read-only
        kEncoded = 0x8,     // the type carries encoded (compressed) data
    };

    AMetaHandler() = default;
    AMetaHandler(const FFileType& type, Factory factory, Probe probe, int32_t flags)
        : flags(flags), fileType(type), factory(factory), probe(probe)
    {
    }
    AMetaHandler(const AMetaHandler&) = default;
    AMetaHandler& operator=(const AMetaHandler&) = default;
    CmObject* clone() const override { return new AMetaHandler(*this); }

    // The type matches the path's, or the probe accepts the file.
    bool fits(FPath& path) const;

    int32_t flags = 0;
    FFileType fileType;
    Factory factory = nullptr;
    Probe probe = nullptr;

    // The registry, made on first use and kept until exit.
    static std::vector<AMetaHandler>& registry();
    static void resetRegistryForTesting();
};

} // namespace lumetra
