/*
 * Finds the loop library by name, resolves its entries into a table and hands that table out while
 * the library is open. One process-wide State holds the name, the loaded flag and the table.
 * loadLibrary fills a local table and copies it to the state only after "Open" has answered 1, so
 * calls() gives null until then and again after unloadLibrary.
 */
#include "platform/rex/RexLibrary.h"

#include "platform/bundle/FDynamicLibrary.h"

#include <string>

namespace lumetra::rex {

namespace {

struct State {
    std::string name = "rex2";
    bool loaded = false;
    RexCalls calls;
};

State& state()
{
    static State s;
    return s;
}

// Fn is deduced from the table field, so each symbol is cast to that field's own type.
template <class Fn>
bool find(const FDynamicLibrary& library, const char* symbol, Fn& out)
{
    out = reinterpret_cast<Fn>(library.getSymbol(symbol));
    return out != nullptr;
}

} // namespace

int32_t loadLibrary()
{
    State& s = state();
    if (s.loaded)
        return 1;
    FDynamicLibrary library(s.name.c_str());
    if (!library.isLoaded())
        return 0;
    RexCalls c;
    const bool all = find(library, "Open", c.open) && find(library, "Close", c.close) &&
                     find(library, "REXCreate", c.create) && find(library, "REXDelete", c.destroy) &&
                     find(library, "REXGetInfo", c.getInfo) &&
                     find(library, "REXGetInfoFromBuffer", c.getInfoFromBuffer) &&
                     find(library, "REXGetCreatorInfo", c.getCreatorInfo) &&
                     find(library, "REXGetSliceInfo", c.getSliceInfo) &&
                     find(library, "REXSetOutputSampleRate", c.setOutputSampleRate) &&
                     find(library, "REXRenderSlice", c.renderSlice) &&
                     find(library, "REXStartPreview", c.startPreview) &&
                     find(library, "REXStopPreview", c.stopPreview) &&
                     find(library, "REXRenderPreviewBatch", c.renderPreviewBatch) &&
                     find(library, "REXSetPreviewTempo", c.setPreviewTempo);
    // The order matters: "Open" is called only once every entry was found, so c.open cannot be
    // null here.
    if (!all || c.open() != kRexOk)
        return 0;
    s.calls = c;
    s.loaded = true;
    return 1;
}

void unloadLibrary()
{
    State& s = state();
    if (!s.loaded)
        return;
    s.calls.close();
    // A pointer kept from calls() still points at this table, and now reads null entries.
    s.calls = RexCalls{};
    s.loaded = false;
}

const RexCalls* calls()
{
    const State& s = state();
    return s.loaded ? &s.calls : nullptr;
}

// Null becomes an empty name, since a std::string cannot be assigned a null pointer. While loaded,
// the change has no effect until after an unload.
void setLibraryNameForTesting(const char* name) { state().name = name ? name : ""; }

} // namespace lumetra::rex
