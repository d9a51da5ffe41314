/*
 * Supplies the base behaviour of a file system. Most operations just answer failure, so a concrete
 * file system overrides what it supports, while counting and copying are built on those virtual
 * calls. countEntries walks an iterator from createIterator and calls itself for sub-folders.
 * copyFile passes this object as both ends to copyBetween, which opens the source, creates the
 * target, moves the blocks and lets the two closes take part in the result.
 */
#include "persistence/files/FFileSystem.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgressForwarder.h"
#include "persistence/streams/FStream.h"

#include <algorithm>
#include <memory>

namespace lumetra {

namespace {

UTranslatedString copyingFileText{"Copying File: "};

// Progress is reported and a cancel noticed once per block, so this size also sets how quickly a
// copy reacts.
constexpr int64_t kCopyBlock = 65536;

} // namespace

FStream* FFileSystem::createFile(FPath*, int32_t, int32_t*, CmStr*) { return nullptr; }

FStream* FFileSystem::openFile(FPath*, int32_t, int32_t*, CmStr*) { return nullptr; }

bool FFileSystem::closeFile(FStream*, int32_t*, CmStr*) { return false; }

bool FFileSystem::removeFile(FPath*) { return false; }

bool FFileSystem::exists(FPath*) { return false; }

bool FFileSystem::renameFile(FPath*, const char*) { return false; }

bool FFileSystem::moveFile(FPath*, FPath*, bool) { return false; }

FPath* FFileSystem::copyFile(FPath* source, FPath* target, ProgressForwarder* progress)
{
    return copyBetween(*this, source, *this, target, progress, false);
}

FPath* FFileSystem::chooseOrCreateFolder(const char*, FPath*) { return nullptr; }

FPath* FFileSystem::chooseFolder(const char*, FPath*) { return nullptr; }

bool FFileSystem::createFolder(FPath*) { return false; }

bool FFileSystem::setCurrentFolder(FPath*) { return false; }

bool FFileSystem::getVolumeName(FPath*, CmStr&) { return false; }

bool FFileSystem::removeFolder(FPath*, bool) { return false; }

bool FFileSystem::getFileTimes(FPath*, CmTime*, CmTime*) { return true; }

int32_t FFileSystem::getFileSize(FPath*) { return 0; }

int32_t FFileSystem::getStreamSize(FStream*) { return 0; }

bool FFileSystem::makeValidName(CmStr&) { return true; }

FFileIterator* FFileSystem::createIterator(FPath*) { return nullptr; }

int32_t FFileSystem::countEntries(FPath* folder, bool countFolders, bool recursive)
{
    // This call owns the iterator's reference. A file system that cannot list gives null and
    // counts as 0, just like an empty folder.
    FFileIterator* iterator = createIterator(folder);
    if (!iterator)
        return 0;
    iterator->reset();
    int32_t count = 0;
    // The entry stays valid during the recursion because the inner call advances an iterator of
    // its own. Two files beside a sub-folder of three files give 2, or 3 with countFolders, or 6
    // with recursive as well.
    while (FPath* entry = iterator->next()) {
        if (entry->isFolder()) {
            if (countFolders)
                ++count;
            if (recursive)
                count += countEntries(entry, countFolders, recursive);
        } else {
            ++count;
        }
    }
    iterator->release();
    return count;
}

FPath* FFileSystem::copyBetween(FFileSystem& sourceSystem, FPath* source, FFileSystem& targetSystem, FPath* target,
                                ProgressForwarder* progress, bool overwrite)
{
    // These refusals come before anything is created, so an existing target survives them;
    // failures after createFile remove the target.
    if (!source || !target || !sourceSystem.exists(source))
        return nullptr;
    if (!overwrite && targetSystem.exists(target))
        return nullptr;
    int32_t total = 0;
    if (progress) {
        // The size is a signed 32-bit value: 0 means unknown, and a 3 GB file comes out negative.
        // Either way the copy runs without progress, and so without a cancel flag.
        total = sourceSystem.getFileSize(source);
        if (total <= 0)
            progress = nullptr;
    }
    FStream* in = sourceSystem.openFile(source, kOpenForReading);
    if (!in)
        return nullptr;
    FStream* out = targetSystem.createFile(target, kOpenForWriting);
    if (!out) {
        sourceSystem.closeFile(in);
        return nullptr;
    }

    uint8_t cancelled = 0;
    if (progress) {
        progress->setAbortFlag(&cancelled);
        progress->begin();
        progress->setMinimum(0);
        progress->setMaximum(total);
        progress->setPosition(0);
        CmStr text(copyingFileText.getText());
        text += source->getName();
        progress->setText(text.text());
    }

    auto buffer = std::make_unique<uint8_t[]>(size_t(kCopyBlock));
    bool failed = false;
    int64_t position = 0;
    for (;;) {
        // A file of 150000 bytes arrives as 65536, 65536 and 18928 bytes, and then 0 ends the
        // loop.
        const int64_t got = in->read(buffer.get(), kCopyBlock);
        if (got <= 0)
            break;
        if (out->write(buffer.get(), got) != got) {
            failed = true;
            break;
        }
        if (progress) {
            position += got;
            // The position is counted in 64 bits and capped here, since a plain cast would turn
            // negative past 2 GB.
            progress->setPosition(int32_t(std::min<int64_t>(position, INT32_MAX)));
            if (cancelled) {
                failed = true;
                break;
            }
        }
    }

    if (progress) {
        progress->end();
        // The flag lives on this stack frame: the display must not keep it.
        progress->setAbortFlag(nullptr);
    }
    // A read error ends the loop like the end of the file, and the last bytes reach the
    // disk only when the target is closed: both streams' errors decide the outcome too.
    int32_t readError = 0, writeError = 0;
    // Both streams are closed on every path out of the loop, and before the target is removed.
    sourceSystem.closeFile(in, &readError);
    targetSystem.closeFile(out, &writeError);
    if (failed || readError != 0 || writeError != 0) {
        targetSystem.removeFile(target);
        return nullptr;
    }
    return target;
}

void registerFileSystemClasses()
{
    registerClass<FFileSystem>(FShared::classRecord(), nullptr);
    registerClass<FFileIterator>(FShared::classRecord(), &createDefaultInstance<FFileIterator>);
}

} // namespace lumetra
