#pragma once
// The object filter that turns the path of an audio file into a new clip of that file, so
// that every view that takes clips also takes dropped or chosen audio file paths.

#include "foundation/misc/UConverter.h"

namespace lumetra {

class PPathToAudioFileFilter : public UObjectFilter {
    LUMETRA_DECLARE_CLASS(PPathToAudioFileFilter, UObjectFilter)
public:
    PPathToAudioFileFilter() : UObjectFilter("FNPath", "PAudioClip") {}
    CmObject* clone() const override { return new PPathToAudioFileFilter(*this); }

    // A path that names a file of a registered audio file type.
    bool accepts(CmObject* object);
    bool canConvert(CmObject* object) override { return accepts(object); }
    // A new clip over the path (one reference for the caller); none for anything else.
    CmObject* convert(CmObject* object) override;

    // The start-up hook: one filter for the application's converter, which keeps it.
    static bool registerFilter();
};

} // namespace lumetra
