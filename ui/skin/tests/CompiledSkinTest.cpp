// The compiled skin cache: every kind's element record through the writer and back, the
// field types at their bounds, the file framing, the cache's place and its use against the
// skin's and the includes' modification times, and damaged caches.
#include "ui/windows/tests/AppTestSupport.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/raster/PixelMap.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UICompiledSkin.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIDescriptionParser.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/tests/SkinFolder.h"
#include "ui/windows/UCursor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Pairs = std::vector<std::pair<const char*, const char*>>;

// An empty Pairs, as the resources and scheme cases pass, gives an element with no attributes at
// all. Names a kind does not know may be in the list too; one list serves several tags below.
FXmlAttributeList attrs(const Pairs& pairs)
{
    FXmlAttributeList list;
    for (auto [n, v] : pairs)
        list.set(n, v);
    return list;
}

// The element's attributes as its writer gives them, then its children's, as one text.
std::string dump(const UIElement* element)
{
    FXmlAttributeList list;
    element->writeAttributes(list);
    // The kind number leads and the braces close after the children, so two elements with equal
    // attributes but another kind, or a child moved up one level, give different texts. An info
    // might read as its number and then {name=second;value=v;}. Only what writeAttributes gives
    // can be compared this way; a field without an attribute needs a check of its own.
    std::string out = std::to_string(element->getKind()) + "{";
    for (int32_t i = 0; i < list.getCount(); ++i)
        out += std::string(list.nameAt(i)) + "=" + list.valueAt(i) + ";";
    for (const UIElement* child : element->getChildren())
        out += dump(child);
    return out + "}";
}

// The length comes from the stream and not from a terminator, because records are full of zero
// bytes. The result is a copy, so it may outlive the stream.
std::string bytesOf(FMemoryStream* stream) { return std::string(reinterpret_cast<char*>(stream->getBuffer()), size_t(stream->getSize())); }

// The record of the element written and read back from its bytes.
std::unique_ptr<UIElement> roundTrip(const UIElement* element, std::string* bytes = nullptr)
{
    // The checks in here are EXPECT, not ASSERT, so a failed one still reaches the release at the
    // end. A refused record comes back as an empty pointer, which callers test before they use it.
    auto* out = new FMemoryStream;
    EXPECT_TRUE(writeCompiledSkinElement(out, element));
    if (bytes)
        *bytes = bytesOf(out);
    // Writing leaves the position behind the record and the reader starts where the stream stands,
    // so without the rewind it would find nothing to read.
    out->rewind();
    UICompiledSkinReader state(out);
    std::unique_ptr<UIElement> read(readCompiledSkinElement(state));
    // A reader that skips a trailing field could still give an equal dump. Comparing the position
    // with the size catches it, since in a whole skin the next record would then start at the
    // wrong byte.
    EXPECT_EQ(out->tell(), out->getSize()) << "the record is read to its end";
    out->release();
    return read;
}

// The reader over bytes the test builds.
struct Bytes {
    std::string data;
    // Numbers go out highest byte first: 10001 is 0x2711 and becomes 00 00 27 11, and -1 becomes
    // four FF bytes. Each method returns the object itself, so a record can be written as one
    // chain in field order.
    Bytes& i32(int32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(char(uint32_t(v) >> shift));
        return *this;
    }
    Bytes& i16(int16_t v)
    {
        data.push_back(char(uint16_t(v) >> 8));
        data.push_back(char(v));
        return *this;
    }
    // The stored length counts the closing zero: "abc" becomes the length 4, the three letters and
    // a 0. An empty text is the length 0 alone, with no terminator after it.
    Bytes& str(const std::string& s)
    {
        if (s.empty())
            return i32(0);
        i32(int32_t(s.size() + 1));
        data += s;
        data.push_back('\0');
        return *this;
    }
    // Appends without a length or a check. Child records go in this way, and so do deliberately
    // wrong strings that str() could not make.
    Bytes& raw(const std::string& s)
    {
        data += s;
        return *this;
    }
    // A record of a kind with plain base data and no children.
    Bytes& record(int32_t kind, const std::string& name, int32_t children = 0)
    {
        // The children argument writes only the count; the caller appends that many records with
        // raw(), or another number of them to build a damaged file. The count follows the base
        // data directly, so this layout suits kinds without fields of their own; the others are
        // spelled out field by field.
        return i32(int32_t(kCompiledSkinElement)).i32(kind).str(name).str("").i32(children);
    }
};

// Gives the element, which the caller owns, or null when the record is refused. With why the
// caller also gets the reader's failure text; that pointer is used after the reader is gone, so
// the text has to outlive it.
UIElement* readElement(const std::string& bytes, const char** why = nullptr)
{
    // The stream takes a writable pointer, which a const string does not give. The local copy
    // stays alive until after the release.
    std::string copy = bytes;
    auto* in = new FMemoryStream(copy.data(), int64_t(copy.size()));
    UICompiledSkinReader state(in);
    UIElement* element = readCompiledSkinElement(state);
    if (why)
        *why = state.failure;
    in->release();
    return element;
}

// Gives one reference that the caller must release, or null when the bytes are refused. With
// headerOnly the reader stops after the header section, so the resources and templates of the
// result stay empty.
UIDescription* readSkin(const std::string& bytes, bool headerOnly)
{
    std::string copy = bytes;
    auto* in = new FMemoryStream(copy.data(), int64_t(copy.size()));
    UICompiledSkinReader state(in);
    UIDescription* description = readCompiledSkin(state, headerOnly);
    in->release();
    return description;
}

std::string writeSkin(UIDescription* description)
{
    auto* out = new FMemoryStream;
    EXPECT_TRUE(writeCompiledSkin(out, description));
    std::string bytes = bytesOf(out);
    out->release();
    return bytes;
}

// Joins the four sections in a fixed order, so two descriptions are equal here only if each
// section matches. The root element's own attributes are not part of the text.
std::string dumpSkin(UIDescription* description)
{
    UISkinElement* root = description->getRoot();
    return dump(root->getHeader()) + dump(root->getResources()) + dump(root->getScheme()) +
           dump(root->getTemplates());
}

// A text that does not parse is reported with the parser's message but does not end the test, so
// callers check the result for null. The caller releases the description.
UIDescription* parse(const char* text)
{
    UIDescriptionParser parser(text, int32_t(std::strlen(text)));
    EXPECT_TRUE(parser.parse(nullptr)) << parser.getErrorText();
    return parser.takeDescription();
}

// A skin with a bit of everything: header entries and an include, resources of every
// resource kind, a scheme, and templates of nested views.
const char* const kGeneratedXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<skin>
  <header>
    <info name="Skin-Name" value="Grüne Bühne"/>
    <info name="Application" value="Lumetra"/>
    <include file="more.xml"/>
  </header>
  <resources>
    <bitmap name="Panel" path="images/panel.png" alpha="#80" mask="#FF00FF"/>
    <filmstrip name="Strip" path="images/strip.bmp" framecount="5" defaultframe="1" framealign="horizontal"/>
    <section name="Cut" path="Panel" rect="4,5,20,15"/>
    <collection name="States"><bitmap name="s0" path="a.png"/><bitmap name="s1" path="b.png"/></collection>
    <cursor name="Grab" path="cursors/grab.cur"/>
    <animation name="Spin" mode="repeat|forward" bitmap="Strip" speed="3"/>
    <shape name="Outline"><area bitmap="Panel" attach="right" offset="-12,3"/></shape>
  </resources>
  <scheme>
    <color name="hyperlink" color="#1020F0"/>
    <size name="margin" value="9"/>
    <font name="Title" face="DejaVu Sans" size="14" style="bold" color="#102030"/>
  </scheme>
  <templates>
    <template name="Main" rect="0,0,300,200" background="Panel" buttons="ok|cancel" style="dialogstyle" help="main">
      <row width="10" height="4" margin="2">
        <text name="Level" rect="4,4,80,20" style="border" just="right" bgcolor="#102030" displaywidth="7" title="Pegel"/>
        <knob name="Gain" rect="90,4,122,36" bitmap="Strip" defaultval="64" style="popup-slider" tip="Gain"/>
      </row>
      <variant condition="Wide">
        <label name="Wide" rect="0,40,100,56" just="right" style="autowidth" title="Ünïcödé"/>
      </variant>
      <group name="Tabs" style="hideable" title="Seiten" sizelimit="10,10,400,300">
        <switch name="Power" rect="0,60,20,80" style="onoff|immediate" bitmap="Strip" onMousedown="Spin"/>
      </group>
    </template>
  </templates>
</skin>
)";

// Everything the tests share between them is process-wide: the translator's language, the current
// scheme, the wizard and the cursors. SetUp puts the first two in a known state and TearDown
// resets the translator, wizard and cursors, so no test depends on which ran before it.
class CompiledSkin : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        // The language is written into each cache and compared on reading. The framing test
        // expects "de" in the bytes, and a test that switches language must switch back before it
        // reads such a cache again.
        UTranslator::instance().resetForTesting("de");
        // Reading a scheme record changes the current scheme, so one has to exist. It is made only
        // when there is none, and the local reference is dropped once it is installed.
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
        }
    }
    void TearDown() override
    {
        UTranslator::instance().resetForTesting();
        UIWizard::resetForTests();
        UCursor::releaseAll();
    }
    // The cache folder lies under this root, so the tests never touch the user's own caches. As a
    // member of the base class it is built before the derived fixture's folder and goes after it.
    UserFolders folders_;
};

struct KindCase {
    const char* tag;
    Pairs pairs;
};

// Each case is built from its tag, given two children, sent through the record and compared by
// dump. The kinds met on the way are marked, and the last loop holds the marks against the
// factory, so a new element class without a case here fails the test.
TEST_F(CompiledSkin, EveryKindRoundTripsThroughItsRecord)
{
    // Some kinds come twice, to take both an optional part and its absence through the record: a
    // bitmap with and without mask and alpha, a switch with and without events, a knob with a
    // handle and one with a bitmap strip. Umlauts in values, and once in an attribute's name, put
    // bytes above 0x7F into the strings.
    const KindCase cases[] = {
        {"header", {{"name", "h"}, {"data", "d"}}},
        {"info", {{"name", "Author"}, {"value", "Zoë Ünal"}}},
        {"include", {{"file", "parts/more.xml"}}},
        {"resources", {}},
        {"bitmap", {{"name", "B"}, {"path", "x/b.png"}, {"mask", "#FF00FF"}, {"alpha", "#40"}}},
        {"bitmap", {{"name", "Plain"}, {"path", "b.png"}}},
        {"filmstrip", {{"name", "F"}, {"path", "f.bmp"}, {"framecount", "7"}, {"defaultframe", "2"},
                       {"framealign", "horizontal"}, {"interval", "40"}}},
        {"collection", {{"name", "C"}}},
        {"section", {{"name", "S"}, {"path", "B"}, {"rect", "1,2,30,40"}, {"alpha", "#10"}}},
        {"cursor", {{"name", "Grab"}, {"path", "c/grab.cur"}}},
        {"animation", {{"name", "A"}, {"mode", "repeat|backward"}, {"bitmap", "F"}, {"extra", "ä"}}},
        {"shape", {{"name", "Sh"}}},
        {"area", {{"bitmap", "B"}, {"attach", "left|bottom"}, {"offset", "-3,7"}}},
        {"scheme", {}},
        {"color", {{"name", "c"}, {"color", "#123456"}}},
        {"size", {{"name", "margin"}, {"value", "-12"}}},
        {"translations", {{"file", "lang/de.xml"}}},
        {"row", {{"width", "10"}, {"height", "20"}, {"margin", "3"}}},
        {"col", {{"width", "-1"}, {"height", "2"}, {"margin", "0"}}},
        {"font", {{"name", "F"}, {"face", "DejaVu Sans"}, {"size", "13"}, {"style", "bold|italic"}, {"color", "#FF8000"}}},
        {"group", {{"name", "G"}, {"style", "fixedsize|floating"}, {"title", "Gruppe"}, {"sizelimit", "1,2,300,*"}}},
        {"variant", {{"condition", "NOT Wide"}}},
        {"view", {{"name", "V"}, {"rect", "1,2,31,42"}, {"attach", "right"}, {"title", "Titel"}, {"tip", "Tipp"}, {"cursor", "Grab"}}},
        {"template", {{"name", "T"}, {"size", "0,0,200,100"}, {"background", "B"}, {"shape", "Sh"}, {"buttons", "ok|cancel"},
                      {"style", "panelstyle"}, {"help", "topic"}}},
        {"control", {{"name", "Ctl"}, {"class", "Meter"}, {"rect", "0,0,10,10"}, {"color", "red"}, {"ß", "ü"}}},
        {"groupview", {{"name", "GV"}, {"style", "vertical|resize"}}},
        {"button", {{"name", "OK"}, {"title", "Gut"}}},
        {"helpbutton", {{"name", "Help"}, {"locator", "book:page"}}},
        {"switch", {{"name", "Sw"}, {"style", "on|rollover"}, {"bitmap", "B"}, {"icon", "I"}, {"blink", "K"},
                    {"onMouseup", "A"}, {"onSwitchoff", "A2"}}},
        {"switch", {{"name", "NoEvents"}, {"style", "push"}}},
        {"checkbox", {{"name", "Cb"}, {"style", "cross|radio"}, {"bitmap", "B"}}},
        {"radiobutton", {{"name", "Rb"}}},
        {"radiogroup", {{"name", "Rg"}, {"align", "horiz"}, {"spacing", "4"}, {"bitmaps", "a,b"}}},
        {"scrollbar", {{"name", "Sb"}, {"style", "vertical"}, {"bitmaps", "s"}}},
        {"titlebar", {{"name", "Tb"}}},
        {"slider", {{"name", "Sl"}, {"style", "vertical|jump"}, {"handle", "H"}, {"background", "Bg"}, {"offset", "2,3"},
                    {"defaultval", "17"}, {"stripcolor", "#00FF00"}}},
        {"knob", {{"name", "Kn"}, {"style", "popup-slider"}, {"handle", "H"}, {"background", "Bg"}, {"offset", "4,5"},
                  {"defaultval", "-3"}}},
        {"knob", {{"name", "Strip"}, {"bitmap", "F"}, {"defaultval", "9"}}},
        {"text", {{"name", "Tx"}, {"style", "border|led"}, {"just", "right|top"}, {"bgcolor", "#010203"}, {"displaywidth", "12"}}},
        {"edit", {{"name", "Ed"}, {"style", "no-clipboard"}, {"just", "left"}}},
        {"valuebox", {{"name", "Vb"}, {"style", "border|no-updown"}, {"defaultval", "5"}, {"bgcolor", "#FFFFFF"}}},
        {"rationalbox", {{"name", "Ra"}, {"style", "border"}}},
        {"updownbox", {{"name", "Ud"}, {"style", "leftright|repeat"}}},
        {"optmenu", {{"name", "Om"}, {"style", "transparent|commandmenu"}}},
        {"opttoggle", {{"name", "Ot"}, {"style", "locking"}}},
        {"image", {{"name", "Im"}, {"bitmap", "B"}, {"style", "animate"}}},
        {"label", {{"name", "Lb"}, {"just", "right"}, {"style", "autowidth"}, {"title", "Etikett"}}},
        {"expandable", {{"name", "Ex"}, {"style", "exchange"}, {"expandtemplate", "T2"}, {"switch-bitmap", "sb"},
                        {"switch-icon", "si"}, {"switch-pos", "3,4"}}},
        {"rowcol", {{"name", "Rc"}, {"style", "horizontal|clip"}, {"spacing", "1,2,3,4"}}},
        {"rack", {{"name", "Rk"}, {"style", "vertical"}, {"spacing", "5,6,7,8"}}},
        {"bitmapscale", {{"name", "Bs"}, {"style", "vertical|manipulate"}, {"segmentsize", "4"}, {"maximum", "Max"},
                         {"bitmap", "B"}, {"background", "Bg"}, {"offset", "1,1"}}},
        {"bitmapdisplay", {{"name", "Bd"}, {"bitmap", "B"}}},
        {"decor", {{"name", "De"}, {"style", "groupframe"}, {"bgcolor", "#0A0B0C"}}},
        {"decor", {{"name", "Plain"}, {"style", "dialogframe"}}},
        {"listbox", {{"name", "Li"}, {"style", "vscroll|border"}}},
        {"progressbar", {{"name", "Pb"}}},
        {"bitmapradiobutton", {{"name", "Br"}, {"rect", "0,0,5,5"}}},
    };
    std::vector<bool> seen(kSkinKindCount, false);
    for (const KindCase& c : cases) {
        std::unique_ptr<UIElement> original(createSkinElement(c.tag, attrs(c.pairs)));
        ASSERT_NE(original, nullptr) << c.tag;
        // Stops at a case whose attributes make no valid element, so that a null from the read
        // below points to the record code and not to the table.
        ASSERT_TRUE(original->isValid()) << c.tag;
        // Children go along, in order.
        original->addChild(createSkinElementByKind(kSkinComment));
        // The two children differ in kind and name, so a swapped, doubled or lost child changes
        // the dump.
        original->getChild(0)->setName("first");
        original->addChild(createSkinElement("info", attrs({{"name", "second"}, {"value", "v"}})));
        std::unique_ptr<UIElement> read = roundTrip(original.get());
        ASSERT_NE(read, nullptr) << c.tag;
        EXPECT_EQ(read->getKind(), original->getKind());
        EXPECT_EQ(dump(read.get()), dump(original.get())) << c.tag;
        seen[size_t(original->getKind())] = true;
    }
    // The comment has no tag of its own in the parser's table.
    std::unique_ptr<UIElement> comment(createSkinElementByKind(kSkinComment));
    comment->setName("a note");
    EXPECT_EQ(dump(roundTrip(comment.get()).get()), dump(comment.get()));
    seen[kSkinComment] = true;
    // The comparison works in both directions: a kind with a class needs a case, and a kind
    // without one must give null from the factory.
    for (int32_t kind = 0; kind < kSkinKindCount; ++kind) {
        std::unique_ptr<UIElement> made(createSkinElementByKind(kind));
        EXPECT_EQ(made != nullptr, bool(seen[size_t(kind)])) << "kind " << kind << " has a class and a case";
    }
}

// Some fields are lost on purpose in the record: an include's condition, a row's attachment, a
// progress bar's style and a view's size expression. Each comes back empty or 0, while the numbers
// worked out from a size expression are kept.
TEST_F(CompiledSkin, WhatARecordDoesNotStore)
{
    std::unique_ptr<UIElement> include(createSkinElement("include", attrs({{"file", "f.xml"}, {"condition", "Wide"}})));
    // The element read back belongs to a temporary that lives to the end of this statement, so the
    // field has to be looked at within the same expression. Keeping the raw pointer for a later
    // line would leave it dangling.
    EXPECT_TRUE(static_cast<UIIncludeElement*>(roundTrip(include.get()).get())->condition.isEmpty());
    std::unique_ptr<UIElement> row(createSkinElement("row", attrs({{"width", "4"}, {"attach", "right"}})));
    EXPECT_EQ(static_cast<UIRowElement*>(roundTrip(row.get()).get())->attachment, 0);
    // Shows that the attribute did set the field in the original; otherwise the 0 read back would
    // prove nothing.
    EXPECT_NE(static_cast<UIRowElement*>(row.get())->attachment, 0);
    std::unique_ptr<UIElement> bar(createSkinElement("progressbar", attrs({{"name", "P"}, {"style", "border|nodigits"}})));
    EXPECT_EQ(static_cast<UIProgressBarElement*>(roundTrip(bar.get()).get())->style, 0);
    std::unique_ptr<UIElement> view(createSkinElement("view", attrs({{"name", "V"}, {"size", "Other.right+4,0,10,10"}})));
    auto* sized = static_cast<UIViewElement*>(view.get());
    // Set by hand to numbers that the expression "Other.right+4,0,10,10" does not contain, so
    // finding 7, 8 and 9 again proves that the fields themselves were stored and not worked out
    // from the text.
    sized->position = UPoint(7, 8);
    sized->width = 9;
    std::unique_ptr<UIElement> back = roundTrip(view.get());
    auto* resolved = static_cast<UIViewElement*>(back.get());
    EXPECT_TRUE(resolved->sizeExpression.isEmpty());
    EXPECT_EQ(resolved->position, UPoint(7, 8));
    EXPECT_EQ(resolved->width, 9);
    // A row-column's reserved word is stored though no attribute shows it.
    std::unique_ptr<UIElement> rowcol(createSkinElement("rowcol", attrs({{"name", "R"}, {"style", "vertical"}})));
    static_cast<UIRowColElement*>(rowcol.get())->reserved = 0x1234;
    // The dump cannot show this field, so the test compares it directly.
    EXPECT_EQ(static_cast<UIRowColElement*>(roundTrip(rowcol.get()).get())->reserved, 0x1234);
}

// A bitmap of that depth whose every byte is a function of its place.
UDIBitmap* patterned(int32_t width, int32_t height, int32_t depth)
{
    auto* bitmap = new UDIBitmap(UPoint(width, height), depth);
    // Counts whole rows as they lie in memory, padding included, so no byte of the buffer is left
    // unset. The values wrap at 256: at depth 8, byte 0 is 8, byte 1 is 15 and byte 36 would be
    // 260, kept as 4. Adding the depth makes the pattern differ from one depth to the next.
    const int64_t count = int64_t(bitmap->getRowBytes()) * height;
    for (int64_t i = 0; i < count; ++i)
        bitmap->getPixelBase()[i] = uint8_t(i * 7 + depth);
    return bitmap;
}

// Five pixels is an awkward width: at 4 bits a row ends in the middle of a byte, and at 24 bits it
// takes 15 bytes, which is no multiple of four. A mistake in the row length therefore shifts the
// later rows and shows up as wrong bytes.
TEST_F(CompiledSkin, EmbeddedBitmapsKeepTheirPixelsAtEveryDepth)
{
    for (int32_t depth : {4, 8, 24, 32})
        for (const char* tag : {"bitmap", "filmstrip", "section"}) {
            // One list serves all three tags: framecount is there for the film strip and rect for
            // the section.
            std::unique_ptr<UIElement> element(createSkinElement(
                tag, attrs({{"name", "B"}, {"path", "b.png"}, {"mask", "#FF00FF"}, {"alpha", "#40"},
                            {"framecount", "3"}, {"rect", "0,0,2,2"}})));
            auto* bitmapElement = static_cast<UIBitmapElement*>(element.get());
            bitmapElement->setBitmap(patterned(5, 3, depth));
            std::string bytes;
            std::unique_ptr<UIElement> read = roundTrip(element.get(), &bytes);
            ASSERT_NE(read, nullptr) << tag << " " << depth;
            auto* dib = dynamic_cast<UDIBitmap*>(static_cast<UIBitmapElement*>(read.get())->getBitmap());
            ASSERT_NE(dib, nullptr);
            EXPECT_EQ(dib->getWidth(), 5);
            EXPECT_EQ(dib->getHeight(), 3);
            EXPECT_EQ(dib->getDepth(), depth);
            // Alpha and mask were given to the element as attributes, yet they are checked on the
            // bitmap: the reader has to hand them on to the pixels it has just made.
            EXPECT_EQ(dib->alpha, 0x40);
            EXPECT_TRUE(dib->hasTransparentColor());
            const int64_t count = int64_t(dib->getRowBytes()) * 3;
            // Has to be an ASSERT, since the loop below indexes both buffers with this count and
            // would run past the original's end if the bitmap read back had longer rows.
            ASSERT_EQ(count, int64_t(raster::PixelMap::rowBytesFor(5, depth)) * 3);
            // Differences are counted and reported once instead of byte by byte. At 32 bits the
            // first byte of each pixel is left out, so 5 of the 20 bytes in a row are not
            // compared.
            int wrong = 0;
            auto* source = static_cast<UDIBitmap*>(bitmapElement->getBitmap());
            // The key colour makes a 32-bit bitmap's alpha bytes its mask.
            for (int64_t i = 0; i < count; ++i)
                wrong += (depth != 32 || i % 4 != 0) && dib->getPixelBase()[i] != source->getPixelBase()[i];
            EXPECT_EQ(wrong, 0) << tag << " " << depth;
        }
}

// The bytes of a "bitmap" record whose embedded bitmap has these fields, and pixel bytes.
std::string bitmapRecord(int32_t tag, int32_t width, int32_t height, int32_t depth, int32_t count, int64_t bytes)
{
    Bytes b;
    // The fields before the tag are the base data, the path and the values of a bitmap without
    // mask or alpha. Only the known tag is followed by size, depth, count and pixels; with any
    // other the child count comes next. The count and the number of bytes really written are
    // separate arguments, so a record can promise more than it holds.
    b.i32(int32_t(kCompiledSkinElement)).i32(kSkinBitmap).str("B").str("").str("b.png").i32(0).i16(-1).i32(tag);
    if (tag == int32_t(kCompiledSkinBitmap))
        b.i32(width).i32(height).i32(depth).i32(count).raw(std::string(size_t(bytes), '\x5A'));
    return b.i32(0).data;
}

// The bounds come in pairs where they can: the widest bitmap reads and one pixel more does not,
// and the byte count must match the rows exactly, neither one less nor one more. A bitmap that
// fails its check makes the whole record null, whereas an unknown tag only means there is no
// bitmap.
TEST_F(CompiledSkin, EmbeddedBitmapBounds)
{
    const int32_t pmbr = int32_t(kCompiledSkinBitmap);
    const int32_t row1 = raster::PixelMap::rowBytesFor(1, 32);
    // At depth 8 a pixel is one byte, so a single row of the greatest width stays small and only
    // the width is on trial. The huge case is different: 8192 * 8192 * 4 is 268435456, the right
    // count for its size, but only 16 bytes of pixels follow, so the reader has to notice that the
    // file is too short.
    const int32_t rowMax = raster::PixelMap::rowBytesFor(raster::PixelMap::kMaxExtent, 8);
    struct Case {
        const char* what;
        std::string bytes;
        bool reads;
        bool hasBitmap;
    } cases[] = {
        {"tag 0: no bitmap", bitmapRecord(0, 0, 0, 0, 0, 0), true, false},
        {"another tag: no bitmap", bitmapRecord(0x12345678, 0, 0, 0, 0, 0), true, false},
        {"1 x 1", bitmapRecord(pmbr, 1, 1, 32, row1, row1), true, true},
        {"width 0", bitmapRecord(pmbr, 0, 1, 32, 0, 0), false, false},
        {"height 0", bitmapRecord(pmbr, 1, 0, 32, 0, 0), false, false},
        {"width -1", bitmapRecord(pmbr, -1, 1, 32, row1, row1), false, false},
        {"widest", bitmapRecord(pmbr, raster::PixelMap::kMaxExtent, 1, 8, rowMax, rowMax), true, true},
        {"one wider", bitmapRecord(pmbr, raster::PixelMap::kMaxExtent + 1, 1, 8, rowMax + 4, rowMax + 4), false, false},
        {"depth 16", bitmapRecord(pmbr, 2, 2, 16, 8, 8), false, false},
        {"depth 1", bitmapRecord(pmbr, 2, 2, 1, 8, 8), false, false},
        {"count one short", bitmapRecord(pmbr, 1, 1, 32, row1 - 1, row1 - 1), false, false},
        {"count one over", bitmapRecord(pmbr, 1, 1, 32, row1 + 1, row1 + 1), false, false},
        {"pixels cut short", bitmapRecord(pmbr, 1, 2, 32, 2 * row1, row1), false, false},
        {"a huge bitmap the file does not hold", bitmapRecord(pmbr, 8192, 8192, 32, 8192 * 8192 * 4, 16), false, false},
        {"too many pixels", bitmapRecord(pmbr, 32767, 32767, 4, 0, 0), false, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<UIElement> read(readElement(c.bytes));
        EXPECT_EQ(read != nullptr, c.reads) << c.what;
        if (read) {
            EXPECT_EQ(static_cast<UIBitmapElement*>(read.get())->getBitmap() != nullptr, c.hasBitmap) << c.what;
        }
    }
}

TEST_F(CompiledSkin, StringsAtTheirBounds)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool reads;
        std::string name;
    };
    // Puts the given bytes where the name's length and text belong. The rest is a well-formed
    // info: its two other strings, both empty, and no children, so a refusal can come only from
    // the name.
    auto named = [](const std::string& lengthAndText) {
        Bytes b;
        b.i32(int32_t(kCompiledSkinElement)).i32(kSkinInfo).raw(lengthAndText).str("").str("").i32(0);
        return b.data;
    };
    // With its closing zero this text has the stored length 10000, the largest that is read. The
    // next case stores 10001 and is refused.
    const std::string longest(9999, 'x');
    // The last counted byte is taken as the terminator whatever it holds, so "abc" with length 3
    // reads as "ab". A zero further forward ends the text, but all counted bytes are still
    // consumed, or the next field would start inside the string. In the last case 20 bytes are
    // promised and only 15 follow: three letters and three fields of four bytes.
    const Case cases[] = {
        {"length 10000", named(Bytes().str(longest).data), true, longest},
        {"length 10001", named(Bytes().i32(10001).raw(std::string(10001, 'x')).data), false, ""},
        {"length 0 is no text", named(Bytes().i32(0).data), false, ""}, // an info needs its name
        {"length -1", named(Bytes().i32(-1).data), false, ""},
        {"no terminator: the last byte is cut", named(Bytes().i32(3).raw("abc").data), true, "ab"},
        {"bytes after a 0 are passed over", named(Bytes().i32(4).raw(std::string("a\0bc", 4)).data), true, "a"},
        {"file ends inside the text", named(Bytes().i32(20).raw("abc").data), false, ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<UIElement> read(readElement(c.bytes));
        EXPECT_EQ(read != nullptr, c.reads) << c.what;
        if (read) {
            EXPECT_EQ(read->getName().text(), c.name) << c.what;
        }
    }
    // A writer refuses what no reader would take.
    auto* out = new FMemoryStream;
    EXPECT_TRUE(writeSkinString(out, CmStr(std::string(9999, 'y').c_str())));
    // 10000 letters need the stored length 10001, so the writer's limit is exactly the reader's
    // and it cannot produce a cache that would be refused later.
    EXPECT_FALSE(writeSkinString(out, CmStr(std::string(10000, 'y').c_str())));
    out->release();
}

TEST_F(CompiledSkin, KindsChildrenAndNesting)
{
    for (int32_t kind : {0, 2, 7, 14, 20, 21, 23, 24, -1, 62, 1000}) {
        const char* why = "";
        EXPECT_EQ(readElement(Bytes().record(kind, "x").data, &why), nullptr) << kind;
        EXPECT_STREQ(why, "element kind without a class") << kind;
    }
    EXPECT_EQ(readElement(Bytes().i32(0x45444F4F).i32(kSkinInfo).data), nullptr);

    const std::string child = Bytes().record(kSkinComment, "c").data;
    // A kind for which the factory has no class. As the second of two children it shows that one
    // bad child fails the parent as well, so no half-filled tree is handed out.
    const std::string bad = Bytes().record(kSkinSkin, "bad").data;
    struct Case {
        const char* what;
        std::string bytes;
        // A null result is turned into -1 before the comparison. No element has that many
        // children, so a failed read cannot be mistaken for an element with none.
        int32_t children; // -1: the read fails
    } cases[] = {
        {"two children", Bytes().record(kSkinHeader, "h", 2).raw(child).raw(child).data, 2},
        {"second child fails", Bytes().record(kSkinHeader, "h", 2).raw(child).raw(bad).data, -1},
        {"count above the children", Bytes().record(kSkinHeader, "h", 3).raw(child).raw(child).data, -1},
        {"negative count", Bytes().record(kSkinHeader, "h", -1).data, -1},
        {"no count", Bytes().i32(int32_t(kCompiledSkinElement)).i32(kSkinHeader).str("h").str("").data, -1},
        // The parser refuses a film strip without frames; a record of one would divide by it.
        {"film strip of 0 frames",
         Bytes().i32(int32_t(kCompiledSkinElement)).i32(kSkinFilmStrip).str("F").str("").str("f.bmp").i32(0).i16(-1)
             .i32(0).i32(0).i32(0).i32(0).i32(100).i32(0).data,
         -1},
        {"control without its class",
         Bytes().i32(int32_t(kCompiledSkinElement)).i32(kSkinControl).str("C").str("").i32(0).i32(0).i32(1).i32(1)
             .i32(0).str("").str("").str("").i32(0).i32(0).data,
         -1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<UIElement> read(readElement(c.bytes));
        EXPECT_EQ(read ? read->getChildCount() : -1, c.children) << c.what;
    }

    // Nesting: the limit, one below and one above.
    auto nested = [](int32_t levels) {
        // A child's record starts right after its parent's count, so nesting is just records in a
        // row: three levels are three records with the counts 1, 1 and 0.
        Bytes b;
        for (int32_t i = 0; i < levels; ++i)
            b.record(kSkinComment, "n", i + 1 < levels ? 1 : 0);
        return b.data;
    };
    // The limit itself still reads and only one level more is refused, with a reason of its own,
    // so the failure is known to come from the depth check and not from running out of bytes.
    for (int32_t levels : {kCompiledSkinMaxDepth - 1, kCompiledSkinMaxDepth, kCompiledSkinMaxDepth + 1}) {
        const char* why = "";
        std::unique_ptr<UIElement> read(readElement(nested(levels), &why));
        EXPECT_EQ(read != nullptr, levels <= kCompiledSkinMaxDepth) << levels;
        if (!read) {
            EXPECT_STREQ(why, "records nest too deep");
        }
    }
}

TEST_F(CompiledSkin, AGeneratedSkinThroughTheWriterAndBack)
{
    UIDescription* parsed = parse(kGeneratedXml);
    ASSERT_NE(parsed, nullptr);
    const std::string bytes = writeSkin(parsed);
    // The framing as the format has it.
    EXPECT_EQ(bytes.substr(0, 8), std::string("CDIU\0\0\x10\x04", 8));
    // The language follows the eight bytes of magic and version as an ordinary string, here length
    // 3 and "de" with its zero. The literal is split after \x03 because d and e are hex digits and
    // would otherwise be read as part of the escape. Eight and seven bytes put the header's tag at
    // offset 15; a longer language name would move it.
    EXPECT_EQ(bytes.substr(8, 7), std::string("\0\0\0\x03" "de\0", 7));
    EXPECT_EQ(bytes.substr(15, 4), "RDHS");

    UIDescription* read = readSkin(bytes, false);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dumpSkin(read), dumpSkin(parsed));
    // The knob sits in a row inside the template, so finding it by name shows that the nested
    // views were rebuilt in their place.
    EXPECT_NE(findViewByName(read->findViewDescription("Main"), "Gain"), nullptr);
    // The scheme record reached the current scheme.
    EXPECT_EQ(UScheme::getCurrentScheme()->getMetric(0), 9);
    // The same again: a read description writes the same bytes.
    EXPECT_EQ(writeSkin(read), bytes);
    read->release();

    // The same full file, read for its header only: the header value is there, while the templates
    // have no children although the file holds one.
    UIDescription* header = readSkin(bytes, true);
    ASSERT_NE(header, nullptr);
    CmStr name;
    EXPECT_TRUE(header->getHeaderValue("Skin-Name", name));
    EXPECT_STREQ(name.text(), "Grüne Bühne");
    EXPECT_EQ(header->getRoot()->getTemplates()->getChildCount(), 0);
    header->release();

    // A file that ends right after the header reads with header only, and only so.
    UIDescription* headerAlone = new UIDescription;
    headerAlone->getRoot()->setHeader(createSkinElementByKind(kSkinHeader));
    headerAlone->getRoot()->getHeader()->addChild(createSkinElement("info", attrs({{"name", "Skin-Name"}, {"value", "H"}})));
    std::string full = writeSkin(headerAlone);
    headerAlone->release();
    // Cuts just before the tag of the resources, the section that follows the header. Were the tag
    // not found, the cut would be the whole file and the full read below would no longer give
    // null.
    const std::string cut = full.substr(0, full.find("CRSR"));
    UIDescription* onlyHeader = readSkin(cut, true);
    ASSERT_NE(onlyHeader, nullptr);
    EXPECT_TRUE(onlyHeader->getHeaderValue("Skin-Name", name));
    onlyHeader->release();
    EXPECT_EQ(readSkin(cut, false), nullptr);

    // Another language's cache is not used.
    UTranslator::instance().resetForTesting("fr");
    // Even a header-only read is refused, so the language is compared before the sections are
    // used.
    EXPECT_EQ(readSkin(bytes, true), nullptr);
    UTranslator::instance().resetForTesting("de");
    parsed->release();
}

// A cache put together byte by byte from the format's tables by another tool (the fuzz
// seed): it reads, and our writer gives the same bytes back.
TEST_F(CompiledSkin, ACacheMadeElsewhereReadsAndWritesBackTheSame)
{
    std::ifstream file(LUMETRA_SOURCE_DIR "/ui/skin/fuzz/compiled_corpus/skin.compiled", std::ios::binary);
    // The extra parentheses around the first iterator keep this a variable; without them the line
    // would declare a function. A file that cannot be opened gives an empty text, which the next
    // line catches.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    // Has to be the language stored in the file, since a cache of another language is refused.
    UTranslator::instance().resetForTesting("us");
    UIDescription* read = readSkin(bytes, false);
    ASSERT_NE(read, nullptr);
    auto* knob = dynamic_cast<UIKnobElement*>(findViewByName(read->findViewDescription("Main"), "Gain"));
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->defaultValue, 64);
    EXPECT_STREQ(knob->bitmap.text(), "Strip");
    auto* strip = read->findBitmapElement("Strip");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(static_cast<UIFilmStripElement*>(strip)->frameCount, 4);
    ASSERT_NE(strip->getBitmap(), nullptr);
    EXPECT_EQ(strip->getBitmap()->getDepth(), 8);
    EXPECT_EQ(writeSkin(read), bytes);
    read->release();
}

// Three kinds of damage: the file cut at every length, every byte changed in three ways, and extra
// bytes at the end. A cut or lengthened file must always give null. For a changed byte the test
// asks only that the read ends properly and that what it returns can be released.
TEST_F(CompiledSkin, DamagedCachesGiveNullCleanly)
{
    UIDescription* parsed = parse(kGeneratedXml);
    ASSERT_NE(parsed, nullptr);
    const std::string bytes = writeSkin(parsed);
    parsed->release();
    // Every prefix is a cut-short file.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(readSkin(bytes.substr(0, n), false), nullptr) << n;
    // Every single-byte change reads cleanly: a framing byte, count or length gives null,
    // a changed letter of a text may read as another skin.
    int refused = 0;
    // The three masks flip the lowest bit, the highest bit and all bits. A length byte of 3 thus
    // becomes 2, then 0x83, then 0xFC: a little too short, and far too long in two ways.
    for (size_t i = 0; i < bytes.size(); ++i)
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
            std::string mutated = bytes;
            mutated[i] = char(uint8_t(mutated[i]) ^ flip);
            UIDescription* read = readSkin(mutated, false);
            refused += read == nullptr;
            if (read)
                read->release();
        }
    // No exact number is expected, since it depends on how many of the bytes are letters of a
    // text, where a change may still read.
    EXPECT_GT(refused, 0);
    // Bytes after the templates mean the sections were not what they seemed.
    EXPECT_EQ(readSkin(bytes + std::string(4, '\0'), false), nullptr);
    // A wrong magic or version.
    for (size_t i : {size_t(0), size_t(7)}) {
        // Offset 0 is the first byte of the magic and offset 7 the last byte of the version, so
        // even a version higher by one is refused. A header-only read is enough, because both
        // stand before the first section.
        std::string mutated = bytes;
        mutated[i] = char(mutated[i] + 1);
        EXPECT_EQ(readSkin(mutated, true), nullptr) << i;
    }
}

// --- files ------------------------------------------------------------------------------------

void setTime(const std::string& path, time_t seconds)
{
    // Sets access and modification time alike, with no fraction of a second, so that "equal" in
    // the tests below means equal to the last digit.
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void writeText(const std::string& path, const char* text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary that closes at the end of the line. The text is therefore on disk
    // before a later setTime, which a delayed write would undo.
    std::ofstream(path) << text;
}

class CompiledSkinFiles : public CompiledSkin {
protected:
    std::string cachePathOf(const std::string& skin)
    {
        FNPath* cache = compiledSkinFile(FNPath(skin.c_str(), kPathFile));
        std::string path = cache->nativePath();
        cache->release();
        return path;
    }
    // Writes the skin's cache from its XML, then sets both times.
    void makeCache(const std::string& skin, time_t skinTime, time_t cacheTime)
    {
        // Loading a skin writes its cache as a side effect, so the cache comes from the same path
        // the program takes. The times are set afterwards, since the load gives the cache the
        // present time.
        ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(skin.c_str(), kPathFile)));
        const std::string cache = cachePathOf(skin);
        ASSERT_TRUE(std::filesystem::exists(cache));
        setTime(skin, skinTime);
        setTime(cache, cacheTime);
    }
    // Reads only the header, which is enough to learn whether the cache is accepted, as its age is
    // judged for a header-only read too.
    static bool used(const std::string& skin)
    {
        UIDescription* read = loadCompiledSkin(FNPath(skin.c_str(), kPathFile), true);
        if (read)
            read->release();
        return read != nullptr;
    }
    TempFolder temp_;
};

TEST_F(CompiledSkinFiles, TheCacheFileIsNamedAfterTheSkinsFolder)
{
    // Each step multiplies the sum by 4 and adds the byte and 5000. For "abc" that is 97 + 5000 =
    // 5097, then 20388 + 98 + 5000 = 25486, then 101944 + 99 + 5000 = 107043, which is 0x1A223.
    EXPECT_EQ(compiledSkinHash("abc"), 0x0001A223u);
    // Bytes above 0x7F count negative; the sum wraps.
    EXPECT_EQ(compiledSkinHash("\xC3"), uint32_t(-61 + 5000));
    // Works the same sum out in unsigned 32-bit arithmetic, where overflow is defined to wrap.
    // Forty steps of times four run far past 32 bits, so this fails if the hash is ever kept in a
    // wider type or cut off at a maximum.
    EXPECT_EQ(compiledSkinHash(std::string(40, 'z').c_str()), [] {
        uint32_t h = 0;
        for (int i = 0; i < 40; ++i)
            h = h * 4 + 'z' + 5000;
        return h;
    }());
    FNPath skin;
    skin.setName("skin.xml");
    skin.setFolder("abc");
    FNPath* cache = compiledSkinFile(skin);
    char expected[64];
    // Hashes the folder as the path object gives it back, not the "abc" put in, because the object
    // may hold it in another form. The FPath further down returns "abc" unchanged, which allows
    // the whole name to be compared as a literal with its leading zeros.
    std::snprintf(expected, sizeof expected, "%08X_skin.xml.compiled", compiledSkinHash(skin.getFolder()));
    EXPECT_STREQ(cache->getName(), expected);
    EXPECT_EQ(std::filesystem::path(cache->nativePath()).parent_path(),
              folders_.root() / "data" / "Lumetra" / "Compiled Skins");
    EXPECT_TRUE(std::filesystem::is_directory(folders_.root() / "data" / "Lumetra" / "Compiled Skins"));
    cache->release();
    FPath abc("skin.xml", "abc");
    CmStr folder;
    abc.copyFolder(folder);
    char name[64];
    std::snprintf(name, sizeof name, "%08X_%s.compiled", compiledSkinHash(folder.text()), abc.getName());
    EXPECT_STREQ(name, "0001A223_skin.xml.compiled");
}

TEST_F(CompiledSkinFiles, UsedWhileNotOlderThanTheSkin)
{
    const std::string skin = temp_ / "Grüne Haut/skin.xml";
    writeText(skin, kGeneratedXml);
    writeText(temp_ / "Grüne Haut/more.xml", "<skin/>");
    // Older than every cache time in the table, so the first three cases turn on the skin's own
    // time alone.
    setTime(temp_ / "Grüne Haut/more.xml", 1000);
    const struct {
        const char* what;
        time_t cacheTime;
        bool used;
    } cases[] = {{"equal times", 5000, true}, {"one second newer", 5001, true}, {"one second older", 4999, false}};
    for (const auto& c : cases) {
        makeCache(skin, 5000, c.cacheTime);
        EXPECT_EQ(used(skin), c.used) << c.what;
    }
    // An include changed after the cache was written; one changed at the same second is not.
    makeCache(skin, 5000, 6000);
    // The skin stays at 5000 and the cache at 6000 from here on, so only the include decides: at
    // 6000 the cache is used, at 6001 it is not.
    setTime(temp_ / "Grüne Haut/more.xml", 6000);
    EXPECT_TRUE(used(skin));
    setTime(temp_ / "Grüne Haut/more.xml", 6001);
    EXPECT_FALSE(used(skin));
    // Without the skin or without the cache nothing is used.
    std::filesystem::remove(cachePathOf(skin));
    EXPECT_FALSE(used(skin));
    EXPECT_FALSE(used(temp_ / "none/skin.xml"));
}

TEST_F(CompiledSkinFiles, AnArchiveSkinGetsNoIncludeCheck)
{
    SkinFolder folder;
    const std::string archive = folder.archivePath();
    UIDescription* parsed = parse(kGeneratedXml);
    // Saved directly instead of through the wizard, so the cache surely holds a skin with an
    // include, whatever the archive itself contains.
    ASSERT_TRUE(saveCompiledSkin(FNPath(archive.c_str(), kPathFile), parsed));
    parsed->release();
    setTime(archive, 5000);
    setTime(cachePathOf(archive), 5000);
    // The archive's folder holds a file of the include's name, newer than the cache.
    writeText(std::filesystem::path(archive).parent_path() / "more.xml", "<skin/>");
    setTime(std::filesystem::path(archive).parent_path() / "more.xml", 9000);
    EXPECT_TRUE(used(archive));
    // The same skin as XML in that folder is checked.
    const std::string xml = std::filesystem::path(archive).parent_path() / "skin.xml";
    writeText(xml, kGeneratedXml);
    makeCache(xml, 5000, 5000);
    // The counterpart that gives the archive case its meaning: same skin text, same times and the
    // same include at 9000, but now as an XML file, and the cache at 5000 is refused.
    EXPECT_FALSE(used(xml));
}

// No more.xml is written beside this skin. The load succeeds all the same and its cache is
// accepted, so an include that is not there does not make a cache count as old.
TEST_F(CompiledSkinFiles, TheWizardWritesTheCacheAndAFullReadBuildsTheSameTree)
{
    const std::string skin = temp_ / "Ünïcode skin/skin.xml";
    writeText(skin, kGeneratedXml);
    ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(skin.c_str(), kPathFile)));
    const std::string expected = dumpSkin(UIWizard::instance().getDescription());
    UIDescription* cached = loadCompiledSkin(FNPath(skin.c_str(), kPathFile), false);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(dumpSkin(cached), expected);
    cached->release();
    // A damaged cache is refused, and the next load writes it anew.
    const std::string cache = cachePathOf(skin);
    // Cutting the file also gives it a new modification time, so the refusal that follows is due
    // to the damage and not to its age.
    std::filesystem::resize_file(cache, std::filesystem::file_size(cache) / 2);
    EXPECT_EQ(loadCompiledSkin(FNPath(skin.c_str(), kPathFile), false), nullptr);
    ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(skin.c_str(), kPathFile)));
    cached = loadCompiledSkin(FNPath(skin.c_str(), kPathFile), false);
    ASSERT_NE(cached, nullptr);
    cached->release();
    // No temporary file stays beside it.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(cache).parent_path()))
        entries += entry.is_regular_file();
    // The folder belongs to this test alone and one skin was loaded, twice. A second file would be
    // a leftover of the writing or a cache under another name.
    EXPECT_EQ(entries, 1);
}

}} // namespace
} // namespace lumetra::testing
