#pragma once
// Fixtures of the generic application's tests: a document whose text is its content
// and whose writing or validity can be made to fail, an application that opens and saves
// it and records what reaches it, and a fixture with the headless window server, the
// scripted file dialogs and the user's folders in a fresh temporary folder.

#include "foundation/containers/CmContainer.h"
#include "framework/GDocument.h"
#include "framework/application/GApplication.h"
#include "persistence/files/FFileType.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/UiTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::testing {

class TestDocument : public GDocument {
    LUMETRA_DECLARE_CLASS(TestDocument, GDocument)
public:
    TestDocument() { ++alive; }
    TestDocument(const TestDocument&) = delete;
    ~TestDocument() override { --alive; }
    CmObject* clone() const override { return nullptr; }

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // A document whose content is this text reports itself invalid.
    static constexpr const char* kInvalidContent = "<invalid>";
    bool isValid() override { return content != kInvalidContent; }

    std::string content;
    bool failWrite = false;
    static inline int32_t alive = 0;
};

class TestApplication : public GApplication {
public:
    TestApplication() : GApplication(0, "Lumetra") { type_.setExtension("tdoc"); }
    // Releases the documents it opened (their windows would own them).
    ~TestApplication() override;

    GDocument* newDocument(CmObject*) override
    {
        ++newDocuments;
        return nullptr;
    }
    GDocument* openDocument(FNPath* path, bool readAgain) override
    {
        opened.push_back(path ? path->nativePath() : std::string("<ask>"));
        GDocument* document = GApplication::openDocument(path, readAgain);
        if (document) {
            active = document;
            if (std::find(owned.begin(), owned.end(), document) == owned.end())
                owned.push_back(document);
        }
        return document;
    }
    GDocument* getActiveDocument() override { return active; }
    void getDocumentFileTypes(bool, CmContainer& list) override { list.add(&type_); }
    FFileType& getDocumentFileType() override { return type_; }
    void addDocumentClasses(FClassAllowList& list) override;
    void knobModeChanged(int32_t mode) override { knobModes.push_back(mode); }

    GDocument* active = nullptr;
    std::vector<GDocument*> owned;
    int32_t newDocuments = 0;
    std::vector<std::string> opened;
    std::vector<int32_t> knobModes;

private:
    FFileType type_;
};

class ApplicationTest : public ::testing::Test {
protected:
    ApplicationTest();
    ~ApplicationTest() override;

    // A native path inside the test's folder.
    std::string file(const std::string& name) const { return (root_ / name).string(); }
    const std::filesystem::path& root() const { return root_; }
    // Writes and reads whole files.
    static void writeFile(const std::string& path, const std::string& bytes);
    static std::string readFile(const std::string& path);
    // A document of the application with content, saved at the path.
    TestDocument* savedDocument(const std::string& path, const char* content);
    // Offers the action to the application as the command route would (2000 perform,
    // 2001 query) and answers the integer answer.
    int32_t perform(const char* category, const char* name);
    int32_t query(const char* category, const char* name);
    void dispatch();

    std::filesystem::path root_;
    ui::UiTestHost host;
    dialogs::ScriptedDialogs files;
    TestApplication* app = nullptr;
};

} // namespace lumetra::testing
