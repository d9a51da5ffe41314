// Loads a separately compiled component with dlopen and lets it call every host
// interface through its tables; then checks what the calls did on the host's side.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "component/HostAbiComponent.h"
#include "foundation/misc/FHostClassEntry.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/host/FHostClasses.h"
#include "persistence/host/FHostObject.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

CmUnknownInterface* createByUID(const uint8_t* identifier) { return FHostClassEntry::createByUID(identifier); }

class HostAbi : public ::testing::Test {
protected:
    void SetUp() override
    {
        FHostClassEntry::resetForTesting();
        ASSERT_TRUE(registerHostClasses());
        UTranslator::instance().resetForTesting("de");
        library_ = ::dlopen(HOST_ABI_COMPONENT, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << ::dlerror();
        entry_ = reinterpret_cast<HostAbiEntry>(::dlsym(library_, HOST_ABI_ENTRY_NAME));
        ASSERT_NE(entry_, nullptr) << ::dlerror();
    }
    void TearDown() override
    {
        if (library_)
            ::dlclose(library_);
        UTranslator::instance().resetForTesting();
        FHostClassEntry::resetForTesting();
    }

    void* library_ = nullptr;
    HostAbiEntry entry_ = nullptr;
};

TEST_F(HostAbi, AComponentCallsEveryInterfaceThroughItsTables)
{
    testing::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const int32_t liveBefore = hostFaces::getLiveCount();

    auto* memory = new FMemoryStream;
    auto* hostPath = new FNPath((folder / "original").c_str(), kPathFolder);
    HostAbiServices services{};
    services.createByUID = &createByUID;
    services.memoryStream = static_cast<FStreamInterface*>(FHostClassEntry::createForObject(memory));
    services.hostPath = static_cast<FPathInterface*>(FHostClassEntry::createForObject(hostPath));
    services.folder = folder.path().c_str();
    ASSERT_NE(services.memoryStream, nullptr);
    ASSERT_NE(services.hostPath, nullptr);

    HostAbiReport report{};
    const int32_t failures = entry_(&services, &report);
    EXPECT_EQ(failures, 0) << report.text;
    EXPECT_GT(report.checks, 0);

    // Every object the component was given or made is gone; the host's own stream and
    // path live on with what the component did to them.
    EXPECT_EQ(hostFaces::getLiveCount(), liveBefore);
    EXPECT_EQ(memory->getRetainCount(), 1);
    EXPECT_EQ(hostPath->getRetainCount(), 1);
    EXPECT_STREQ(hostPath->getName(), "renamed");
    const std::string written(reinterpret_cast<const char*>(memory->getBuffer()), size_t(memory->getSize()));
    EXPECT_EQ(written, "<Root name=\"Bass &amp; Drums\">\r\n"
                       "\t<Item name=\"Bass &amp; Drums\" mode=\"2\"/>\r\n"
                       "\ttext\r\n"
                       "</Root>\r\n");
    // The files the component made and removed are gone.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    memory->release();
    hostPath->release();
}

}} // namespace
} // namespace lumetra
