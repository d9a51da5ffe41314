/*
 * Picks where an AC-3 decoder comes from and wraps the C functions of the decoder module as an
 * AC3Decoder object. create() asks the set factory first, then the plug-in source, then the
 * module, whose entries loadModule() binds on first need. The two settable sources sit in
 * function-local statics that the setters and create() share.
 */
#include "audio/files/codecs/AC3Decoder.h"

#include "platform/bundle/FDynamicLibrary.h"
#include "platform/codecs/include/ac3decoder_abi.h"

#include <mutex>
#include <type_traits>

namespace lumetra {

namespace {

// The module's entries, found once and kept for the process: decoders outlive
// no load.
struct Module {
    std::unique_ptr<FDynamicLibrary> library;
    Ac3DecoderOpenFn open = nullptr;
    Ac3DecoderDecodeFn decode = nullptr;
    Ac3DecoderResetFn reset = nullptr;
    Ac3DecoderCloseFn close = nullptr;
    bool complete() const { return open && decode && reset && close; }
};

Module* loadModule()
{
    static std::once_flag once;
    static Module module;
    // Runs one time only: if the library is not there, a later call does not look for it again,
    // complete() stays false and create() keeps answering null.
    std::call_once(once, [] {
        module.library = std::make_unique<FDynamicLibrary>("ac3decoder");
        if (!module.library->isLoaded())
            return;
        auto find = [](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(module.library->getSymbol(name));
        };
        find(module.open, "Ac3DecoderOpen");
        find(module.decode, "Ac3DecoderDecode");
        find(module.reset, "Ac3DecoderReset");
        find(module.close, "Ac3DecoderClose");
    });
    return module.complete() ? &module : nullptr;
}

class ModuleDecoder final : public AC3Decoder {
public:
    ModuleDecoder(Module& module, void* handle) : module_(module), handle_(handle) {}
    ~ModuleDecoder() override { module_.close(handle_); }
    int32_t decode(const uint8_t* frame, int32_t bytes, float* const* outputs, int32_t capacity,
                   int32_t& produced) override
    {
        // Zeroed first, so the caller reads 0 even if the module returns without writing it.
        produced = 0;
        return module_.decode(handle_, frame, bytes, outputs, capacity, &produced);
    }
    void reset() override { module_.reset(handle_); }

private:
    Module& module_;
    void* handle_;
};

AC3Decoder::Factory& factory()
{
    static AC3Decoder::Factory f;
    return f;
}

AC3Decoder::Factory& plugInSource()
{
    static AC3Decoder::Factory f;
    return f;
}

} // namespace

std::unique_ptr<AC3Decoder> AC3Decoder::create()
{
    // A set factory has the last word: even its null is returned, with no turn for the plug-in
    // source or the module. A null from the plug-in source, by contrast, falls through to the
    // module.
    if (factory())
        return factory()();
    if (plugInSource())
        if (auto decoder = plugInSource()())
            return decoder;
    Module* module = loadModule();
    if (!module)
        return nullptr;
    void* handle = module->open();
    if (!handle)
        return nullptr;
    return std::make_unique<ModuleDecoder>(*module, handle);
}

void AC3Decoder::setFactory(Factory f)
{
    factory() = std::move(f);
}

void AC3Decoder::setPlugInSource(Factory source)
{
    plugInSource() = std::move(source);
}

} // namespace lumetra
