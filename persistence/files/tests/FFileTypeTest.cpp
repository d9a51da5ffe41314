/*
 * Pins down how a file type is built, compared, registered, recognised from its first bytes and
 * stored in an archive. The suite first runs the program's start-up hooks, which fill the registry
 * and the probes that the lookup tests rely on. Types are compared by Mac code, extension and
 * alternative extension, and the registry finds them by the same three. A probe leads to the
 * registered object itself, so results can be compared by address.
 */
#include "foundation/object/ByteOrder.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FInitializer.h"
#include "foundation/object/tests/MemoryByteStream.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/ProgramFileTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The program's start: the hooks enter the recognisable types and the probes.
class FileTypes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
};

TEST_F(FileTypes, TextsAreLowerCasedAndTheMacTypeTakesFourBytes)
{
    const FFileType type("My Backup", "BAK", "BAK", "Old", "Audio/X-Thing", "TEXT/Plain");
    // Three letters fill the upper three bytes and the lowest stays zero: "BAK" gives 0x42414B00.
    EXPECT_EQ(type.getMacType(), uint32_t('B') << 24 | uint32_t('A') << 16 | uint32_t('K') << 8);
    EXPECT_STREQ(type.getExtension(), "bak");
    EXPECT_STREQ(type.getAltExtension(), "old");
    EXPECT_STREQ(type.getMimeType(), "audio/x-thing");
    EXPECT_STREQ(type.getAltMimeType(), "text/plain");
    EXPECT_STREQ(type.getDescription(), "My Backup");

    EXPECT_EQ(FFileType::macTypeOf("WAVE"), 0x57415645u);
    // Letters after the fourth are ignored.
    EXPECT_EQ(FFileType::macTypeOf("WAVEFORM"), 0x57415645u);
    EXPECT_EQ(FFileType::macTypeOf(nullptr), 0u);
    EXPECT_EQ(FFileType::macTypeOf(""), 0u);

    FFileType set;
    set.setExtension("WAV");
    set.setAltExtension("WaVe");
    // A null text is stored as an empty one, so the getter below can be compared as a string.
    set.setMimeTypes("AUDIO/WAV", nullptr);
    set.setDescription("Wave File");
    EXPECT_STREQ(set.getExtension(), "wav");
    EXPECT_STREQ(set.getAltExtension(), "wave");
    EXPECT_STREQ(set.getMimeType(), "audio/wav");
    EXPECT_STREQ(set.getAltMimeType(), "");
    EXPECT_STREQ(set.getDescription(), "Wave File");
}

TEST_F(FileTypes, ValidityAndMatching)
{
    EXPECT_TRUE(FFileType(fourcc("TEXT")).isValid());
    // A description does not identify a type. A Mac code or a MIME type alone is enough, as the
    // lines around this one show.
    EXPECT_FALSE(FFileType("Only a description", nullptr, nullptr).isValid());
    EXPECT_TRUE(FFileType(nullptr, nullptr, nullptr, nullptr, "text/plain").isValid());

    struct Case {
        const char* what;
        FFileType a, b;
        bool matches;
    };
    // One agreeing value among code, extension and alternative extension is enough. Unset values
    // never agree with each other: in the "xml" case both codes are zero and the match still
    // fails, because an extension is compared only with the other side's extension.
    const Case cases[] = {
        {"same extension, other codes", {"AIFF", "AIFF", "aif", "aiff"}, {"AIFC", "AIFC", "aif", "aifc"}, true},
        {"same code, other extensions", {"A", "MooV", "mov", "mov"}, {"B", "MooV", "movie", "movie"}, true},
        {"alternative extensions decide", {"A", nullptr, "mpg", "mpeg"}, {"B", nullptr, "mpe", "mpeg"}, true},
        {"different alternative extensions", {"A", nullptr, "mpg", "mpeg"}, {"B", nullptr, "mpe", "mp"}, false},
        {"an extension never meets an alternative one", {"A", nullptr, "xml", nullptr}, {"B", nullptr, nullptr, "xml"}, false},
        {"MIME types and descriptions take no part", {"X", nullptr, nullptr, nullptr, "a/b"}, {"X", nullptr, nullptr, nullptr, "a/b"}, false},
        {"case does not matter", {"A", nullptr, "WAV"}, {"B", nullptr, "wav"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.matches(c.b), c.matches) << c.what;
        // isEqual must give the same answer as matches, since lists of types are searched through
        // the general object interface.
        EXPECT_EQ(c.a.isEqual(&c.b), c.matches) << c.what;
    }
    const CmObject plain;
    // isEqual accepts any object, so one of another class has to be answered with false before its
    // fields are looked at.
    EXPECT_FALSE(FFileType(fourcc("TEXT")).isEqual(&plain));
}

TEST_F(FileTypes, TheRegistryFindsTypesByExtensionAlternativeExtensionOrCode)
{
    // Counted before this test registers a type of its own further down, which would raise the
    // number.
    EXPECT_EQ(FFileType::getRegisteredCount(), 12);
    EXPECT_EQ(FFileType::findType("WAV"), nullptr); // the Wave type is not registered
    const FFileType* mp3 = FFileType::findType("mp3");
    ASSERT_NE(mp3, nullptr);
    EXPECT_STREQ(mp3->getDescription(), "MPEG Layer 3 File");
    // Found by its four-letter code, not by its extension "mov".
    const FFileType* movie = FFileType::findType("MooV");
    ASSERT_NE(movie, nullptr);
    EXPECT_STREQ(movie->getExtension(), "mov");
    // The registered extension is "lpr"; the key's case makes no difference.
    ASSERT_NE(FFileType::findType("LPR"), nullptr);
    EXPECT_STREQ(FFileType::findType("LPR")->getDescription(), "Lumetra Project File");
    EXPECT_EQ(FFileType::findType("spr"), nullptr); // only the project type is registered
    EXPECT_STREQ(FFileType::findType("syx")->getDescription(), "Midi-SysEx-File");
    EXPECT_EQ(FFileType::findType(nullptr), nullptr);
    EXPECT_EQ(FFileType::findType("nothing"), nullptr);

    // A registered copy does not follow the caller's object.
    FFileType own("Own", "OWN!", "own");
    const FFileType* copy = FFileType::registerType(own);
    // Changed only after registering, so a registry that kept a pointer to the caller's object
    // would now show "Changed".
    own.setDescription("Changed");
    EXPECT_STREQ(FFileType::findType("own")->getDescription(), "Own");
    EXPECT_NE(copy, &own);
}

TEST_F(FileTypes, ProbesRecogniseFilesByTheirFirstBytes)
{
    std::vector<unsigned char> psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3,
                                      0, 0, 1, 0, 0, 0, 2, 0, 0, 8, 0, 3};
    const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0};
    const unsigned char bitmap[] = {'B', 'M', 0x36, 0};
    // Two bytes follow the header, so the probe has to accept data that goes on after the part it
    // knows.
    std::string resource = std::string(kResourceArchiveHeader) + "\x01\x02";
    struct Case {
        const void* bytes;
        int32_t length;
        const char* description; // null for none
    };
    std::vector<unsigned char> badPsd = psd;
    // Index 23 holds an 8 in the good header. The copy differs in this one byte, so the probe must
    // look further than the leading letters.
    badPsd[23] = 7; // no such depth
    const Case cases[] = {
        {psd.data(), int32_t(psd.size()), "Photoshop File"},
        {badPsd.data(), int32_t(badPsd.size()), nullptr},
        {psd.data(), 20, nullptr},
        {png, int32_t(sizeof png), "Portable Network Graphics"},
        {png, 7, nullptr},
        {bitmap, int32_t(sizeof bitmap), "Bitmap File"},
        {bitmap, 1, nullptr},
        {resource.data(), int32_t(resource.size()), "Brevant Resource File"},
        {resource.data(), 10, nullptr},
        {"RIFF....WAVE", 12, nullptr},
    };
    for (const Case& c : cases) {
        // The length bounds what a probe may read. The same PNG bytes pass with 10 and fail with
        // 7, one short of the eight-byte signature; a bitmap cut to one byte fails too.
        const FFileType* type = FFileType::probe(c.bytes, c.length);
        if (!c.description) {
            EXPECT_EQ(type, nullptr);
            continue;
        }
        ASSERT_NE(type, nullptr) << c.description;
        EXPECT_STREQ(type->getDescription(), c.description);
        // The probe answers the registry's own object, not a copy, so the addresses must agree.
        EXPECT_EQ(type, FFileType::findType(type->getExtension()));
    }
}

TEST_F(FileTypes, TheArchiveFormKeepsCodeExtensionsAndDescriptionButNotMimeTypes)
{
    testing::MemoryByteStream stream;
    FFileType type("Wave File", "WAVE", "wav", "wave", "audio/wav", "audio/x-wav");
    {
        testing::StreamOnlyArchive archive(&stream, true);
        ASSERT_TRUE(type.write(archive));
    }
    // int32 code, then three texts of length-with-terminator and bytes.
    const std::vector<unsigned char> expected = {'W', 'A', 'V', 'E', 0, 0, 0, 4, 'w', 'a', 'v', 0,
                                                 0, 0, 0, 5, 'w', 'a', 'v', 'e', 0, 0, 0, 0, 10,
                                                 'W', 'a', 'v', 'e', ' ', 'F', 'i', 'l', 'e', 0};
    // Numbers are stored high byte first and each length includes the zero: "wav" counts 4, "wave"
    // 5, "Wave File" 10. With the code and three lengths of 4 bytes each, the record takes 35
    // bytes.
    EXPECT_EQ(stream.bytes, expected);

    // Made by class name, the way a reader that knows only the stored name would do it. The holder
    // deletes the object at the end of the test.
    std::unique_ptr<CmObject> made(FClassRegistry::getRegistry().createObject("FFileType"));
    ASSERT_TRUE(made);
    auto& back = static_cast<FFileType&>(*made);
    testing::StreamOnlyArchive reader(&stream, false);
    ASSERT_TRUE(back.read(reader));
    EXPECT_EQ(back.getMacType(), type.getMacType());
    EXPECT_STREQ(back.getExtension(), "wav");
    EXPECT_STREQ(back.getAltExtension(), "wave");
    EXPECT_STREQ(back.getDescription(), "Wave File");
    // The record has no place for MIME types, so a type read into a new object has none.
    EXPECT_STREQ(back.getMimeType(), "");

    // A cut stream fails the read.
    testing::MemoryByteStream cut(std::vector<unsigned char>(expected.begin(), expected.begin() + 10));
    // Ten bytes hold the code, the first length and two of the four bytes that length promises, so
    // the read breaks off inside the first text.
    testing::StreamOnlyArchive cutReader(&cut, false);
    FFileType partial;
    EXPECT_FALSE(partial.read(cutReader));
}

TEST_F(FileTypes, TheProgramTypesAsDefined)
{
    struct Spot {
        FProgramType which;
        const char* description;
        uint32_t macType;
        const char* extension;
        const char* altExtension;
        const char* mimeType;
    };
    const Spot spots[] = {
        {FProgramType::kLumetraProject, "Lumetra Project File", fourcc("SvPR"), "lpr", "lpr", "audio/x-vnd.brevant-lumetra-project"},
        {FProgramType::kAiff, "AIFF File", fourcc("AIFF"), "aif", "aiff", "audio/aiff"},
        {FProgramType::kMidiSysEx, "Midi-SysEx-File", 0, "syx", "syx", ""},
        {FProgramType::kDrummap, "Drummap", FFileType::macTypeOf("drm"), "drm", "", ""},
        {FProgramType::kQuickTime, "QuickTime Video File", 0x51542000u, "qt", "qt", "video/quicktime"},
        {FProgramType::kPhotoshop, "Photoshop File", 0x50534400u, "psd", "psd", "image/psd"},
        {FProgramType::kZovPlugin, "ZOV Plugin", fourcc("aPcs"), "", "", ""},
        {FProgramType::kLumetraPart, "Lumetra Part", fourcc("blPR"), "prt", "prt", "application/x-vnd.brevant-lumetra-part"},
        {FProgramType::kGenericRemote, "Generic Remote", fourcc("GRMT"), "grmt", "", ""},
    };
    // Each row is checked in full, so a changed text or code in the table of program types shows
    // up here. An empty string stands for a value the type does not have.
    for (const Spot& s : spots) {
        const FFileType& type = programFileType(s.which);
        SCOPED_TRACE(s.description);
        EXPECT_STREQ(type.getDescription(), s.description);
        EXPECT_EQ(type.getMacType(), s.macType);
        EXPECT_STREQ(type.getExtension(), s.extension);
        EXPECT_STREQ(type.getAltExtension(), s.altExtension);
        EXPECT_STREQ(type.getMimeType(), s.mimeType);
    }
    int registered = 0;
    // Walks every value below kCount, which is the end mark and not a type. Each true adds one.
    for (int32_t i = 0; i < int32_t(FProgramType::kCount); ++i)
        registered += isRegisteredProgramType(FProgramType(i));
    // Must agree with the count the registry reports after the start-up hooks have run.
    EXPECT_EQ(registered, 12);
    // The same object is returned each time, so callers may keep the address.
    EXPECT_EQ(&programFileType(FProgramType::kWave), &programFileType(FProgramType::kWave));
}

}} // namespace
} // namespace lumetra
