#include <gtest/gtest.h>

#include "foundation/misc/UConverter.h"
#include "foundation/misc/UDataPackage.h"
#include "foundation/object/FClass.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Stand-ins for the path classes of the persistence layer, which the package knows by
// name only, and for two media classes a filter chain could reach.
class FPath : public FShared {
    LUMETRA_DECLARE_CLASS(FPath, FShared)
};
class FNPath : public FPath {
    LUMETRA_DECLARE_CLASS(FNPath, FPath)
};
class TestAudioFile : public FShared {
    LUMETRA_DECLARE_CLASS(TestAudioFile, FShared)
};
class TestWaveFile : public TestAudioFile {
    LUMETRA_DECLARE_CLASS(TestWaveFile, TestAudioFile)
};
class TestRegion : public FShared {
    LUMETRA_DECLARE_CLASS(TestRegion, FShared)
};
class TestPlain : public CmObject {
    LUMETRA_DECLARE_CLASS(TestPlain, CmObject)
};

int gConversions = 0;

class Filter : public UObjectFilter {
public:
    Filter(const char* from, const char* to, CmObject* (*make)()) : UObjectFilter(from, to), make_(make) {}
    bool canConvert(CmObject* object) override { return object != nullptr; }
    CmObject* convert(CmObject*) override
    {
        ++gConversions;
        return make_();
    }

private:
    CmObject* (*make_)();
};

class DataPackageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const FClass& path = registerClass<FPath>(FShared::classRecord(), &createDefaultInstance<FPath>);
        registerClass<FNPath>(&path, &createDefaultInstance<FNPath>);
        const FClass& audio = registerClass<TestAudioFile>(FShared::classRecord(), nullptr);
        registerClass<TestWaveFile>(&audio, nullptr);
        registerClass<TestRegion>(FShared::classRecord(), nullptr);
        registerClass<TestPlain>(CmObject::classRecord(), nullptr);
    }
    void SetUp() override
    {
        gConversions = 0;
        UConverter::getConverter().reset();
    }
    void TearDown() override { UConverter::getConverter().reset(); }

    void addFilter(const char* from, const char* to, CmObject* (*make)())
    {
        UConverter::getConverter().addObjectFilter(new Filter(from, to, make));
    }
};

CmObject* makeWave() { return new TestWaveFile; }
CmObject* makeRegion() { return new TestRegion; }
CmObject* makeNPath() { return new FNPath; }

TEST_F(DataPackageTest, ItemQueriesByKind)
{
    auto* package = new UDataPackage;
    auto* text = new FShared;
    auto* path = new FNPath;
    EXPECT_FALSE(package->addItem(nullptr));
    EXPECT_TRUE(package->addItem(text));
    EXPECT_FALSE(package->hasItem(UDataPackage::kFilePath, -1, nullptr, nullptr));
    EXPECT_TRUE(package->addItem(path));
    EXPECT_EQ(package->getItemCount(), 2);
    EXPECT_EQ(path->getRetainCount(), 2); // the package retains its items

    EXPECT_TRUE(package->hasItem(UDataPackage::kFilePath, -1, nullptr, nullptr));
    EXPECT_FALSE(package->hasItem(UDataPackage::kFilePath, 0, nullptr, nullptr));
    EXPECT_TRUE(package->hasItem(UDataPackage::kFilePath, 1, nullptr, nullptr));
    EXPECT_FALSE(package->hasItem(UDataPackage::kFilePath, 2, nullptr, nullptr));
    EXPECT_TRUE(package->hasItem(UDataPackage::kObjectOfClass, 1, nullptr, "FPath"));
    EXPECT_FALSE(package->hasItem(UDataPackage::kObjectOfClass, 0, nullptr, "FPath"));
    EXPECT_FALSE(package->hasItem(UDataPackage::kFileType, -1, nullptr, nullptr));
    EXPECT_FALSE(package->hasItem(7, -1, nullptr, "FPath"));
    EXPECT_FALSE(package->getFileType(1, nullptr));

    EXPECT_EQ(package->getItem(UDataPackage::kFileType, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(package->getItem(UDataPackage::kFilePath, 1, nullptr, nullptr), path);
    EXPECT_EQ(package->getItem(UDataPackage::kObjectOfClass, 1, nullptr, "FNPath"), path);
    EXPECT_EQ(package->getItem(UDataPackage::kObjectOfClass, 0, nullptr, "FPath"), nullptr);
    EXPECT_EQ(package->getItem(9, 0, nullptr, nullptr), text);
    EXPECT_EQ(package->getItem(UDataPackage::kFilePath, -1, nullptr, nullptr), nullptr);

    package->release();
    EXPECT_EQ(path->getRetainCount(), 1);
    path->release();
    text->release();
}

TEST_F(DataPackageTest, ConversionsAreKeptAndReplaced)
{
    addFilter("FPath", "TestWaveFile", &makeWave);
    addFilter("FPath", "TestRegion", &makeRegion);
    auto* package = new UDataPackage;
    auto* path = new FNPath;
    package->addItem(path);
    path->release();

    // The item itself when it is of the class.
    EXPECT_EQ(package->getItemAs(0, "FPath"), path);
    EXPECT_EQ(gConversions, 0);

    // Converted once; the second request answers the kept object. A base class of the
    // filter's target is reached too.
    CmObject* wave = package->getItemAs(0, "TestAudioFile");
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->isA("TestWaveFile"));
    EXPECT_EQ(package->getItemAs(0, "TestAudioFile"), wave);
    EXPECT_EQ(gConversions, 1);
    int32_t key = 0;
    CmObject* first = nullptr;
    ASSERT_TRUE(package->getFirstConversion(key, first));
    EXPECT_EQ(key, 1);
    EXPECT_EQ(first, wave);

    // Another class of the same item replaces the kept object.
    wave->retain();
    CmObject* region = package->getItemAs(0, "TestRegion");
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(wave->getRetainCount(), 1); // the package gave its reference back
    wave->release();
    EXPECT_EQ(package->getCachedConversion(0), region);

    // No filter reaches the class.
    EXPECT_EQ(package->getItemAs(0, "FShared_unknown"), nullptr);
    EXPECT_EQ(package->getItemAs(3, "TestRegion"), nullptr);

    // Removing the items keeps the conversions until the package goes.
    package->removeAllItems();
    EXPECT_EQ(package->getItemCount(), 0);
    EXPECT_EQ(package->getCachedConversion(0), region);
    region->retain();
    package->release();
    EXPECT_EQ(region->getRetainCount(), 1);
    region->release();
}

TEST_F(DataPackageTest, AKeptPathAnswersOnlyPathRequests)
{
    addFilter("TestPlain", "FNPath", &makeNPath);
    auto* package = new UDataPackage;
    package->addItem(new TestPlain); // a plain object: the package's release destroys it

    CmObject* path = package->getItemAs(0, "FNPath");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(package->getItemAs(0, "FPath"), path);
    EXPECT_EQ(gConversions, 1);
    // The kept path is an FShared, but a request for another class than a path's never
    // gets a kept path: the package converts afresh and keeps the new object.
    CmObject* fresh = package->getItemAs(0, "FShared");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, path);
    EXPECT_EQ(gConversions, 2);
    EXPECT_EQ(package->getCachedConversion(0), fresh);
    package->release();
}

TEST_F(DataPackageTest, CanProvideConsidersOneConversionStep)
{
    addFilter("FPath", "TestRegion", &makeRegion);
    addFilter("TestRegion", "TestWaveFile", &makeWave);
    auto* package = new UDataPackage;
    auto* path = new FPath;
    package->addItem(path);
    path->release();
    EXPECT_TRUE(package->canProvide(0, "FPath"));
    EXPECT_TRUE(package->canProvide(0, "TestRegion"));
    EXPECT_FALSE(package->canProvide(0, "TestAudioFile")); // would need path -> region -> wave
    EXPECT_FALSE(package->canProvide(1, "TestRegion"));
    EXPECT_EQ(gConversions, 0); // asking converts nothing

    // A clone shares the items and holds its own reference to each kept conversion.
    CmObject* region = package->getItemAs(0, "TestRegion");
    auto* copy = static_cast<UDataPackage*>(package->clone());
    EXPECT_EQ(copy->getItemCount(), 1);
    EXPECT_EQ(copy->getCachedConversion(0), region);
    EXPECT_EQ(region->getRetainCount(), 2);
    package->release();
    EXPECT_EQ(copy->getItemAs(0, "TestRegion"), region);
    copy->release();
}

}} // namespace
} // namespace lumetra
