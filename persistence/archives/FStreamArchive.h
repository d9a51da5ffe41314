#pragma once
// FStreamArchive: what the binary and simple archive formats share: an FStream to read or
// write (positions and seeking where a format needs them) and the plain forwards of the
// archive interface (shared records remember; contents and texts are the object's and the
// text's own binary forms).

#include "foundation/object/FArchive.h"

#include <vector>

namespace lumetra {

class FStream;

class FStreamArchive : public FArchive {
public:
    // The archive never owns the stream.
    FStreamArchive(FStream* stream, bool writing);

    CmObject* readSharedObject(const char* expectedClassName) override
    {
        return readObject(expectedClassName, true);
    }
    bool writeSharedObject(CmObject* object) override { return writeObject(object, true); }
    bool writeContents(CmObject* object) override;
    bool readContents(CmObject* object) override;
    bool writeString(const CmStr& text) override;
    bool readString(CmStr& text) override;

    FStream* getFStream() const { return fstream_; }

protected:
    // Readers hand out no object twice that keeps no reference count (each holder would
    // destroy it), so writers store such an object in full every time. One that reaches
    // itself through its members could never be finished: entering it a second time
    // answers false. leaveUncounted ends what enterUncounted began.
    bool enterUncounted(const CmObject* object);
    void leaveUncounted() { uncounted_.pop_back(); }

    FStream* fstream_;

private:
    std::vector<const CmObject*> uncounted_;
};

} // namespace lumetra
