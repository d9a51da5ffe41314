#include "persistence/host/FHostClasses.h"

#include <new>

#include "foundation/misc/FHostClassEntry.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/host/FHostAttributeList.h"
#include "persistence/host/FHostFiles.h"
#include "persistence/host/FHostTranslator.h"
#include "persistence/host/FHostXml.h"
#include "persistence/host/UHostDialogs.h"
#include "persistence/host/UHostListWindow.h"
#include "persistence/streams/FStream.h"

namespace lumetra {

namespace {

template <class T>
CmUnknownInterface* makeNew()
{
    T* object = new (std::nothrow) T;
    return object ? object->getInterface() : nullptr;
}

CmUnknownInterface* wrapStream(CmObject* object)
{
    if (!object->isA("FStream"))
        return nullptr;
    auto* host = new (std::nothrow) FHostStream(static_cast<FStream*>(object));
    return host ? host->getInterface() : nullptr;
}

CmUnknownInterface* wrapPath(CmObject* object)
{
    if (!object->isA("FNPath"))
        return nullptr;
    auto* host = new (std::nothrow) FHostPath(static_cast<FNPath*>(object));
    return host ? host->getInterface() : nullptr;
}

CmUnknownInterface* fileSystemService() { return &FHostFileSystem::instance(); }

CmUnknownInterface* wrapFileSystem(CmObject* object)
{
    return object == &FNFileSystem::getNativeFileSystem() ? fileSystemService() : nullptr;
}

CmUnknownInterface* translatorService() { return &FHostTranslator::instance(); }

CmUnknownInterface* alertService() { return &UHostAlerts::instance(); }

} // namespace

bool registerHostClasses()
{
    FHostClassEntry::registerClass(attributeListInterfaceID(), &makeNew<FHostAttributeList>);
    FHostClassEntry::registerClass(pathInterfaceID(), &makeNew<FHostPath>);
    FHostClassEntry::registerClass(xmlReaderInterfaceID(), &makeNew<FHostXmlReader>);
    FHostClassEntry::registerClass(xmlWriterInterfaceID(), &makeNew<FHostXmlWriter>);
    FHostClassEntry::registerConverter(&wrapStream);
    FHostClassEntry::registerConverter(&wrapPath);
    FHostClassEntry::registerClass(fileSystemInterfaceID(), &fileSystemService);
    FHostClassEntry::registerConverter(&wrapFileSystem);
    FHostClassEntry::registerClass(translatorInterfaceID(), &translatorService);
    return true;
}

bool registerUserHostClasses()
{
    FHostClassEntry::registerClass(interfaceIdentifier<UHostListWindowInterface>(), &makeNew<UHostListWindow>);
    FHostClassEntry::registerClass(interfaceIdentifier<UHostProgressInterface>(), &makeNew<UHostProgress>);
    FHostClassEntry::registerClass(interfaceIdentifier<UHostAlertsInterface>(), &alertService);
    return true;
}

void registerHostObjectClasses()
{
    static FInitializer files(&registerHostClasses, "FHostClasses");
    static FInitializer user(&registerUserHostClasses, "UHostClasses");
}

} // namespace lumetra
