#pragma once
// A private folder for settings, data and project files, scripted dialogs, and the
// project operations in their start state for each test.

#include "foundation/object/FArchive.h"
#include "framework/GApplicationHooks.h"
#include "framework/application/GRecentDocumentPaths.h"
#include "model/MProject.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/BusyCursor.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/Progress.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra::test {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, the same as an empty file, so a test that
// cares must check for existence itself.
inline Bytes readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& file, const Bytes& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The four bytes at..at+3 must lie inside the vector. The bytes 00 00 01 02 give 1 * 256 + 2 =
// 258.
inline uint32_t be32(const Bytes& bytes, size_t at)
{
    // Each high byte is widened to unsigned before its shift; as a promoted int, a byte of 128 or
    // more shifted by 24 would not fit.
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The inverse of be32: shifts of 24, 16, 8 and 0 put the high byte first. It overwrites in place
// and never grows the vector.
inline void putBe32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

class ProjectFilesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* base = std::getenv("LUMETRA_TEST_TMP");
        std::filesystem::path parent = base ? base : "/tmp";
        std::filesystem::create_directories(parent);
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a modifiable
        // string.
        std::string pattern = (parent / "project-files-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(folder / "config");
        std::filesystem::create_directories(folder / "data");
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        std::filesystem::create_directories(folder / "Project");
        // From here on the dialog layer points at members of this fixture.
        dialogs::setAlertBackend(&alerts);
        dialogs::setBackend(&files);
        dialogs::setProgressBackend(&progress);
        dialogs::setBusyCursorBackend(&busy);
        PProjectFiles::resetForTesting();
    }
    void TearDown() override
    {
        // Released while the scripted dialogs are still installed, so an alert raised by a closing
        // document is recorded rather than shown.
        for (PArrangement* document : documents)
            document->release();
        documents.clear();
        PProjectFiles::resetForTesting();
        GRecentDocumentPaths::instance().clear();
        dialogs::setAlertBackend(nullptr);
        dialogs::setBackend(nullptr);
        dialogs::setProgressBackend(nullptr);
        dialogs::setBusyCursorBackend(nullptr);
        MProject::resetForTesting();
        FArchive::releaseKeptObjects();
        std::error_code ignored;
        // A test may have taken rights away from the project folder; without them the removal
        // below could not empty it. Errors go to the ignored code, so cleanup does not throw.
        std::filesystem::permissions(folder / "Project", std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path projectFolder() const { return folder / "Project"; }
    std::filesystem::path projectFile(const char* name = "Song.lpr") const { return projectFolder() / name; }

    // A new project in the project folder, released by the fixture.
    PArrangement* makeDocument()
    {
        FNPath where(projectFolder().c_str(), kPathFolder);
        auto* document = new PArrangement(&where);
        documents.push_back(document);
        return document;
    }
    // Hands one reference to the fixture. There is no duplicate check, so passing a listed
    // document again needs a second reference to match; null passes through unlisted.
    PArrangement* keep(PArrangement* document)
    {
        if (document)
            documents.push_back(document);
        return document;
    }
    bool save(PArrangement* document, const std::filesystem::path& file)
    {
        FNPath path(file.c_str(), kPathFile);
        return PProjectFiles::instance().saveProject(document, &path);
    }
    PArrangement* open(const std::filesystem::path& file, bool skipAlreadyOpen = false)
    {
        FNPath path(file.c_str(), kPathFile);
        PArrangement* document = PProjectFiles::instance().openProject(&path, skipAlreadyOpen);
        // openProject can answer a document that is already listed; a second entry would release
        // it twice in TearDown.
        if (document && std::find(documents.begin(), documents.end(), document) == documents.end())
            documents.push_back(document);
        return document;
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const dialogs::AlertRecord& record : alerts.records())
            texts.push_back(record.request.message);
        return texts;
    }
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(projectFolder()))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order; sorting lets a test compare against a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder;
    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedDialogs files;
    dialogs::ScriptedProgress progress;
    dialogs::ScriptedBusyCursor busy;
    std::vector<PArrangement*> documents;
};

} // namespace lumetra::test
