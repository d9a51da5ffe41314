#include "ui/windows/UWindowFactory.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

// --- UWindowFactory -----------------------------------------------------------------------

UWindowFactory::UWindowFactory() { UWindowManager::getInstance()->addFactory(this); }

UWindow* UWindowFactory::createWindow(CmObject*) { return nullptr; }

UWindow* UWindowFactory::restoreWindowFromStream(FByteStream& stream, CmObject* context)
{
    UWindow* window = createWindow(context);
    if (!window)
        return nullptr;
    window->readState(stream);
    // Placed by the layout: showing it must not apply the size and place of the settings.
    window->setStateBits(UWindow::kStateRestored, true);
    window->show();
    return window;
}

UWindow* UWindowFactory::restoreWindowFromAttributes(FAttributes& attributes, CmObject* context)
{
    UWindow* window = createWindow(context);
    if (!window)
        return nullptr;
    window->loadAttributes(attributes);
    window->setStateBits(UWindow::kStateRestored, true);
    window->show();
    return window;
}

bool UWindowFactory::saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject*)
{
    return window && window->saveAttributes(attributes);
}

// --- UWindowState -------------------------------------------------------------------------

UWindowState::UWindowState(const char* factoryId) : factoryId_(factoryId ? factoryId : "") {}

UWindowState::~UWindowState()
{
    if (record_)
        record_->release();
}

bool UWindowState::captureWindow(UWindowFactory* factory, UWindow* window, CmObject* context)
{
    if (!factory)
        return false;
    if (!record_)
        record_ = new FAttributes();
    else
        record_->removeAll();
    return factory->saveWindowAttributes(window, *record_, context);
}

UWindow* UWindowState::restoreWindow(CmObject* context)
{
    UWindowFactory* factory = UWindowManager::getInstance()->findFactoryById(factoryId_.text());
    if (!factory)
        return nullptr;
    if (record_) {
        // A state restored twice gives the same attributes both times.
        record_->rewindAll();
        return factory->restoreWindowFromAttributes(*record_, context);
    }
    data_.rewind();
    return factory->restoreWindowFromStream(data_, context);
}

bool UWindowState::saveAttributes(FAttributes& record)
{
    record.setString("Factory ID", factoryId_, true);
    if (record_)
        record.setAttributes("State", record_, false);
    return true;
}

bool UWindowState::loadAttributes(FAttributes& record)
{
    CmStr id;
    if (record.getString("Factory ID", id))
        factoryId_ = id;
    FAttributes* state = record.getAttributes("State");
    if (state)
        state->retain();
    if (record_)
        record_->release();
    record_ = state;
    return true;
}

bool UWindowState::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !archive.readString(factoryId_))
        return false;
    int32_t length = 0;
    if (!stream->readInt32(length) || length < 0 || length > kMaxStateLength)
        return false;
    data_.rewind();
    data_.truncate();
    if (length > 0 && !data_.copyFrom(*stream, length))
        return false;
    data_.compact();
    data_.rewind();
    return true;
}

void registerWindowStateClasses()
{
    registerClass<UWindowState>(FShared::classRecord(), &createDefaultInstance<UWindowState>);
}

} // namespace lumetra
