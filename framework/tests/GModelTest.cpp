/*
 * Exercises GModel and GDocument through one fixture: a name stored in a binary archive and in
 * attributes, hints to dependents, the list of documents kept by the application hooks, and
 * creation by class name. Retain counts and document counts are compared with exact numbers, so a
 * reference the tests leave unreleased would upset later checks. The settings pool and the
 * installed hooks are shared by the whole process. The fixture therefore empties the pool before
 * and after each test, and the test that installs its own hooks takes them out again before they
 * are destroyed.
 */
#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GApplicationHooks.h"
#include "framework/GDocument.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstring>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class GModelTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        FDefaultPool::resetForTesting();
    }
    void TearDown() override
    {
        FDefaultPool::resetForTesting();
        FrameworkTest::TearDown();
    }
};

class Track : public GModel {
    LUMETRA_DECLARE_CLASS(Track, GModel)
};

// Shows one model; closing is recorded.
struct WindowHooks : GApplicationHooks {
    // Plain pointers, neither retained nor released here, so the test must keep the objects alive.
    // A null closed means that no close request has arrived.
    CmObject* shown = nullptr;
    CmObject* window = nullptr;
    CmObject* closed = nullptr;
    CmObject* findWindowForModel(CmObject* model) const override { return model == shown ? window : nullptr; }
    void closeWindow(CmObject* w) override { closed = w; }
};

TEST_F(GModelTest, NameRoundTripsThroughABinaryObjectStream)
{
    // The longest name is one short of the limit because the stored length also counts the closing
    // zero.
    for (const std::string& name : {std::string(), std::string("Piano"), std::string(CmStr::kMaxStoredLength - 1, 'x')}) {
        SCOPED_TRACE(name.size());
        FMemoryStream stream;
        {
            // The inner block ends the writing archive before the stream is rewound and read.
            FBinaryArchive out(&stream, true);
            GModel model(name.c_str());
            ASSERT_TRUE(out.writeObject(&model, false));
        }
        stream.rewind();
        FBinaryArchive in(&stream, false);
        CmObject* read = in.readObject("GModel", false);
        ASSERT_NE(read, nullptr);
        EXPECT_STREQ(static_cast<GModel*>(read)->getName().text(), name.c_str());
        // readObject hands over a reference that the caller must give back.
        read->release();
    }
}

TEST_F(GModelTest, StoredNamesAtTheLimit)
{
    // A stored length word of 10000 holds 9999 characters and is read; 10001 is refused
    // and leaves the name.
    for (int32_t n : {CmStr::kMaxStoredLength, CmStr::kMaxStoredLength + 1}) {
        SCOPED_TRACE(n);
        // The length word is written high byte first: 10000 becomes 0, 0, 39, 16 and 10001 becomes
        // 0, 0, 39, 17.
        std::vector<uint8_t> bytes = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        // n - 1 letters and the zero make exactly n bytes, so the refusal of 10001 comes from the
        // limit and not from a short stream.
        bytes.insert(bytes.end(), size_t(n - 1), 'a');
        bytes.push_back(0);
        FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        FBinaryArchive in(&stream, false);
        GModel model("old");
        const bool ok = model.read(in);
        EXPECT_EQ(ok, n <= CmStr::kMaxStoredLength);
        EXPECT_EQ(std::strlen(model.getName().text()), ok ? size_t(n - 1) : 3u);
    }
    // A short stream fails cleanly.
    uint8_t truncated[] = {0, 0, 0, 9, 'a', 'b'};
    // The length word promises 9 bytes but only 2 follow.
    FMemoryStream stream(truncated, sizeof truncated);
    FBinaryArchive in(&stream, false);
    GModel model("old");
    EXPECT_FALSE(model.read(in));
    EXPECT_STREQ(model.getName().text(), "old");
}

TEST_F(GModelTest, AttributesAndDefaults)
{
    GModel model("Bass");
    FAttributes attributes;
    EXPECT_TRUE(model.saveAttributes(attributes));
    GModel loaded;
    EXPECT_TRUE(loaded.loadAttributes(attributes));
    EXPECT_STREQ(loaded.getName().text(), "Bass");
    FAttributes empty;
    // A record without the name makes the load return false and keeps the name read before.
    EXPECT_FALSE(loaded.loadAttributes(empty));
    EXPECT_STREQ(loaded.getName().text(), "Bass");

    HintListener hints;
    model.addDependent(&hints);
    model.setName("Lead");
    // A plain GModel stays unmodified after this call, while a GDocument keeps the flag.
    model.setModified();
    EXPECT_TRUE(hints.hints.empty()) << "setName tells nobody";
    model.removeDependent(&hints);
    EXPECT_FALSE(model.isModified());
    EXPECT_EQ(model.createView(0), nullptr);
    EXPECT_EQ(model.getIcon(), nullptr);
    EXPECT_STREQ(model.getTypeName(), "GModel");
    Track track;
    EXPECT_STREQ(track.getTypeName(), "Track");
    auto* copy = static_cast<GModel*>(model.clone());
    EXPECT_STREQ(copy->getName().text(), "Lead");
    EXPECT_EQ(copy->getRetainCount(), 1);
    copy->release();
}

TEST_F(GModelTest, DocumentLifecycle)
{
    GApplicationHooks& hooks = GApplicationHooks::get();
    // Construction alone lists the document in the hooks; the last release takes it off.
    auto* document = new GDocument;
    EXPECT_EQ(document->getPath(), nullptr);
    EXPECT_FALSE(document->isModified());
    EXPECT_STREQ(document->getName().text(), "");
    ASSERT_EQ(hooks.countDocuments(), 1);
    EXPECT_EQ(hooks.getDocument(0), document);
    EXPECT_TRUE(document->isA("GModel"));

    HintListener hints;
    document->addDependent(&hints);
    document->setModified();
    EXPECT_TRUE(document->isModified());
    document->clearModified();
    EXPECT_FALSE(document->isModified());
    EXPECT_TRUE(hints.hints.empty());

    auto* path = new FNPath("/songs/a.lum", kPathFile);
    document->setPath(path);
    EXPECT_EQ(path->getRetainCount(), 2);
    // Setting the held path again must leave the count at 2: one reference for the test, one for
    // the document.
    document->setPath(path);
    EXPECT_EQ(path->getRetainCount(), 2);
    EXPECT_EQ(hints.hints, (std::vector<int32_t>{1, 1})) << "also for the path it holds";
    FNPath out;
    EXPECT_TRUE(document->getDefaultPath(out));
    EXPECT_STREQ(out.getName(), "a.lum");

    auto* copy = static_cast<GDocument*>(document->clone());
    // The clone shares the path object instead of copying it, which makes the third reference.
    EXPECT_EQ(path->getRetainCount(), 3);
    EXPECT_EQ(hooks.countDocuments(), 1) << "a clone is not listed";
    copy->release();

    document->setPath(nullptr);
    EXPECT_EQ(path->getRetainCount(), 1);
    EXPECT_EQ(document->getPath(), nullptr);
    // Two hints came from the earlier setPath calls and the third from clearing the path.
    EXPECT_EQ(hints.count(1), 3);
    EXPECT_FALSE(document->getDefaultPath(out)) << "no path and no remembered project path";
    FNPath project("/projects/song.lum", kPathFile);
    // The document's own path comes first; without one, the path remembered under this name is
    // used.
    project.storeAsDefault("Project Path");
    EXPECT_TRUE(document->getDefaultPath(out));
    EXPECT_STREQ(out.getFolder(), "/projects/");
    EXPECT_STREQ(out.getName(), "song.lum");

    EXPECT_TRUE(document->activate());
    EXPECT_TRUE(document->deactivate());
    document->removeDependent(&hints);
    document->release();
    path->release();
    EXPECT_EQ(hooks.countDocuments(), 0);
}

TEST_F(GModelTest, CloseWindowClosesTheWindowShowingTheDocument)
{
    WindowHooks hooks;
    GApplicationHooks::install(&hooks);
    // Created after the install, so both documents are listed in the local hooks.
    auto* shown = new GDocument;
    auto* hidden = new GDocument;
    CmObject window;
    hooks.shown = shown;
    hooks.window = &window;
    // The hooks find no window for this document, so no close request reaches them.
    hidden->closeWindow();
    EXPECT_EQ(hooks.closed, nullptr);
    shown->closeWindow();
    EXPECT_EQ(hooks.closed, &window);
    // Closing a window does not drop the document from the list; releasing it does.
    EXPECT_EQ(hooks.countDocuments(), 2);
    shown->release();
    hidden->release();
    EXPECT_EQ(hooks.countDocuments(), 0);
    // The hooks object is local, so it must be uninstalled before it goes out of scope.
    GApplicationHooks::install(nullptr);
}

TEST_F(GModelTest, RegistryMakesModelsAndDocuments)
{
    for (const char* name : {"GModel", "GDocument"}) {
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_TRUE(made->isA(name));
        made->release();
    }
    EXPECT_EQ(GApplicationHooks::get().countDocuments(), 0);
}

}} // namespace
} // namespace lumetra
