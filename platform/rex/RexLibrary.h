#pragma once
// The REX loop library, loaded once by the name "rex2" through FDynamicLibrary's checked
// places (beside the program, then the user's data folder, then the system's own search).
// No such library ships with this system: where none is found every call fails, and the
// files that need it cannot be opened.

#include "platform/rex/RexEntries.h"

namespace lumetra::rex {

struct RexCalls {
    RexOpenFn open = nullptr;
    RexCloseFn close = nullptr;
    RexCreateFn create = nullptr;
    RexDeleteFn destroy = nullptr;
    RexGetInfoFn getInfo = nullptr;
    RexGetInfoFromBufferFn getInfoFromBuffer = nullptr;
    RexGetCreatorInfoFn getCreatorInfo = nullptr;
    RexGetSliceInfoFn getSliceInfo = nullptr;
    RexSetOutputSampleRateFn setOutputSampleRate = nullptr;
    RexRenderSliceFn renderSlice = nullptr;
    RexPreviewFn startPreview = nullptr;
    RexPreviewFn stopPreview = nullptr;
    RexRenderPreviewBatchFn renderPreviewBatch = nullptr;
    RexSetPreviewTempoFn setPreviewTempo = nullptr;
};

// Loads the library, finds its fourteen entries and calls its "Open": 1 when all of that
// worked, 0 otherwise (nothing is kept then). A second load while loaded answers 1.
int32_t loadLibrary();
// Calls the library's "Close" once and forgets the entries; nothing when not loaded.
void unloadLibrary();
// The entries while loaded, else null.
const RexCalls* calls();

// Tests: the name looked for by the next load ("rex2" by default).
void setLibraryNameForTesting(const char* name);

} // namespace lumetra::rex
