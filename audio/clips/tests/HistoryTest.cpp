#include "audio/clips/PAudioClip.h"
#include "audio/clips/PAudioCommand.h"
#include "audio/clips/PAudioEditData.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/images/AudioImage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MRoot.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include "audio/clips/tests/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <vector>

namespace lumetra::test {

// Stand-ins for the editing library's two commands: the history reads only their class
// names and fields. Executing appends the entry, as the real ones do.
class PAudioProcessCommand : public PAudioCommand {
    LUMETRA_DECLARE_CLASS(PAudioProcessCommand, PAudioCommand)
public:
    PAudioProcessCommand(PAudioClip* clip = nullptr, int32_t start = 0, int32_t frames = 0, int32_t change = 0,
                         bool inPlace = false)
        : PAudioCommand(clip, start, frames)
    {
        inserted_ = change;
        inPlace_ = inPlace;
    }
    CmObject* clone() const override { return new PAudioProcessCommand(*this); }
    bool canExecute() const override { return runnable; }
    void execute() override
    {
        executed.push_back(this);
        setState(kDone);
        if (clip_) {
            clip_->addEditEntry(new PAudioEditData(this));
            clip_->updateEditPositions();
        }
    }
    void undo() override {}
    void dropUndoData() override
    {
        PAudioCommand::dropUndoData();
        dropped = true;
    }
    bool runnable = true;
    bool dropped = false;
    static inline std::vector<PAudioCommand*> executed;
};

class PAudioReplaceCommand : public PAudioCommand {
    LUMETRA_DECLARE_CLASS(PAudioReplaceCommand, PAudioCommand)
public:
    PAudioReplaceCommand(PAudioClip* clip = nullptr, int32_t start = 0, int32_t frames = 0, int32_t change = 0)
        : PAudioCommand(clip, start, frames)
    {
        inserted_ = change;
    }
    CmObject* clone() const override { return new PAudioReplaceCommand(*this); }
    bool canExecute() const override { return true; }
    void execute() override {}
    void undo() override {}
};

// A command of another kind that changes one event.
class EventCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(EventCommand, MCommand)
public:
    explicit EventCommand(MEvent* event = nullptr) : event_(event) {}
    void collectObjects(CmLinkedList*, CmLinkedList* events) override
    {
        if (events && event_)
            events->addLast(event_);
    }
    void execute() override {}
    void undo() override {}

private:
    MEvent* event_;
};

namespace {

void registerCommandsOnce()
{
    static const bool done = [] {
        registerClass<PAudioProcessCommand>(PAudioCommand::classRecord(), &createDefaultInstance<PAudioProcessCommand>, 2);
        registerClass<PAudioReplaceCommand>(PAudioCommand::classRecord(), &createDefaultInstance<PAudioReplaceCommand>, 0);
        registerClass<EventCommand>(MCommand::classRecord(), &createDefaultInstance<EventCommand>, 0);
        return true;
    }();
    (void)done;
}

PAudioEditData* entryAt(PAudioClip* clip, int32_t index)
{
    return static_cast<PAudioEditData*>(clip->getEditHistory().at(index));
}

// Appends an entry for the command and lets go of the caller's reference.
PAudioCommand* append(PAudioClip* clip, PAudioCommand* command)
{
    clip->addEditEntry(new PAudioEditData(command));
    command->release();
    return command;
}

} // namespace

class HistoryTest : public ClipFixture {
protected:
    void SetUp() override
    {
        ClipFixture::SetUp();
        registerCommandsOnce();
        PAudioProcessCommand::executed.clear();
    }
};

TEST_F(HistoryTest, LengthChangesMoveOnlyOlderEntriesAboveThem)
{
    struct Case {
        int32_t aStart, aChange, bStart, bChange;
        bool bInPlace;
        int64_t aPosition, bPosition;
    };
    const Case cases[] = {
        {1000, 0, 500, 200, false, 1200, 500},  // B grows the audio below A
        {100, 0, 5000, -300, false, 100, 5000}, // A lies before B
        {1000, 0, 500, 200, true, 1000, 500},   // in place: nothing moves
        {500, 0, 500, 200, false, 500, 500},    // at B's position, not above it
        {501, 0, 500, 200, false, 701, 500},    // one frame above
        {1000, 50, 500, -200, false, 800, 500}, // the newer change moves the older one
    };
    for (const Case& c : cases) {
        Ref<PAudioClip> clip(clipOver(path("p.wav")));
        append(clip.get(), new PAudioProcessCommand(clip.get(), c.aStart, 100, c.aChange));
        append(clip.get(), new PAudioProcessCommand(clip.get(), c.bStart, 100, c.bChange, c.bInPlace));
        clip->updateEditPositions();
        EXPECT_EQ(entryAt(clip.get(), 0)->getPosition(), c.aPosition) << c.aStart << " " << c.bStart;
        EXPECT_EQ(entryAt(clip.get(), 1)->getPosition(), c.bPosition) << c.aStart << " " << c.bStart;
        EXPECT_EQ(clip->getLastEditLengthChange(), c.bInPlace ? 0 : c.bChange);
    }
}

TEST_F(HistoryTest, RemovalAndChangeFollowTheKindAndAgeOfTheEdit)
{
    Ref<PAudioClip> clip(clipOver(path("r.wav")));
    EXPECT_EQ(clip->getLastEditLengthChange(), 0);
    PAudioCommand* grows = append(clip.get(), new PAudioProcessCommand(clip.get(), 0, 100, 50));
    PAudioCommand* inPlace = append(clip.get(), new PAudioProcessCommand(clip.get(), 0, 100, 50, true));
    PAudioCommand* replace = append(clip.get(), new PAudioReplaceCommand(clip.get(), 0, 100, 0));
    PAudioCommand* newest = append(clip.get(), new PAudioProcessCommand(clip.get(), 0, 100, -10));
    clip->addEditEntry(new PAudioEditData); // a command that could not be read
    PAudioCommand* last = append(clip.get(), new PAudioProcessCommand(clip.get(), 0, 100, -10));
    (void)grows, (void)inPlace, (void)replace, (void)newest, (void)last;
    struct Case {
        int32_t index;
        bool remove, modify;
    };
    const Case cases[] = {
        {0, false, false}, // changes the length, not the newest
        {1, true, true},   // in place counts as no length change
        {2, false, true},  // not a process command
        {3, false, false}, // length change, no longer the newest
        {4, false, false}, // no command
        {5, true, true},   // the newest
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clip->canRemoveEdit(entryAt(clip.get(), c.index)), c.remove) << c.index;
        EXPECT_EQ(clip->canModifyEdit(entryAt(clip.get(), c.index)), c.modify) << c.index;
    }
    EXPECT_FALSE(clip->changeEditTo(5, "a", "b"));
    EXPECT_FALSE(clip->dropEdit(5));
    EXPECT_EQ(clip->getEditHistory().getCount(), 6);
    EXPECT_TRUE(clip->removeEditEntry(last));
    EXPECT_FALSE(clip->removeEditEntry(last));
    EXPECT_EQ(clip->getEditHistory().getCount(), 5);
}

TEST_F(HistoryTest, RangeLengthsOfReplaceAndProcessCommands)
{
    struct Case {
        bool replace;
        int32_t frames, change;
        int64_t plain, clamped;
    };
    const Case cases[] = {
        {true, 400, -150, -150, 0}, {true, 400, 100, 400, 400},   {true, 400, 0, 400, 400},
        {false, 400, 100, 500, 500}, {false, 400, -500, -100, 0}, {false, 400, -400, 0, 0},
    };
    for (const Case& c : cases) {
        Ref<PAudioCommand> command(c.replace ? static_cast<PAudioCommand*>(new PAudioReplaceCommand(nullptr, 0, c.frames, c.change))
                                             : new PAudioProcessCommand(nullptr, 0, c.frames, c.change));
        Ref<PAudioEditData> entry(new PAudioEditData(command.get()));
        EXPECT_EQ(entry->getRangeLength(false), c.plain) << c.frames << " " << c.change;
        EXPECT_EQ(entry->getRangeLength(true), c.clamped) << c.frames << " " << c.change;
        EXPECT_TRUE(entry->isEqual(command.get()));
        EXPECT_TRUE(entry->isEqual(entry.get()));
        Ref<PAudioEditData> copy(static_cast<PAudioEditData*>(entry->clone()));
        EXPECT_EQ(copy->getCommand(), command.get());
        EXPECT_FALSE(entry->isEqual(copy.get()));
    }
    Ref<PAudioEditData> empty(new PAudioEditData);
    EXPECT_EQ(empty->getRangeLength(false), 0);
    CmStr title;
    EXPECT_FALSE(empty->getTitle(0, title));
    // A start below 0 is sign-extended.
    Ref<PAudioCommand> before(new PAudioProcessCommand(nullptr, -5, 1));
    EXPECT_EQ(Ref<PAudioEditData>(new PAudioEditData(before.get()))->getPosition(), -5);
}

TEST_F(HistoryTest, ClearingTakesTheCommandsOutOfTheUndoHistory)
{
    Ref<MRoot> root(new MRoot(nullptr, "Song"));
    Ref<PAudioClip> clip(clipOver(path("c.wav")));
    Ref<PAudioClip> other(clipOver(path("o.wav")));
    clip->setRoot(root.get());
    auto* foreign = new LengthEvent(10, 5);
    addEventTo(other.get(), foreign);
    auto* own = new LengthEvent(20, 5);
    addEventTo(clip.get(), own);
    GActionProcessor* processor = root->getActionProcessor();
    auto push = [&](MCommand* command) {
        auto* action = new GAction("Edit", "Command");
        action->setReversible(true);
        action->setAttribute("Command", command, true);
        processor->add(action);
        action->release();
        command->release();
    };
    // Alone, in a macro with another clip's event, in a macro with this clip's event.
    PAudioCommand* alone = append(clip.get(), new PAudioProcessCommand(clip.get(), 0, 10));
    alone->retain();
    push(alone);
    PAudioCommand* mixed = append(clip.get(), new PAudioProcessCommand(clip.get(), 0, 10));
    auto* keptMacro = new MMacroCommand;
    mixed->retain();
    keptMacro->addCommand(mixed);
    keptMacro->addCommand(new EventCommand(foreign));
    keptMacro->retain();
    push(keptMacro);
    PAudioCommand* ownOnly = append(clip.get(), new PAudioProcessCommand(clip.get(), 0, 10));
    auto* goneMacro = new MMacroCommand;
    ownOnly->retain();
    goneMacro->addCommand(ownOnly);
    goneMacro->addCommand(new EventCommand(own));
    push(goneMacro);
    ASSERT_EQ(processor->countUndoActions(), 3);
    ASSERT_EQ(keptMacro->getCommandCount(), 2);

    clip->clearEditHistory();
    EXPECT_TRUE(clip->getEditHistory().isEmpty());
    EXPECT_TRUE(clip->getChangeFlags() & PAudioClip::kClearedHistory);
    ASSERT_EQ(processor->countUndoActions(), 1) << "only the macro that changes another clip stays";
    EXPECT_EQ(processor->getUndoAction()->getAttribute("Command"), keptMacro);
    EXPECT_EQ(keptMacro->getCommandCount(), 1) << "without the clip's command";
    EXPECT_TRUE(processor->isEnabled());
    keptMacro->release();
    clip->setRoot(nullptr);
}

TEST_F(HistoryTest, ReconstructionReplaysTheCommandsOverTheUnprocessedFile)
{
    Ref<PAudioClip> clip(clipOver(path("base.wav")));
    auto* first = static_cast<PAudioProcessCommand*>(append(clip.get(), new PAudioProcessCommand(clip.get(), 10, 20)));
    auto* second = static_cast<PAudioProcessCommand*>(append(clip.get(), new PAudioProcessCommand(clip.get(), 30, 5, 7)));
    EXPECT_FALSE(clip->canReconstruct()) << "every file is there";
    EXPECT_FALSE(clip->reconstruct());
    EXPECT_EQ(clip->getEditHistory().getCount(), 2);
    EXPECT_TRUE(PAudioProcessCommand::executed.empty());

    // The processed audio lies in a second file that is gone.
    writeAudio(path("edit.wav"), {});
    {
        Ref<FNPath> where(nativePath(path("edit.wav")));
        Ref<AudioCluster> processed(new AudioCluster(where.get()));
        ASSERT_TRUE(clip->getAudio()->replaceRange(10, 20, processed.get()));
    }
    ASSERT_EQ(clip->getAudio()->countAudioFiles(), 2);
    std::filesystem::remove(path("edit.wav"));
    clip->checkFiles();
    second->runnable = false;
    EXPECT_FALSE(clip->canReconstruct()) << "a command that cannot run again";
    second->runnable = true;
    ASSERT_TRUE(clip->canReconstruct());
    ASSERT_TRUE(clip->reconstruct());
    EXPECT_EQ(clip->getAudio()->countAudioFiles(), 1);
    EXPECT_TRUE(clip->getAudio()->isWholeFile());
    ASSERT_EQ(PAudioProcessCommand::executed.size(), 2u);
    EXPECT_EQ(PAudioProcessCommand::executed[0], first);
    EXPECT_EQ(PAudioProcessCommand::executed[1], second);
    EXPECT_TRUE(first->dropped && second->dropped);
    ASSERT_EQ(clip->getEditHistory().getCount(), 2);
    EXPECT_EQ(entryAt(clip.get(), 0)->getCommand(), first);
    EXPECT_EQ(entryAt(clip.get(), 1)->getCommand(), second);
    ASSERT_NE(clip->getCurrentImage(), nullptr);
    EXPECT_FALSE(clip->getCurrentImage()->getData()->isIncomplete());
}


namespace {

std::vector<uint8_t> bytesOf(FMemoryStream* stream)
{
    std::vector<uint8_t> bytes(size_t(stream->getSize()));
    stream->seek(0, 0);
    stream->read(bytes.data(), int64_t(bytes.size()));
    return bytes;
}

FMemoryStream* streamOf(const std::vector<uint8_t>& bytes)
{
    auto* stream = new FMemoryStream;
    stream->write(bytes.data(), int64_t(bytes.size()));
    stream->seek(0, 0);
    return stream;
}

uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

void putBe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// Where the clip's class definition stores its version: just after its name.
size_t versionAt(const std::vector<uint8_t>& bytes)
{
    const char name[] = "PAudioClip";
    for (size_t i = 0; i + sizeof name + 2 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], name, sizeof name) == 0) // with its terminating zero
            return i + sizeof name;
    return 0;
}

// A clip with a threshold and two edits: one at 1000 that keeps the length, then one at 500 that
// inserts 200 frames (one reference for the caller).
PAudioClip* editedClip(const std::string& file)
{
    PAudioClip* clip = clipOver(file);
    append(clip, new PAudioProcessCommand(clip, 1000, 100, 0));
    append(clip, new PAudioReplaceCommand(clip, 500, 10, 200));
    clip->setHitpointThreshold(0.25);
    return clip;
}

PAudioClip* readClip(const std::vector<uint8_t>& bytes)
{
    Ref<FMemoryStream> stream(streamOf(bytes));
    FBinaryArchive in(stream.get(), false);
    CmObject* object = in.readObject("PAudioClip", true);
    return dynamic_cast<PAudioClip*>(object);
}

} // namespace

TEST_F(HistoryTest, StoredClipsKeepTheirHistoryInEveryVersion)
{
    Ref<PAudioClip> clip(editedClip(path("s.wav")));
    clip->setLoopTempo(120.0);
    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        FBinaryArchive out(stream.get(), true);
        ASSERT_TRUE(out.writeObject(clip.get(), true));
    }
    std::vector<uint8_t> v3 = bytesOf(stream.get());
    const size_t at = versionAt(v3);
    ASSERT_NE(at, 0u);
    ASSERT_EQ(v3[at], 0x00);
    ASSERT_EQ(v3[at + 1], 0x03);
    // The record ends with the history: mode 1, two entries, the last command's three
    // fields big-endian (start 500, frames 10, inserted 200).
    const size_t end = v3.size();
    EXPECT_EQ(be32(v3, end - 12), 500u);
    EXPECT_EQ(be32(v3, end - 8), 10u);
    EXPECT_EQ(be32(v3, end - 4), 200u);

    auto check = [&](PAudioClip* back, const char* version) {
        ASSERT_NE(back, nullptr) << version;
        ASSERT_EQ(back->getEditHistory().getCount(), 2) << version;
        PAudioEditData* a = entryAt(back, 0);
        PAudioEditData* b = entryAt(back, 1);
        ASSERT_NE(a->getCommand(), nullptr);
        ASSERT_NE(b->getCommand(), nullptr);
        EXPECT_STREQ(a->getCommand()->getClassName(), "PAudioProcessCommand") << version;
        EXPECT_STREQ(b->getCommand()->getClassName(), "PAudioReplaceCommand") << version;
        EXPECT_EQ(a->getCommand()->getClip(), back) << version;
        EXPECT_EQ(a->getPosition(), 1200) << version << ": positions recomputed";
        EXPECT_EQ(b->getPosition(), 500) << version;
        EXPECT_EQ(back->getLoopTempo(), 0.0) << version << ": a transient attribute is not stored";
        EXPECT_TRUE(back->hasEdits());
    };
    {
        Ref<PAudioClip> back(readClip(v3));
        check(back.get(), "v3");
        EXPECT_DOUBLE_EQ(back->getHitpointThreshold(), 0.25);
    }

    // Version 2: a threshold float and a slice object follow the history.
    for (float threshold : {0.5f, 0.0f, -1.0f}) {
        std::vector<uint8_t> v2 = v3;
        v2[at + 1] = 0x02;
        const uint32_t bits = std::bit_cast<uint32_t>(threshold);
        for (int i = 0; i < 4; ++i)
            v2.push_back(uint8_t(bits >> (24 - 8 * i)));
        for (int i = 0; i < 4; ++i)
            v2.push_back(0); // no slice data
        putBe32(v2, at + 2, be32(v2, at + 2) + 8);
        Ref<PAudioClip> back(readClip(v2));
        check(back.get(), "v2");
        // The stored attribute list still holds 0.25; the version 2 value replaces it.
        EXPECT_DOUBLE_EQ(back->getHitpointThreshold(), threshold >= 0.0f ? double(threshold) : 0.25) << threshold;
    }
}

namespace {

// Lays out a clip record of any stored version by the format's rules, piece by piece, so
// that an old version can be made without an old writer. Class headers come from the
// archive, so that each class is defined once and referred to after; the version, sizes
// and the clip's own fields, its history entries and their commands are put down as
// bytes; the objects between them go through the same archive, so that every
// back-reference points where a reader finds it. The commands refer back to the clip.
class StoredClipBuilder {
public:
    explicit StoredClipBuilder(FMemoryStream* stream) : stream_(stream), out_(stream, true) {}

    void put(uint64_t value, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i) {
            const uint8_t byte = uint8_t(value >> (8 * i));
            ASSERT_EQ(stream_->write(&byte, 1), 1);
        }
    }

    void record(PAudioClip* source, int16_t version, FNPath* extraPath, float threshold)
    {
        const int64_t clipAt = begin(PAudioClip::classRecord());
        // The class definition ends with the version and the size.
        patch(clipAt - 2, uint16_t(version), 2);
        // The media item: the node and its list, path, text, offline mark, history,
        // origin time, and from version 1 on its attribute list.
        ASSERT_TRUE(source->MListNode::write(out_));
        ASSERT_TRUE(out_.writeObject(source->getFile(0), true));
        ASSERT_TRUE(CmStr().write(out_));
        put(0, 2);
        put(0, 4);
        put(std::bit_cast<uint64_t>(11.5), 8);
        if (version > 0) {
            ASSERT_TRUE(source->getAttributes().writeToStream(out_));
        }
        ASSERT_TRUE(out_.writeSharedObject(source->getAudio()));
        if (version == 0) {
            ASSERT_TRUE(out_.writeObject(extraPath, true));
        }
        const CmLinkedList& history = source->getEditHistory();
        put(uint16_t(history.getOwnershipMode()), 2);
        put(uint32_t(history.getCount()), 4);
        for (int32_t i = 0; i < history.getCount(); ++i) {
            PAudioCommand* command = static_cast<PAudioEditData*>(history.at(i))->getCommand();
            const int64_t entryAt = begin(PAudioEditData::classRecord());
            const int64_t commandAt = begin(command->getClassInfo());
            put(uint64_t(clipAt), 4); // the clip, already in the archive
            put(0, 4);                // no undo audio
            put(uint32_t(command->getStart()), 4);
            put(uint32_t(command->getFrames()), 4);
            put(uint32_t(command->getInsertedFrames()), 4);
            end(commandAt);
            end(entryAt);
        }
        if (version == 2) {
            put(std::bit_cast<uint32_t>(threshold), 4);
            put(0, 4); // no slice data
        }
        end(clipAt);
        ASSERT_EQ(out_.getError(), kArchiveNoError);
    }

private:
    // The class header and a size of 0; answers where the size lies, which is also how
    // a back-reference names the object.
    int64_t begin(const FClass* record)
    {
        EXPECT_TRUE(out_.writeClass(record));
        return stream_->tell() - 4;
    }
    void end(int64_t sizeAt) { patch(sizeAt, uint32_t(stream_->tell() - sizeAt - 4), 4); }
    void patch(int64_t at, uint64_t value, int bytes)
    {
        const int64_t here = stream_->tell();
        stream_->seek(at, 0);
        put(value, bytes);
        stream_->seek(here, 0);
    }

    FMemoryStream* stream_;
    FBinaryArchive out_;
};

} // namespace

TEST_F(HistoryTest, OlderClipRecordsReadTheFieldsTheirVersionHolds)
{
    Ref<PAudioClip> source(editedClip(path("old.wav")));
    Ref<FNPath> elsewhere(nativePath(path("elsewhere.wav")));
    source->setOriginTime(11.5);

    enum Extra { kOtherPath, kSamePath, kNoPath };
    struct Case {
        int16_t version;
        Extra extra;
        double threshold; // what the clip answers after reading
    };
    const Case cases[] = {
        {0, kOtherPath, -1.0}, // no attribute list: no threshold
        {0, kSamePath, -1.0},  // the extra path refers back to the clip's own
        {0, kNoPath, -1.0},
        {1, kNoPath, 0.25},
        {2, kNoPath, 0.5}, // the float after the history replaces the attribute
        {3, kNoPath, 0.25},
    };
    for (const Case& c : cases) {
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const std::string label = "v" + std::to_string(c.version) + " extra " + std::to_string(int(c.extra));
#pragma GCC diagnostic pop
        Ref<FMemoryStream> stream(new FMemoryStream);
        {
            StoredClipBuilder builder(stream.get());
            FNPath* extra = c.extra == kOtherPath ? elsewhere.get()
                            : c.extra == kSamePath ? static_cast<FNPath*>(source->getFile(0))
                                                   : nullptr;
            builder.record(source.get(), c.version, extra, 0.5f);
            builder.put(0x5A5A5A5A, 4); // what follows the record stays unread
        }
        std::vector<uint8_t> bytes = bytesOf(stream.get());
        if (c.version == 3) {
            // The builder follows the rules the writer follows.
            Ref<FMemoryStream> written(new FMemoryStream);
            {
                FBinaryArchive out(written.get(), true);
                ASSERT_TRUE(out.writeObject(source.get(), true));
            }
            std::vector<uint8_t> expected = bytesOf(written.get());
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end() - 4), expected);
        }
        Ref<FMemoryStream> input(streamOf(bytes));
        PAudioClip* read = nullptr;
        {
            FBinaryArchive in(input.get(), false);
            read = dynamic_cast<PAudioClip*>(in.readObject("PAudioClip", true));
            ASSERT_NE(read, nullptr) << label;
            EXPECT_EQ(in.getError(), kArchiveNoError) << label;
            EXPECT_EQ(in.getStoredClassVersion("PAudioClip"), c.version) << label;
            EXPECT_EQ(input->tell(), int64_t(bytes.size()) - 4) << label << ": the record is read to its end";
        }
        Ref<PAudioClip> back(read);
        // The clip's own path, not the extra one, and the path outlives the archive.
        ASSERT_NE(back->getFile(0), nullptr) << label;
        EXPECT_TRUE(back->getFile(0)->isEqual(source->getFile(0))) << label;
        EXPECT_FALSE(back->getFile(0)->isEqual(elsewhere.get())) << label;
        EXPECT_DOUBLE_EQ(back->getOriginTime(), 11.5) << label;
        ASSERT_NE(back->getAudio(), nullptr) << label;
        EXPECT_EQ(back->getAudio()->getLength(), source->getAudio()->getLength()) << label;
        EXPECT_DOUBLE_EQ(back->getSampleRate(), 44100.0) << label;
        EXPECT_DOUBLE_EQ(back->getHitpointThreshold(), c.threshold) << label;

        ASSERT_EQ(back->getEditHistory().getCount(), 2) << label;
        PAudioCommand* a = entryAt(back.get(), 0)->getCommand();
        PAudioCommand* b = entryAt(back.get(), 1)->getCommand();
        ASSERT_TRUE(a && b) << label;
        EXPECT_STREQ(a->getClassName(), "PAudioProcessCommand") << label;
        EXPECT_STREQ(b->getClassName(), "PAudioReplaceCommand") << label;
        EXPECT_EQ(b->getStart(), 500) << label;
        EXPECT_EQ(b->getFrames(), 10) << label;
        EXPECT_EQ(b->getInsertedFrames(), 200) << label;
        EXPECT_EQ(a->getClip(), back.get()) << label;
        EXPECT_EQ(b->getClip(), back.get()) << label;
        EXPECT_EQ(entryAt(back.get(), 0)->getPosition(), 1200) << label << ": positions recomputed";
        EXPECT_EQ(entryAt(back.get(), 1)->getPosition(), 500) << label;
    }
}

TEST_F(HistoryTest, AnUnreadableLastCommandEmptiesTheHistory)
{
    Ref<PAudioClip> clip(clipOver(path("u.wav")));
    append(clip.get(), new PAudioProcessCommand(clip.get(), 10, 100));
    append(clip.get(), new PAudioReplaceCommand(clip.get(), 20, 100));
    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        FBinaryArchive out(stream.get(), true);
        ASSERT_TRUE(out.writeObject(clip.get(), true));
    }
    std::vector<uint8_t> bytes = bytesOf(stream.get());
    // The last command's class is one this program does not know.
    const char name[] = "PAudioReplaceCommand";
    auto at = std::search(bytes.begin(), bytes.end(), name, name + sizeof name - 1);
    ASSERT_NE(at, bytes.end());
    at[7] = 'X';
    Ref<PAudioClip> back(readClip(bytes));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_TRUE(back->getEditHistory().isEmpty());
}

TEST_F(HistoryTest, AttributesCarryTheClusterAndTheHistory)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    append(clip.get(), new PAudioProcessCommand(clip.get(), 1000, 100, 0));
    append(clip.get(), new PAudioProcessCommand(clip.get(), 500, 100, 200));
    Ref<FAttributes> tree(new FAttributes);
    ASSERT_TRUE(clip->saveAttributes(*tree));
    Ref<PAudioClip> back(new PAudioClip);
    ASSERT_TRUE(back->loadAttributes(*tree));
    ASSERT_EQ(back->getEditHistory().getCount(), 2);
    EXPECT_EQ(entryAt(back.get(), 0)->getCommand(), entryAt(clip.get(), 0)->getCommand());
    EXPECT_EQ(entryAt(back.get(), 0)->getPosition(), 1200);
    EXPECT_EQ(entryAt(back.get(), 0)->getCommand()->getClip(), back.get());

    // A stored tree whose "Edit History" is a block of bytes, not a list: no entries, and
    // the block's stream is let go.
    Ref<FAttributes> odd(new FAttributes);
    ASSERT_TRUE(clip->saveAttributes(*odd));
    const uint8_t junk[] = {1, 2, 3, 4};
    ASSERT_TRUE(odd->setBinary("Edit History", junk, sizeof junk, true));
    Ref<FMemoryStream> stored(new FMemoryStream);
    {
        FBinaryArchive out(stored.get(), true);
        ASSERT_TRUE(odd->write(out));
    }
    stored->seek(0, 0);
    Ref<FAttributes> readBack(new FAttributes);
    {
        FBinaryArchive in(stored.get(), false);
        ASSERT_TRUE(readBack->read(in));
    }
    Ref<PAudioClip> blocked(new PAudioClip);
    ASSERT_TRUE(blocked->loadAttributes(*readBack));
    EXPECT_TRUE(blocked->getEditHistory().isEmpty());

    Ref<FAttributes> without(new FAttributes);
    Ref<PAudioClip> kept(clipOver(path("k.wav")));
    append(kept.get(), new PAudioProcessCommand(kept.get(), 1, 1));
    EXPECT_FALSE(kept->loadAttributes(*without)) << "no Cluster";
    EXPECT_EQ(kept->getEditHistory().getCount(), 1) << "the history stays as it was";
}

} // namespace lumetra::test
