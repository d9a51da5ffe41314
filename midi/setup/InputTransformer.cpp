/*
 * Owns one engine per transformer and forwards event processing and storage to it. The constructor
 * asks the installed maker for the engine, and ensureEngine asks again on write or read if there
 * was none. Without an engine events pass and the stored form is a single zero.
 */
#include "midi/setup/InputTransformer.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"

#include <atomic>

namespace lumetra {

namespace {
std::atomic<InputTransformerMaker> gMaker{nullptr};
} // namespace

void InputTransformer::setMaker(InputTransformerMaker maker) { gMaker.store(maker); }

namespace {
InputTransformer::WindowOpener gWindowOpener = nullptr;
} // namespace

void InputTransformer::setWindowOpener(WindowOpener opener) { gWindowOpener = opener; }

bool InputTransformer::openWindow(const char* text) { return gWindowOpener && gWindowOpener(this, text); }

InputTransformer::InputTransformer()
{
    if (InputTransformerMaker maker = gMaker.load())
        engine_ = maker(this);
}

// The copied engine gets this object as its owner, not the source's.
InputTransformer::InputTransformer(const InputTransformer& other)
    : CmObject(other), engine_(other.engine_ ? other.engine_->copy(this) : nullptr)
{
}

InputTransformer& InputTransformer::operator=(const InputTransformer& other)
{
    if (this != &other) {
        // Copied before the old engine is deleted, so the old one stays in place if copying
        // throws.
        InputTransformerEngine* engine = other.engine_ ? other.engine_->copy(this) : nullptr;
        delete engine_;
        engine_ = engine;
        changed(1);
    }
    return *this;
}

InputTransformer::~InputTransformer() { delete engine_; }

int32_t InputTransformer::processEvent(PMidiEvent& event) { return engine_ ? engine_->process(event) : 1; }

InputTransformerEngine* InputTransformer::ensureEngine()
{
    if (!engine_)
        if (InputTransformerMaker maker = gMaker.load())
            engine_ = maker(this);
    return engine_;
}

bool InputTransformer::write(FArchive& archive)
{
    return ensureEngine() ? engine_->write(archive) : archive.getStream()->writeInt32(0);
}

bool InputTransformer::read(FArchive& archive)
{
    if (ensureEngine())
        return engine_->read(archive);
    // Without an engine no module can be read, so only a count of 0 succeeds.
    int32_t modules = -1;
    return archive.getStream()->readInt32(modules) && modules == 0;
}

} // namespace lumetra
