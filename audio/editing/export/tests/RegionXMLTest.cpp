// The text form of dragged audio: whole documents compared byte for byte, and every
// document also handed to xmllint, since other applications parse it.

#include "audio/clips/PRegionClip.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/export/RegionXMLFilters.h"
#include "audio/editing/tests/ClassServicesCheck.h"
#include "audio/files/streams/AudioCluster.h"
#include "editors/timeframework/MTransferTrack.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PRangeSelection.h"
#include "foundation/containers/CmArray.h"
#include "foundation/misc/UConverter.h"
#include "foundation/object/FClassRegistry.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/files/UTextFilter.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "transport/TTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace lumetra;
using namespace lumetra::test;

namespace {

// A range selection holding the test's objects, as a time view collects those under it.
class TestRange : public PRangeSelection {
public:
    TestRange() : PRangeSelection(nullptr, nullptr) {}
    CmIterator* newIterator() const override { return objects.newIterator(); }
    CmArray objects{0, 10};
};

struct Output {
    bool written = false;
    std::string bytes; // everything the filter wrote
};

class RegionXMLTest : public ClipFixture {
protected:
    void SetUp() override
    {
        ClipFixture::SetUp();
        resetAudioEditHooks();
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        node = new MListNode("Audio 1");
        node->setRoot(root);
    }
    void TearDown() override
    {
        node->release();
        MProject::resetForTesting();
        root->release();
        resetAudioEditHooks();
    }

    // A mono clip over a new Wave file of that many frames (one reference).
    PAudioClip* clip(const std::string& name, int32_t frames)
    {
        AudioShape shape;
        shape.samples.assign(size_t(frames), 100);
        return clipOver(path(name), shape);
    }
    std::string full(const std::string& name) const { return path(name); }

    static Output run(UFileFilter& filter, CmObject* object)
    {
        Ref<FMemoryStream> stream(new FMemoryStream);
        filter.setStream(stream.get());
        Output out;
        out.written = filter.write(object);
        filter.setStream(nullptr);
        out.bytes.assign(reinterpret_cast<const char*>(stream->getBuffer()), size_t(stream->getSize()));
        return out;
    }
    // The document's text is well-formed XML to an outside parser.
    void expectWellFormed(const Output& out)
    {
        ASSERT_GE(out.bytes.size(), 4u);
        const std::string text = out.bytes.substr(0, out.bytes.size() - 4);
        const std::string file = path("doc.xml");
        std::ofstream(file, std::ios::binary) << text;
        EXPECT_EQ(std::system(("xmllint --noout '" + file + "' 2>&1").c_str()), 0) << text;
    }
    static std::string head() { return "<?xml version=\"1.0\"?>\n\t<zov-xml version=\"1.0\">\n"; }
    static std::string tail() { return std::string("\t</zov-xml>\n") + std::string("\0\0\x0A\0", 4); }
    std::string simple(int32_t id, const std::string& file, int64_t start, int64_t end) const
    {
        return "\t\t<region id=\"" + std::to_string(id) + "\">\n\t\t\t<filename>" + file + "</filename>\n\t\t\t<start>" +
               std::to_string(start) + "</start>\n\t\t\t<end>" + std::to_string(end) + "</end>\n\t\t</region>\n";
    }
    static std::string segment(const std::string& file, int64_t start, int64_t length)
    {
        return "\t\t\t<segment>\n\t\t\t\t<filename>" + file + "</filename>\n\t\t\t\t<start>" + std::to_string(start) +
               "</start>\n\t\t\t\t<length>" + std::to_string(length) + "</length>\n\t\t\t</segment>\n";
    }
    static std::string silence(int64_t length)
    {
        return "\t\t\t<segment type=\"silence\">\n\t\t\t\t<length>" + std::to_string(length) +
               "</length>\n\t\t\t</segment>\n";
    }
    static std::string joined(int32_t id, const std::string& segments)
    {
        return "\t\t<region type = \"join\" id=\"" + std::to_string(id) + "\">\n" + segments + "\t\t</region>\n";
    }

    MRoot* root = nullptr;
    MListNode* node = nullptr;
};

} // namespace

TEST_F(RegionXMLTest, TheFourFiltersAreRegisteredForPlainTextInTheirOrder)
{
    UConverter& converter = UConverter::getConverter();
    struct Row {
        const char* className;
        const char* filterClass;
    } rows[] = {{"GSelection", "PSelectionToXMLFilter"},
                {"PRegionClip", "PRegionToXMLFilter"},
                {"MTransferMatrix", "PTransferToXMLFilter"},
                {"PAudioClip", "PClipToXMLFilter"}};
    for (const Row& row : rows) {
        UFileFilter* filter = converter.findFileFilterForClass(row.className, UTextFilter::fileType());
        ASSERT_NE(filter, nullptr) << row.className;
        EXPECT_STREQ(filter->getClassName(), row.filterClass);
        EXPECT_STREQ(filter->getFileType()->getDescription(), "Text File");
        EXPECT_STREQ(filter->getFileType()->getMimeType(), "text/plain");
        EXPECT_TRUE(filter->canWrite());
        EXPECT_FALSE(filter->canRead());
    }
    for (const Row& row : rows) {
        Ref<CmObject> made(FClassRegistry::getRegistry().createObject(row.filterClass));
        ASSERT_NE(made, nullptr) << row.filterClass;
        EXPECT_STREQ(static_cast<UFileFilter*>(made.get())->getTargetClassName(), row.className);
    }
}

TEST_F(RegionXMLTest, AnUneditedClipIsOneSimpleRegionEndingOnItsLastFrame)
{
    Ref<PAudioClip> take(clip("take.wav", 44100));
    PClipToXMLFilter filter;
    const Output out = run(filter, take.get());
    ASSERT_TRUE(out.written);
    EXPECT_EQ(out.bytes, head() + simple(1, full("take.wav"), 0, 44099) + tail());
    expectWellFormed(out);
}

// A region's start and end are in its file's frames: past the segment's own offset too.
TEST_F(RegionXMLTest, ARegionOfASimpleClipCountsFromTheSegmentsFileOffset)
{
    struct Case {
        int64_t removedHead;
        int64_t start, length;
        int64_t xmlStart, xmlEnd;
    } cases[] = {
        {0, 1000, 500, 1000, 1499},
        {0, 0, 1, 0, 0},
        {0, 0, 3000, 0, 2999},
        {100, 10, 20, 110, 129},
        {100, 0, 2900, 100, 2999},
    };
    for (const Case& c : cases) {
        Ref<PAudioClip> edited(clip("edit.wav", 3000));
        if (c.removedHead) {
            ASSERT_TRUE(edited->getAudio()->removeRange(0, c.removedHead));
        }
        ASSERT_EQ(edited->getAudio()->countSegments(), 1);
        Ref<PRegionClip> region(new PRegionClip(edited.get(), nullptr, c.start, c.length));
        PRegionToXMLFilter filter;
        const Output out = run(filter, region.get());
        ASSERT_TRUE(out.written) << c.start;
        EXPECT_EQ(out.bytes, head() + simple(1, full("edit.wav"), c.xmlStart, c.xmlEnd) + tail()) << c.start;
        expectWellFormed(out);
    }
}

// A region's start and length reach the document whole, at and past the 32-bit bounds
// (the low 32 bits alone would place a long recording's region near its start).
TEST_F(RegionXMLTest, ARegionPastTheThirtyTwoBitBoundsIsWrittenWhole)
{
    constexpr int64_t k31 = int64_t(1) << 31, k32 = int64_t(1) << 32;
    struct Case {
        int64_t start, length;
    } cases[] = {
        {k31 - 1, 1}, {k31, 1}, {k31 + 1, 1}, {k32 - 1, 2}, {k32, 1}, {k32 + 1, k32 + 7}, {0, k32 + 1},
    };
    Ref<PAudioClip> take(clip("long.wav", 3000));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.length));
        Ref<PRegionClip> region(new PRegionClip(take.get(), nullptr, c.start, c.length));
        PRegionToXMLFilter filter;
        const Output out = run(filter, region.get());
        ASSERT_TRUE(out.written);
        EXPECT_EQ(out.bytes, head() + simple(1, full("long.wav"), c.start, c.start + c.length - 1) + tail());
    }
}

// An edited clip: file, silence, file. The region's segments are cut to it and add up to it;
// a region reaching to the clip's end or beyond uses the clip's own segments.
TEST_F(RegionXMLTest, AnEditedClipIsAJoinedRegionCutToTheRange)
{
    const std::string f = full("take.wav");
    struct Case {
        int32_t start, length;
        std::string segments;
    } cases[] = {
        {0, 1200, segment(f, 0, 300) + silence(200) + segment(f, 300, 700)},
        {0, 1199, segment(f, 0, 300) + silence(200) + segment(f, 300, 699)},
        {0, 1201, segment(f, 0, 300) + silence(200) + segment(f, 300, 700)},
        {100, 500, segment(f, 100, 200) + silence(200) + segment(f, 300, 100)},
        {300, 200, silence(200)},
        {299, 202, segment(f, 299, 1) + silence(200) + segment(f, 300, 1)},
        {1199, 1, segment(f, 999, 1)},
    };
    for (const Case& c : cases) {
        Ref<PAudioClip> take(clip("take.wav", 1000));
        ASSERT_TRUE(take->getAudio()->insertRange(300, 200, nullptr));
        ASSERT_EQ(take->getAudio()->countSegments(), 3);
        Ref<PRegionClip> region(new PRegionClip(take.get(), nullptr, c.start, c.length));
        PRegionToXMLFilter filter;
        const Output out = run(filter, region.get());
        ASSERT_TRUE(out.written) << c.start << "+" << c.length;
        EXPECT_EQ(out.bytes, head() + joined(1, c.segments) + tail()) << c.start << "+" << c.length;
        expectWellFormed(out);
    }
}

TEST_F(RegionXMLTest, ARangeOutsideAnEditedClipWritesNothing)
{
    Ref<PAudioClip> take(clip("take.wav", 1000));
    ASSERT_TRUE(take->getAudio()->insertRange(300, 200, nullptr));
    Ref<PRegionClip> region(new PRegionClip(take.get(), nullptr, 1200, 100));
    PRegionToXMLFilter filter;
    const Output out = run(filter, region.get());
    EXPECT_FALSE(out.written);
    EXPECT_TRUE(out.bytes.empty());
}

// Markup characters in a path are escaped, so the name cannot break the document or add
// elements; other bytes (UTF-8 names) go out as they are.
TEST_F(RegionXMLTest, PathsAreEscapedAndKeepTheirUTF8)
{
    struct Case {
        std::string name, written;
    } cases[] = {
        {"a&b.wav", "a&amp;b.wav"},
        {"<region>x.wav", "&lt;region&gt;x.wav"},
        {"say \"hi\".wav", "say &quot;hi&quot;.wav"},
        {"Gr\xC3\xBC\xC3\x9F" "e.wav", "Gr\xC3\xBC\xC3\x9F" "e.wav"},
    };
    for (const Case& c : cases) {
        Ref<PAudioClip> take(clip(c.name, 10));
        PClipToXMLFilter filter;
        const Output out = run(filter, take.get());
        ASSERT_TRUE(out.written) << c.name;
        EXPECT_EQ(out.bytes, head() + simple(1, folder.path() + "/" + c.written, 0, 9) + tail()) << c.name;
        expectWellFormed(out);
    }
}

// Ids number the files and clip audio in the order met: two events of one clip share one.
TEST_F(RegionXMLTest, ASelectionWritesOneDocumentWithSharedIds)
{
    Ref<PAudioClip> a(clip("a.wav", 1000));
    Ref<PAudioClip> b(clip("b.wav", 1000));
    Ref<MAudioEvent> first(new MAudioEvent(a.get()));
    first->setOffset(10.9);
    first->setLength(100.7);
    Ref<MAudioEvent> other(new MAudioEvent(b.get()));
    other->setLength(50.0);
    Ref<MAudioEvent> second(new MAudioEvent(a.get()));
    second->setOffset(500.0);
    second->setLength(20.0);
    Ref<CmObject> plain(new LengthEvent(0.0, 10.0));
    GSelectionList selection;
    selection.add(first.get());
    selection.add(plain.get());
    selection.add(other.get());
    selection.add(second.get());
    PSelectionToXMLFilter filter;
    const Output out = run(filter, &selection);
    ASSERT_TRUE(out.written);
    EXPECT_EQ(out.bytes, head() + simple(1, full("a.wav"), 10, 109) + simple(2, full("b.wav"), 0, 49) +
                             simple(1, full("a.wav"), 500, 519) + tail());
    expectWellFormed(out);
}

TEST_F(RegionXMLTest, ASelectionWithoutAudioWritesNothing)
{
    Ref<CmObject> plain(new LengthEvent(0.0, 10.0));
    Ref<MAudioEvent> noClip(new MAudioEvent(nullptr));
    GSelectionList selection;
    selection.add(plain.get());
    selection.add(noClip.get());
    PSelectionToXMLFilter filter;
    Output out = run(filter, &selection);
    EXPECT_FALSE(out.written);
    EXPECT_TRUE(out.bytes.empty());
    GSelectionList empty;
    out = run(filter, &empty);
    EXPECT_FALSE(out.written);
    EXPECT_TRUE(out.bytes.empty());
}

// Each filter takes exactly its class (the selection filter any selection); another object
// writes nothing.
// The four filters' records: each a file filter of its own class, cloned with one reference.
TEST_F(RegionXMLTest, TheFiltersClassRecordsAndClones)
{
    for (const char* name : {"PTransferToXMLFilter", "PSelectionToXMLFilter", "PRegionToXMLFilter", "PClipToXMLFilter"})
        expectClassServices({name, {"UFileFilter", "FShared", "CmObject"}});
}

TEST_F(RegionXMLTest, FiltersAcceptOnlyTheirClass)
{
    Ref<PAudioClip> take(clip("take.wav", 100));
    Ref<PRegionClip> region(new PRegionClip(take.get(), nullptr, 0, 10));
    GSelectionList list;
    TestRange range;
    PClipToXMLFilter clipFilter;
    PRegionToXMLFilter regionFilter;
    PSelectionToXMLFilter selectionFilter;
    PTransferToXMLFilter transferFilter;
    EXPECT_TRUE(clipFilter.accepts(take.get()));
    EXPECT_FALSE(clipFilter.accepts(region.get()));
    EXPECT_TRUE(regionFilter.accepts(region.get()));
    EXPECT_FALSE(regionFilter.accepts(take.get()));
    EXPECT_TRUE(selectionFilter.accepts(&list));
    EXPECT_TRUE(selectionFilter.accepts(&range));
    EXPECT_FALSE(selectionFilter.accepts(take.get()));
    EXPECT_FALSE(transferFilter.accepts(take.get()));
    EXPECT_FALSE(selectionFilter.accepts(nullptr));
    Output out = run(regionFilter, take.get());
    EXPECT_FALSE(out.written);
    EXPECT_TRUE(out.bytes.empty());
    out = run(clipFilter, region.get());
    EXPECT_FALSE(out.written);
    EXPECT_TRUE(out.bytes.empty());
}

// With a range selected, events reaching into it are cut to it (0.5 s = 22050 frames at
// 44100 Hz); events inside it or wholly outside it are written whole.
TEST_F(RegionXMLTest, ARangeSelectionCutsEventsToTheRange)
{
    Ref<PAudioClip> take(clip("take.wav", 441000));
    Ref<MEditContext> context(new MEditContext(root, node));
    struct Case {
        double start, seconds;
        int64_t xmlStart, xmlEnd;
    } cases[] = {
        {1.5, 1.0, 22050, 44099},            // starts 0.5 s before the range
        {2.5, 0.5, 0, 22049},                // inside
        {3.5, 1.0, 0, 22049},                // ends 0.5 s after the range
        {1.0, 4.0, 44100, 44100 + 88200 - 1}, // over the whole range
        {5.0, 1.0, 0, 44099},                // after the range
        {0.0, 2.0, 0, 88199},                // ends where the range starts
    };
    for (const Case& c : cases) {
        auto* event = new MAudioEvent(take.get());
        event->setStart(c.start);
        event->setLength(c.seconds * 44100.0);
        ASSERT_TRUE(node->addEvent(event));
        TestRange range;
        range.setRange(TTime(TTimeDomain(kDomainSeconds), 2.0), TTime(TTimeDomain(kDomainSeconds), 4.0));
        ASSERT_EQ(range.getState(), PRangeSelection::kRange);
        range.objects.add(event);
        PSelectionToXMLFilter filter;
        const Output out = run(filter, &range);
        ASSERT_TRUE(out.written) << c.start;
        EXPECT_EQ(out.bytes, head() + simple(1, full("take.wav"), c.xmlStart, c.xmlEnd) + tail()) << c.start;
        ASSERT_TRUE(node->removeEvent(event));
        event->release();
    }
}

// An audio part event gives its part's first event only; a transfer gives its loose clips
// and regions, then its tracks' audio events, untrimmed.
TEST_F(RegionXMLTest, PartEventsAndTransfersGiveTheirAudio)
{
    Ref<PAudioClip> take(clip("take.wav", 1000));
    Ref<MAudioPartEvent> partEvent(new MAudioPartEvent("Part", TTimeDomain(kDomainSeconds)));
    auto* part = partEvent->getNode();
    ASSERT_NE(part, nullptr);
    auto* inPart = new MAudioEvent(take.get());
    inPart->setOffset(7.0);
    inPart->setLength(3.0);
    ASSERT_TRUE(part->addEvent(inPart));
    auto* later = new MAudioEvent(take.get());
    later->setStart(5.0);
    later->setLength(1.0);
    ASSERT_TRUE(part->addEvent(later));
    GSelectionList selection;
    selection.add(partEvent.get());
    PSelectionToXMLFilter selectionFilter;
    Output out = run(selectionFilter, &selection);
    ASSERT_TRUE(out.written);
    EXPECT_EQ(out.bytes, head() + simple(1, full("take.wav"), 7, 9) + tail());

    Ref<MTransferMatrix> transfer(new MTransferMatrix);
    Ref<PRegionClip> region(new PRegionClip(take.get(), nullptr, 100, 50));
    transfer->addEntry(0.0, region.get());
    transfer->addEntry(1.0, take.get());
    auto* track = new MTransferTrack("MAudioTrack", nullptr, TTimeDomain(kDomainSeconds), 0);
    auto* copy = new MAudioEvent(take.get());
    copy->setOffset(20.0);
    copy->setLength(5.0);
    track->addEvent(copy);
    track->addEvent(static_cast<CmIDLink*>(partEvent->clone()));
    ASSERT_TRUE(transfer->addTrack(track));
    PTransferToXMLFilter transferFilter;
    out = run(transferFilter, transfer.get());
    ASSERT_TRUE(out.written);
    EXPECT_EQ(out.bytes, head() + simple(1, full("take.wav"), 100, 149) + simple(1, full("take.wav"), 0, 999) +
                             simple(1, full("take.wav"), 20, 24) + simple(1, full("take.wav"), 7, 9) + tail());
    expectWellFormed(out);

    Ref<MTransferMatrix> empty(new MTransferMatrix);
    out = run(transferFilter, empty.get());
    EXPECT_FALSE(out.written);
    EXPECT_TRUE(out.bytes.empty());
}

// Audio that is no file of its own (here: memory) has no region to describe.
TEST_F(RegionXMLTest, AClipWithoutAFileWritesNothing)
{
    auto* memory = new AudioMemoryStream;
    memory->setNumChannels(1);
    memory->setBitsPerSample(16);
    memory->setSampleRate(44100.0);
    memory->setLength(100);
    Ref<PAudioClip> take(new PAudioClip(memory));
    memory->release();
    PClipToXMLFilter filter;
    const Output out = run(filter, take.get());
    EXPECT_FALSE(out.written);
    EXPECT_TRUE(out.bytes.empty());
}

// The path a drag takes: the converter picks the filter by the object and the plain-text
// type; the trailing value follows the stream's byte order, never the host's, and the text
// up to its zero byte is the document.
TEST_F(RegionXMLTest, TheConverterExportsADraggedJoinedRegionInTheStreamsByteOrder)
{
    Ref<PAudioClip> take(clip("take.wav", 1000));
    ASSERT_TRUE(take->getAudio()->insertRange(300, 200, nullptr));
    Ref<PRegionClip> region(new PRegionClip(take.get(), nullptr, 250, 300));
    const std::string f = full("take.wav");
    const std::string text = head() + joined(1, segment(f, 250, 50) + silence(200) + segment(f, 300, 50)) +
                             "\t</zov-xml>\n";
    struct Case {
        int16_t byteOrder;
        std::string trailer;
    } cases[] = {{1, std::string("\0\0\x0A\0", 4)}, {0, std::string("\0\x0A\0\0", 4)}};
    for (const Case& c : cases) {
        Ref<FMemoryStream> stream(new FMemoryStream);
        stream->byteOrder = c.byteOrder;
        stream->setFileType(*UTextFilter::fileType());
        ASSERT_TRUE(UConverter::getConverter().exportObject(region.get(), *stream));
        const std::string bytes(reinterpret_cast<const char*>(stream->getBuffer()), size_t(stream->getSize()));
        EXPECT_EQ(bytes, text + c.trailer) << c.byteOrder;
        EXPECT_EQ(std::string(bytes.c_str()), text) << "the text ends at the first zero byte";
        expectWellFormed(Output{true, bytes});
    }
    // A selection of another class still finds the selection filter.
    GSelectionList selection;
    selection.add(region.get());
    Ref<FMemoryStream> stream(new FMemoryStream);
    stream->setFileType(*UTextFilter::fileType());
    ASSERT_TRUE(UConverter::getConverter().exportObject(&selection, *stream));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->getBuffer()), size_t(stream->getSize())),
              text + std::string("\0\0\x0A\0", 4));
}

// A clip whose file went missing gives nothing; the selection goes on with the next object.
TEST_F(RegionXMLTest, AClipWithAMissingFileIsLeftOut)
{
    Ref<PAudioClip> gone(clip("gone.wav", 100));
    Ref<PAudioClip> kept(clip("kept.wav", 100));
    ASSERT_TRUE(std::filesystem::remove(full("gone.wav")));
    gone->checkFiles();
    ASSERT_NE(gone->getFileStatus(), PMediaDescriptor::kStatusPresent);
    PClipToXMLFilter clipFilter;
    Output out = run(clipFilter, gone.get());
    EXPECT_FALSE(out.written);
    EXPECT_TRUE(out.bytes.empty());
    GSelectionList selection;
    selection.add(gone.get());
    selection.add(kept.get());
    PSelectionToXMLFilter filter;
    out = run(filter, &selection);
    ASSERT_TRUE(out.written);
    EXPECT_EQ(out.bytes, head() + simple(1, full("kept.wav"), 0, 99) + tail());
}
