/*
 * Drives the one shared converter through import, export, filter lookup and object-to-object
 * conversion. The fixture registers four small classes once, then gives each test a freshly reset
 * converter holding a single text filter, so filters a test adds are searched after that one.
 * Memory streams play the part of files: a test writes bytes, rewinds, and the converter picks a
 * filter by the stream's file type and a class name. Stub filters with fixed answers and call
 * counters show which filter was asked. Tests release the objects and streams they create, but not
 * the filters they hand to the converter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/misc/UConverter.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmString.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/UTextFilter.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A text class of our own: derives from "CmString" but is not it.
class TestNote : public CmString {
    LUMETRA_DECLARE_CLASS(TestNote, CmString)
};
// Has no text class among its bases, so no file filter used here matches it, not even through a
// base class.
class TestShape : public FShared {
    LUMETRA_DECLARE_CLASS(TestShape, FShared)
};
// One level below TestShape, so a filter producing it can satisfy a request for a TestShape, while
// a plain TestShape never satisfies a request for this class.
class TestCircle : public TestShape {
    LUMETRA_DECLARE_CLASS(TestCircle, TestShape)
};

// Number of CountedNote objects alive now. A test sets it to zero before the step it watches; a
// value above zero afterwards means an object was left behind.
int gLiveNotes = 0;
// Whether the program's start (the start-up hooks) left a text filter in the converter.
bool gStartAddedTextFilter = false;
class CountedNote : public CmString {
    LUMETRA_DECLARE_CLASS(CountedNote, CmString)
public:
    CountedNote() { ++gLiveNotes; }
    ~CountedNote() override { --gLiveNotes; }
};

// Converts when its flag says so, and answers a new object from make (which may be null).
class ShapeFilter : public UObjectFilter {
public:
    // Keeps the caller's counter by pointer and touches it only in convert. The tests pass locals,
    // which end before TearDown resets the converter, so nothing may count during destruction.
    ShapeFilter(const char* from, const char* to, bool can, CmObject* (*make)(), int* calls)
        : UObjectFilter(from, to), can_(can), make_(make), calls_(calls)
    {
    }
    // Does not count, so the counter shows conversions that were tried and not mere questions.
    bool canConvert(CmObject*) override { return can_; }
    CmObject* convert(CmObject*) override
    {
        // Counts before making anything, so a filter that answers null is still seen to have been
        // asked.
        ++*calls_;
        return make_ ? make_() : nullptr;
    }

private:
    bool can_;
    CmObject* (*make_)();
    int* calls_;
};

// Reads nothing: every read fails.
class FailingFilter : public UFileFilter {
public:
    FailingFilter(const FFileType* type, const char* className) : UFileFilter(type, className) {}
    // Must answer true: the converter then gets as far as making the object and calling read,
    // which is the failure the test wants.
    bool canRead() const override { return true; }
    bool read(CmObject*) override { return false; }
};

// Writes nothing but is asked whether it can.
class NamedWriter : public UFileFilter {
public:
    // With canWrite false, a filter that matches by class and type must still be left out of the
    // export types.
    NamedWriter(const FFileType* type, const char* className, bool canWrite)
        : UFileFilter(type, className), canWrite_(canWrite)
    {
    }
    bool canWrite() const override { return canWrite_; }
    // Claims success without touching the stream, so it suits only lookups and type lists, not
    // checks of written bytes.
    bool write(CmObject*) override { return true; }

private:
    bool canWrite_;
};

// Every call makes a new object, which the test that receives it from the converter releases.
CmObject* makeCircle() { return new TestCircle; }

std::vector<uint8_t> bytesOf(const FMemoryStream& stream)
{
    // The braces hold two pointers, which cannot become bytes, so the range constructor is chosen.
    // The result is a copy and stays valid after the stream is released.
    return {stream.getBuffer(), stream.getBuffer() + stream.getSize()};
}

class ConverterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerClass<TestNote>(CmString::classRecord(), &createDefaultInstance<TestNote>);
        registerClass<CountedNote>(CmString::classRecord(), &createDefaultInstance<CountedNote>);
        // The record is kept because registering TestCircle needs its base class's record, so
        // TestShape has to be registered first.
        const FClass& shape = registerClass<TestShape>(FShared::classRecord(), &createDefaultInstance<TestShape>);
        registerClass<TestCircle>(&shape, &createDefaultInstance<TestCircle>);
        ASSERT_TRUE(FInitializer::runAll()); // the program's start, here or in an earlier suite
        const UFileFilter* text = UConverter::getConverter().findFileFilterForClass("CmString", UTextFilter::fileType());
        // Recorded now because the first SetUp resets the converter; afterwards nothing would tell
        // whether the filter came from the start-up hooks or from the fixture.
        gStartAddedTextFilter = text && text->isA("UTextFilter");
    }
    void SetUp() override
    {
        // The converter outlives each test, so it is emptied before and after one. Otherwise
        // filters of an earlier test or of the start-up hooks would be found first.
        converter().reset();
        converter().addFileFilter(new UTextFilter);
    }
    void TearDown() override { converter().reset(); }

    static UConverter& converter() { return UConverter::getConverter(); }
    static FMemoryStream* textStream()
    {
        auto* stream = new FMemoryStream;
        // The converter chooses the filter by the stream's own type; without this line no import
        // or export would find the text filter.
        stream->setFileType(*UTextFilter::fileType());
        return stream;
    }
    // The text the converter imports from these bytes as "CmString", or "<none>".
    static std::string import(const std::string& bytes)
    {
        FMemoryStream* stream = textStream();
        stream->write(bytes.data(), int64_t(bytes.size()));
        // Writing leaves the position behind the last byte, so without the rewind the import would
        // see an empty stream.
        stream->rewind();
        CmObject* object = converter().importObject(*stream, "CmString");
        stream->release();
        if (!object)
            return "<none>";
        // Copied before the release below, since the characters belong to the object.
        std::string text(static_cast<CmString*>(object)->getStr().text());
        object->release();
        return text;
    }
};

TEST_F(ConverterTest, TextFilterDescribesPlainText)
{
    const FFileType* type = UTextFilter::fileType();
    EXPECT_STREQ(type->getDescription(), "Text File");
    EXPECT_EQ(type->getMacType(), FFileType::macTypeOf("TEXT"));
    EXPECT_STREQ(type->getExtension(), "txt");
    EXPECT_STREQ(type->getAltExtension(), "txt");
    EXPECT_STREQ(type->getMimeType(), "text/plain");
    EXPECT_STREQ(type->getAltMimeType(), "");
    // Compares addresses, not contents: each call must hand out the same object.
    EXPECT_EQ(UTextFilter::fileType(), type) << "made once";
    EXPECT_STREQ(UTextFilter().getTargetClassName(), "CmString");
}

TEST_F(ConverterTest, ExportWritesTextAndOneZeroByte)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"abc", {0x61, 0x62, 0x63, 0x00}},
        {"", {0x00}},
        {"\xc3\xa9t\xc3\xa9", {0xc3, 0xa9, 0x74, 0xc3, 0xa9, 0x00}},
    };
    // The text's bytes go out unchanged, followed by one zero. The accented case is 2 + 1 + 2
    // bytes plus the zero, six in all, and the empty text still writes its zero.
    for (const Case& c : cases) {
        auto* text = new CmString(c.text);
        FMemoryStream* stream = textStream();
        EXPECT_TRUE(converter().canExport(text, stream->getFileType()));
        EXPECT_TRUE(converter().exportObject(text, *stream)) << c.text;
        EXPECT_EQ(bytesOf(*stream), c.bytes) << c.text;
        EXPECT_EQ(converter().findFileFilterForClass("CmString")->getStream(), nullptr) << "the stream is not kept";
        stream->release();
        text->release();
    }
}

TEST_F(ConverterTest, ExportAnswersTheStreamsResult)
{
    // "abc" needs four bytes: a block of four takes it, one of three does not.
    for (int64_t size : {5, 4, 3, 0}) {
        // One byte more than the stream is told about. With size 3 the block has four bytes and
        // block[3] must still be 'x' afterwards; with size 0 there is still a valid address to
        // pass.
        std::vector<char> block(size_t(size) + 1, 'x');
        auto* stream = new FMemoryStream(block.data(), size);
        stream->setFileType(*UTextFilter::fileType());
        auto* text = new CmString("abc");
        EXPECT_EQ(converter().exportObject(text, *stream), size >= 4) << size;
        EXPECT_EQ(block[size_t(size)], 'x') << "nothing written past the block";
        text->release();
        stream->release();
    }
}

TEST_F(ConverterTest, ImportReadsChunksUpToTheirFirstZeroByte)
{
    // Chunks are 255 bytes long, so the lengths 254, 255 and 256 fall on both sides of the border.
    // In "ab", zero, 252 x, 45 b, the first chunk yields "ab" and the second all its b's. With 255
    // a, zero, 45 b, the second chunk starts with the zero and adds nothing.
    const std::string a255(255, 'a'), b45(45, 'b');
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {std::string("abc\0", 4), "abc"},
        {std::string(254, 'a'), std::string(254, 'a')},
        {a255, a255},
        {a255 + "c", a255 + "c"},
        {a255 + b45, a255 + b45},
        // The zero ends the first chunk's part only; the second chunk starts at byte 255.
        {std::string("ab\0", 3) + std::string(252, 'x') + b45, "ab" + b45},
        {std::string(254, 'a') + '\0' + b45, std::string(254, 'a') + b45},
        {a255 + '\0' + b45, a255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(import(c.bytes), c.text) << c.bytes.size() << " bytes";
}

TEST_F(ConverterTest, ImportAppendsToTheStringAndRefusesOtherObjects)
{
    FMemoryStream* stream = textStream();
    stream->write("def", 3);
    stream->rewind();
    UTextFilter filter;
    filter.setStream(stream);
    auto* text = new CmString("abc");
    // Reading adds to what the string holds, "abc" plus "def", and does not replace it. An import
    // starts from a new object, so there the difference does not show.
    EXPECT_TRUE(filter.read(text));
    EXPECT_STREQ(text->text(), "abcdef");
    auto* note = new TestNote;
    // Puts the bytes back within reach, so the refusal below is due to the note's class and not to
    // a stream already read to its end.
    stream->rewind();
    EXPECT_FALSE(filter.read(note)) << "only the exact class";
    EXPECT_FALSE(filter.write(note));
    EXPECT_FALSE(filter.read(nullptr));
    // Without a stream both directions must fail, even for an object of the right class.
    filter.setStream(nullptr);
    EXPECT_FALSE(filter.read(text));
    EXPECT_FALSE(filter.write(text));
    note->release();
    text->release();
    stream->release();
}

TEST_F(ConverterTest, ImportStopsAtSixteenMebibytes)
{
    const std::string limit(size_t(UTextFilter::kMaxTextBytes), 'z');
    // Exactly the limit is imported whole; one byte more gives no object at all instead of a
    // shortened text.
    EXPECT_EQ(import(limit).size(), limit.size());
    EXPECT_EQ(import(limit + "z"), "<none>");
}

TEST_F(ConverterTest, ImportDeletesTheObjectWhenTheReadFails)
{
    converter().addFileFilter(new FailingFilter(UTextFilter::fileType(), "CountedNote"));
    FMemoryStream* stream = textStream();
    stream->write("abc", 3);
    stream->rewind();
    gLiveNotes = 0;
    EXPECT_TRUE(converter().canImport(*UTextFilter::fileType(), "CountedNote"));
    // CountedNote is registered with a creator, so an object is made first and the read then
    // fails. The null answer alone would not show whether that object was freed; the live count
    // does.
    EXPECT_EQ(converter().importObject(*stream, "CountedNote"), nullptr);
    EXPECT_EQ(gLiveNotes, 0);
    // No filter for the type or the class: nothing is made.
    const FFileType midi("Midi", "Midi", "mid");
    EXPECT_FALSE(converter().canImport(midi, "CmString"));
    EXPECT_FALSE(converter().canImport(*UTextFilter::fileType(), "TestNote"));
    EXPECT_EQ(converter().importObject(*stream, "TestNote"), nullptr);
    // Now the class has a filter but the stream's type has none. Both have to fit.
    stream->setFileType(midi);
    EXPECT_EQ(converter().importObject(*stream, "CmString"), nullptr);
    stream->release();
}

TEST_F(ConverterTest, ExportTypesCountBaseClassesButExportNeedsTheExactClass)
{
    const FFileType rtf("Rich Text", "RTF ", "rtf");
    const FFileType* rich = &rtf;
    converter().addFileFilter(new UTextFilter);                        // the same type again
    converter().addFileFilter(new NamedWriter(rich, "CmString", false)); // cannot write
    converter().addFileFilter(new NamedWriter(rich, "TestNote", true));

    auto* note = new TestNote;
    // Four filters are present. The two text filters give one type between them, the rich text
    // filter for CmString cannot write and is skipped, and the one for TestNote gives the second
    // type.
    CmLinkedList* types = converter().getExportTypes(note);
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->getCount(), 2);
    EXPECT_TRUE(static_cast<FFileType*>(types->at(0))->isEqual(UTextFilter::fileType()));
    EXPECT_TRUE(static_cast<FFileType*>(types->at(1))->isEqual(rich));
    EXPECT_NE(types->at(0), UTextFilter::fileType()) << "the list owns copies";
    types->release();

    FMemoryStream* stream = textStream();
    // The text type is listed for the note through its base class, yet its filter is for CmString
    // itself. A listed type is therefore no promise that the export works.
    EXPECT_FALSE(converter().canExport(note, *UTextFilter::fileType()));
    EXPECT_FALSE(converter().exportObject(note, *stream));
    // The refusal comes before anything is written.
    EXPECT_EQ(stream->getSize(), 0);
    EXPECT_TRUE(converter().canExport(note, *rich));

    auto* shape = new TestShape;
    // Nothing to offer is answered with null, not with an empty list, so callers have to test for
    // it.
    EXPECT_EQ(converter().getExportTypes(shape), nullptr);
    EXPECT_EQ(converter().getExportTypes(nullptr), nullptr);
    EXPECT_FALSE(converter().exportObject(shape, *stream));
    shape->release();
    stream->release();
    note->release();
}

TEST_F(ConverterTest, FileFilterLookupTakesTheFirstExactMatch)
{
    const FFileType rtf("Rich Text", "RTF ", "rtf");
    const FFileType* rich = &rtf;
    auto* second = new UTextFilter;
    auto* richText = new NamedWriter(rich, "CmString", true);
    converter().addFileFilter(second);
    converter().addFileFilter(richText);
    UFileFilter* first = converter().findFileFilterForClass("CmString");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(converter().findFileFilterForClass("CmString", rich), richText);
    // A null class name leaves the class open, and the type alone decides.
    EXPECT_EQ(converter().findFileFilterForClass(nullptr, rich), richText);
    EXPECT_EQ(converter().findFileFilterForClass("cmstring"), nullptr) << "exact text";
    EXPECT_EQ(converter().findFileFilterForClass("CmStr"), nullptr);
    // By extension alone and by Mac type alone.
    const FFileType byExtension(nullptr, nullptr, "rtf");
    EXPECT_EQ(converter().findFileFilterForClass("CmString", &byExtension), richText);
    const FFileType byMacType(FFileType::macTypeOf("TEXT"));
    EXPECT_EQ(converter().findFileFilterForClass("CmString", &byMacType), first);

    auto* text = new CmString("x");
    auto* note = new TestNote;
    EXPECT_EQ(converter().findFileFilterForObject(text, rich), richText);
    EXPECT_EQ(converter().findFileFilterForObject(note, nullptr), nullptr) << "no base classes";
    EXPECT_EQ(converter().findFileFilterForObject(nullptr, rich), richText);
    note->release();
    text->release();
}

TEST_F(ConverterTest, ObjectConversionTakesTheFirstFilterThatDelivers)
{
    // One counter per filter. They start at zero and stay there unless convert is called on that
    // filter.
    int refused = 0, empty = 0, first = 0, second = 0, unknown = 0;
    converter().addObjectFilter(new ShapeFilter("TestShape", "TestCircle", false, &makeCircle, &refused));
    converter().addObjectFilter(new ShapeFilter("TestShape", "NoSuchClass", true, &makeCircle, &unknown));
    converter().addObjectFilter(new ShapeFilter("TestShape", "TestCircle", true, nullptr, &empty));
    converter().addObjectFilter(new ShapeFilter("TestShape", "TestCircle", true, &makeCircle, &first));
    converter().addFilter(new ShapeFilter("TestShape", "TestCircle", true, &makeCircle, &second));

    auto* shape = new TestShape;
    // Object filters are numbered apart from the fixture's text filter. Number 0 refuses and
    // number 1 names a class that does not exist, so number 2 is the first that qualifies,
    // although its convert will deliver null.
    EXPECT_EQ(converter().findFilter(shape, "TestShape"), converter().getFilter(2)) << "a derived target counts";
    EXPECT_TRUE(converter().canConvert(shape, "TestCircle"));
    CmObject* circle = converter().convert(shape, "TestShape");
    ASSERT_NE(circle, nullptr);
    EXPECT_TRUE(circle->isA("TestCircle"));
    EXPECT_EQ(refused + unknown, 0);
    EXPECT_EQ(empty, 1) << "a null answer passes to the next filter";
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    circle->release();

    // The source class is exact, and a base class is not a derived one.
    EXPECT_EQ(converter().convert(circle = new TestCircle, "TestCircle"), nullptr);
    circle->release();
    EXPECT_FALSE(converter().canConvert(shape, "CmString"));
    EXPECT_EQ(converter().convert(nullptr, "TestCircle"), nullptr);

    UObjectFilterIterator* it = converter().newObjectFilterIterator();
    int count = 0;
    // The count goes up only after the next filter is fetched, so getFilter(count) is the partner
    // of the filter in hand. The filter added with addFilter is the fifth.
    for (UObjectFilter* filter = it->next(); filter; filter = it->next(), ++count)
        EXPECT_EQ(filter, converter().getFilter(count));
    EXPECT_EQ(count, 5);
    delete it;
    shape->release();
}

TEST_F(ConverterTest, TheProgramsStartAddsTheTextFilter)
{
    // Reads the recorded flag, because the converter itself now holds the fixture's filter.
    EXPECT_TRUE(gStartAddedTextFilter);
}

}} // namespace
} // namespace lumetra
