/*
 * Checks how FPath and FNPath keep a path as folder text plus name text, and how both survive
 * storage. The PathText tests build paths from literals, change them with calls such as descend,
 * ascend or addExtension, and compare the resulting parts. The PathArchive tests send paths
 * through a binary record, and in one case through FAttributes, then compare what is read back.
 * Much of this turns on encoding: names are held in Mac Roman where that can represent them and as
 * UTF-8 otherwise, while nativePath gives UTF-8 for both.
 */
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/tests/MemoryByteStream.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FPath.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Joins folder and name through getFullPath and returns a std::string, so the result outlives the
// local CmStr.
std::string full(const FPath& p)
{
    CmStr t;
    p.getFullPath(t);
    return t.text();
}

// The last component becomes the name even when a separator follows it: "/a/b/" gives folder "/a/"
// and name "b". The folder part keeps its closing separator, so joining the two parts needs no
// extra one. The root alone has "/" as its name.
TEST(PathText, SetNativePathSplitsFolderAndName)
{
    struct Case {
        const char* text;
        const char* folder;
        const char* name;
        bool root;
    };
    const Case cases[] = {
        {"/", "", "/", true},
        {"/Volumes/", "/", "Volumes", false},
        {"/Volumes", "/", "Volumes", false},
        {"a/b", "a/", "b", false},
        {"take.wav", "", "take.wav", false},
        {"/a/b/c.wav", "/a/b/", "c.wav", false},
        {"/a/b/", "/a/", "b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FNPath p(c.text, kPathFile);
        EXPECT_STREQ(p.getFolder(), c.folder);
        EXPECT_STREQ(p.getName(), c.name);
        EXPECT_EQ(p.isRoot(), c.root);
        EXPECT_FALSE(p.isTextUtf8());
    }
    // An empty folder counts as absolute; a relative folder does not.
    EXPECT_TRUE(FNPath("take.wav", kPathFile).isAbsolute());
    EXPECT_FALSE(FNPath("a/b", kPathFile).isAbsolute());
    // A null text changes nothing.
    FNPath p("/x/y", kPathFile);
    p.setNativePath(nullptr);
    EXPECT_EQ(full(p), "/x/y");
}

TEST(PathText, DescendAndAscendWalkTheText)
{
    FNPath root("/", kPathFolder);
    root.ascend(); // the root stays the root, only the kind is set
    EXPECT_STREQ(root.getName(), "/");
    EXPECT_TRUE(root.isFolder());

    // The root's name "/" is handled like any other folder name: it moves into the folder text and
    // gets a separator, which gives "//". Going up again leaves folder "/" with an empty name, a
    // second spelling of the root that isRoot must also accept.
    root.descend("x", kPathFile);
    EXPECT_EQ(full(root), "//x");
    EXPECT_STREQ(root.getFolder(), "//");
    root.ascend();
    EXPECT_STREQ(root.getFolder(), "/");
    EXPECT_STREQ(root.getName(), "");
    EXPECT_TRUE(root.isRoot());

    FPath p("c.wav", "/a/b/", kPathFile);
    p.ascend();
    EXPECT_STREQ(p.getFolder(), "/a/");
    EXPECT_STREQ(p.getName(), "b");
    EXPECT_TRUE(p.isFolder());
    // "/a/" plus "b" goes up to "/" plus "a", and the next step reaches the root.
    p.ascend();
    p.ascend();
    EXPECT_TRUE(p.isRoot());
    EXPECT_EQ(full(p), "/");

    // A folder without its separator gets one before the name goes into it.
    FPath q("b", "/a", kPathFolder);
    q.descend("c", kPathFile);
    EXPECT_EQ(full(q), "/a/b/c");

    // A bare name becomes a folder of the same name; a one-component relative folder
    // becomes that folder.
    FPath bare("song", "", kPathFile);
    bare.ascend();
    EXPECT_EQ(full(bare), "song");
    EXPECT_TRUE(bare.isFolder());
    FPath rel("b", "a/", kPathFile);
    rel.ascend();
    EXPECT_STREQ(rel.getFolder(), "");
    EXPECT_STREQ(rel.getName(), "a");
}

// A dot alone does not decide the matter: "backup1" is not taken as an extension and stays in the
// base name, while "aiffc" is. A closing dot counts as an empty extension, so "name." reports true
// with the base "name".
TEST(PathText, ExtensionsAndBaseNames)
{
    struct Case {
        const char* name;
        bool has;
        const char* ext;
        const char* base;
    };
    const Case cases[] = {
        {"song.wav", true, "wav", "song"},
        {"archive.backup1", false, "", "archive.backup1"},
        {"take.aiffc", true, "aiffc", "take"},
        {".wav", true, "wav", ""},
        {"name.", true, "", "name"},
        {"noext", false, "", "noext"},
        {"a.b.mid", true, "mid", "a.b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FPath p(c.name, "/", kPathFile);
        // ext starts non-empty so that the "name." case proves getExtension really stored an empty
        // text.
        CmStr ext("unchanged"), base;
        EXPECT_EQ(p.getExtension(ext), c.has);
        if (c.has) {
            EXPECT_STREQ(ext.text(), c.ext);
        }
        EXPECT_TRUE(p.getBaseName(base));
        EXPECT_STREQ(base.text(), c.base);
    }
}

// The test compares characters, not components, so "/a/bc" counts as inside "/a/b". Callers that
// need real nesting cannot rely on it; FRelativePath::staysInside answers that question.
TEST(PathText, IsInsideIsATextPrefixTest)
{
    const FNPath folder("/a/b", kPathFolder);
    EXPECT_TRUE(FNPath("/a/bc", kPathFile).isInside(folder));
    EXPECT_TRUE(FNPath("/a/b/x.wav", kPathFile).isInside(folder));
    EXPECT_TRUE(FNPath("/A/B/x.wav", kPathFile).isInside(folder)); // native paths ignore case
    EXPECT_FALSE(FNPath("/a", kPathFile).isInside(folder));
    // The container must be of folder kind; the same text marked as a file contains nothing.
    EXPECT_FALSE(FNPath("/a/b/x", kPathFile).isInside(FNPath("/a/b", kPathFile)));
    // A case-sensitive and a case-insensitive path never contain each other.
    EXPECT_FALSE(FNPath("/a/b/x", kPathFile).isInside(FPath("b", "/a/", kPathFolder)));
    EXPECT_TRUE(FPath("x", "/a/b/", kPathFile).isInside(FPath("b", "/a/", kPathFolder)));
    EXPECT_FALSE(FPath("x", "/A/b/", kPathFile).isInside(FPath("b", "/a/", kPathFolder)));
}

TEST(PathText, NativePathsCompareWithoutAsciiCase)
{
    const FNPath a("/A/Song.WAV", kPathFile), b("/a/song.wav", kPathFile);
    EXPECT_TRUE(a.isSamePath(b));
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a != b);
    EXPECT_EQ(a.compare(&b), 0);
    // Both share "/a/", then 'b' sorts before 's'.
    EXPECT_LT(FNPath("/a/b", kPathFile).compare(&b), 0);
    const FPath c("Song.WAV", "/A/", kPathFile), d("song.wav", "/a/", kPathFile);
    EXPECT_FALSE(c.isSamePath(d));
    // The texts differ in case alone, so -1 comes from the differing class and says nothing about
    // sort order.
    EXPECT_EQ(a.compare(&d), -1); // not a native path
}

TEST(PathText, NativeTextIsUtf8AndLimited)
{
    // "Café" in Mac Roman holds é as 0x8E; the native text carries its UTF-8 bytes.
    FNPath p("/music/Caf\xC3\xA9.wav", kPathFile);
    EXPECT_FALSE(p.isTextUtf8());
    // The two UTF-8 bytes C3 A9 became the single byte 8E in the stored name; nativePath converts
    // it back.
    EXPECT_STREQ(p.getName(), "Caf\x8E.wav");
    EXPECT_EQ(p.nativePath(), "/music/Caf\xC3\xA9.wav");

    // A name Mac Roman cannot hold (CJK) keeps its UTF-8 bytes and comes back unchanged.
    const char* cjk = "/music/\xE6\x9B\xB2.wav";
    FNPath q(cjk, kPathFile);
    EXPECT_TRUE(q.isTextUtf8());
    EXPECT_EQ(q.nativePath(), cjk);
    FNPath assigned;
    // Assignment has to carry the encoding along with the bytes. Otherwise nativePath would
    // convert UTF-8 bytes as if they were Mac Roman.
    assigned = q;
    EXPECT_EQ(assigned.nativePath(), cjk);

    // 1023 bytes fit with the terminator, 1024 do not.
    std::string fits = "/" + std::string(1022, 'a');
    EXPECT_EQ(FNPath(fits.c_str(), kPathFile).nativePath(), fits);
    std::string tooLong = "/" + std::string(1023, 'a');
    // A path that does not fit gives an empty native text instead of a shortened one, which could
    // name a different file.
    EXPECT_EQ(FNPath(tooLong.c_str(), kPathFile).nativePath(), "");
}

TEST(PathText, SetFolderAndConstructors)
{
    FPath p;
    p.setFolder("/a");
    EXPECT_STREQ(p.getFolder(), "/a/");
    p.setFolder("/b/");
    EXPECT_STREQ(p.getFolder(), "/b/");
    // An empty folder gets no separator, since adding one would turn "no folder" into "/".
    p.setFolder("");
    EXPECT_STREQ(p.getFolder(), "");

    const FNPath folder("/music/takes", kPathFolder);
    // The folder's own name joins the new path's folder text: "/music/" and "takes" become
    // "/music/takes/".
    const FNPath inside("t.wav", folder, kPathFile);
    EXPECT_EQ(full(inside), "/music/takes/t.wav");

    // Assignment leaves flags and listed size alone; copies take them.
    FNPath a("/x", kPathFile);
    a.setFlags(1);
    a.setListedSize(99);
    FNPath copy(a);
    EXPECT_EQ(copy.getFlags(), 1);
    EXPECT_EQ(copy.getListedSize(), 99);
    FNPath target;
    target = a;
    EXPECT_EQ(target.getFlags(), 0);
    EXPECT_EQ(target.getListedSize(), 0); // -1 reads as 0
    EXPECT_FALSE(copy.canDescend());
}

// With replace set, the text after the last dot is exchanged in "take.aiff", yet ".hidden" keeps
// its whole name and gains ".wav". An empty extension still adds the dot.
TEST(PathText, AddExtension)
{
    struct Case {
        const char* name;
        bool replace;
        const char* ext;
        const char* result;
    };
    const Case cases[] = {
        {"take.aiff", true, "wav", "take.wav"},
        {"take.aiff", false, "wav", "take.aiff.wav"},
        {".hidden", true, "wav", ".hidden.wav"},
        {"take", true, "", "take."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FNPath p(c.name, kPathFile);
        FFileType type;
        type.setExtension(c.ext);
        // addExtension takes its text from the path's file type, so the type must be set first.
        p.setFileType(type);
        p.addExtension(c.replace);
        EXPECT_STREQ(p.getName(), c.result);
    }
    FNPath longName(std::string(1100, 'n').c_str(), kPathFile);
    FFileType wav;
    wav.setExtension("wav");
    longName.setFileType(wav);
    longName.addExtension(false);
    // 1019 characters of the name plus the 4 of ".wav" make 1023. The name is cut to make room,
    // never the extension.
    EXPECT_EQ(CmStr(longName.getName()).length(), 1023);
    EXPECT_EQ(std::string(longName.getName()).substr(1019), ".wav");
}

TEST(PathArchive, WritesFormatTwoAndReadsOlderForms)
{
    FNPath p("/music/takes/t.wav", kPathFile);
    testing::MemoryByteStream stream;
    testing::StreamOnlyArchive out(&stream, true);
    ASSERT_TRUE(p.write(out));
    FNPath back;
    testing::StreamOnlyArchive in(&stream, false);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(full(back), "/music/takes/t.wav");
    EXPECT_TRUE(back.isFile());

    // Formats 0 and 1, written the way older versions wrote them.
    auto older = [](int32_t format, const char* folder) {
        testing::MemoryByteStream s;
        testing::StreamOnlyArchive w(&s, true);
        CmStr("t.wav").write(w);
        FFileType().write(w);
        s.writeInt32(format);
        s.writeInt16(kPathFile);
        // Format 0 stores no folder, so this branch leaves the folder argument untouched and a
        // null is fine there.
        if (format == 0) {
            s.writeInt16(-1);
            s.writeInt32(42);
            s.writeInt16(0);
            unsigned char block[32] = {};
            s.writeBytes(block, sizeof block);
        } else {
            CmStr(folder).write(w);
        }
        FNPath r;
        testing::StreamOnlyArchive rd(&s, false);
        EXPECT_TRUE(r.read(rd));
        return full(r);
    };
    // Format 1 folders have backslashes turned into slashes and a closing separator added. Format
    // 2 is taken literally, so a backslash in it stays part of the folder name.
    EXPECT_EQ(older(1, "\\music\\takes"), "/music/takes/t.wav");
    EXPECT_EQ(older(2, "/music\\takes/"), "/music\\takes/t.wav");
    EXPECT_EQ(older(0, nullptr), "t.wav");
    // An unknown format still reads successfully, but the folder behind it is ignored and the bare
    // name remains.
    EXPECT_EQ(older(7, "/ignored/"), "t.wav");
}

TEST(PathArchive, ANameTheEightBitEncodingCannotHoldComesBackWhole)
{
    struct Case {
        const char* native;
        int32_t format; // stored in the binary record
    };
    // One component that Mac Roman cannot hold, in the folder or the name, is enough to switch the
    // whole record to format 3. Everything else keeps format 2.
    const Case cases[] = {
        {"/music/\xE6\x9B\xB2/\xE3\x83\x86\xE3\x82\xA4\xE3\x82\xAF 1.wav", 3}, // CJK folder and name
        {"/music/takes/\xE6\x9B\xB2.wav", 3},                                    // CJK name only
        {"/music/Caf\xC3\xA9/t.wav", 2},                                            // Mac Roman holds it
        {"/music/takes/t.wav", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.native);
        FNPath path(c.native, kPathFile);
        testing::MemoryByteStream stream;
        testing::StreamOnlyArchive out(&stream, true);
        ASSERT_TRUE(path.write(out));
        {
            // The record's format follows its name and file type.
            testing::StreamOnlyArchive peek(&stream, false);
            CmStr name;
            FFileType type;
            int32_t format = -1;
            // The reads must follow the record order. The format is read from the stream itself,
            // at the point where the archive stopped after the file type.
            ASSERT_TRUE(name.read(peek) && type.read(peek) && stream.readInt32(format));
            EXPECT_EQ(format, c.format);
        }
        // The peek moved the read position past the format, so the full read has to start over.
        stream.position = 0;
        FNPath back;
        testing::StreamOnlyArchive in(&stream, false);
        ASSERT_TRUE(back.read(in));
        // nativePath is compared because it is UTF-8 whichever encoding the record used.
        EXPECT_EQ(back.nativePath(), c.native);

        FReleasedPtr<FAttributes> attributes(new FAttributes);
        ASSERT_TRUE(path.saveAttributes(*attributes));
        FNPath loaded;
        ASSERT_TRUE(loaded.loadAttributes(*attributes));
        EXPECT_EQ(loaded.nativePath(), c.native);
    }
    // A record read after a UTF-8 one takes its own encoding again.
    FNPath reused("/music/\xE6\x9B\xB2.wav", kPathFile);
    testing::MemoryByteStream stream;
    testing::StreamOnlyArchive out(&stream, true);
    ASSERT_TRUE(FNPath("/music/Caf\xC3\xA9.wav", kPathFile).write(out));
    testing::StreamOnlyArchive in(&stream, false);
    ASSERT_TRUE(reused.read(in));
    EXPECT_EQ(reused.nativePath(), "/music/Caf\xC3\xA9.wav");
}

}} // namespace
} // namespace lumetra
