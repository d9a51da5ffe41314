/*
 * Holds the notation symbols on offer, what the user has picked, and the user's own symbol and
 * word lists. Symbols enter through addSymbol and stay owned here. A palette button's tag reaches
 * update, then pick, which turns it into a current symbol or word and notifies the dependents. The
 * picks are plain pointers into the owned lists, so code that drops a picked entry must clear the
 * pick as well. Settings hooks load and save the two user lists through instance() and
 * FXmlArchive.
 */
#include "score/data/ScSymbolPalette.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslator.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "score/data/ScGeometry.h"
#include "ui/controls/UValue.h"

#include <cstring>

namespace lumetra {

namespace {

// Indexed by group number, so the order must not change.
constexpr const char* kGroupNames[ScSymbolPalette::kGroupCount] = {
    "Clef etc.", "Note Symbols", "Dynamics", "Line / Trill", "Graphics", "Other", "Layout", "Global Symbols", "Words",
    "Custom",
};

// Returned by reference so that instance() and resetForTesting() share one slot.
ScSymbolPalette*& paletteHandle()
{
    static ScSymbolPalette* palette = nullptr;
    return palette;
}

// A member sub-tree made from an object, and an object restored from one when it is there.
void saveSubTree(FAttributes& attributes, const char* key, CmObject& object)
{
    auto* tree = new FAttributes();
    object.saveAttributes(*tree);
    attributes.setAttributes(key, tree, true);
}

void loadSubTree(FAttributes& attributes, const char* key, CmObject& object)
{
    if (FAttributes* tree = attributes.getAttributes(key))
        object.loadAttributes(*tree);
}

// Looks the palette up at call time rather than holding a pointer, so the hook still works after
// resetForTesting() has dropped the old palette.
void loadPaletteHook() { ScSymbolPalette::instance().loadFile(); }

void savePaletteHook()
{
    std::string reason;
    if (!ScSymbolPalette::instance().saveFile(&reason))
        FDefaultPool::reportSaveFailure(FXmlArchive::fileNameOf(ScSymbolPalette::kFileName), reason);
}

} // namespace

const char* scorePaletteGroupName(int32_t group)
{
    if (group < 0 || group >= ScSymbolPalette::kGroupCount)
        return "";
    return UTranslator::instance().translate(kGroupNames[group]);
}

// --- symbols --------------------------------------------------------------------------------

int16_t ScGraficSymbol::getInsertMode() const
{
    // These two codes give 0 whatever the placement. Any other code falls to the base rule: code
    // 90 gives 3 with placement 0 and 1 with placement -1.
    if (graphicCode == kFreeCodes[0] || graphicCode == kFreeCodes[1])
        return 0;
    return ScSymbol::getInsertMode();
}

// --- ScSymbolDesc ---------------------------------------------------------------------------

bool ScSymbolDesc::isEqual(const CmObject* other) const
{
    const auto* desc = dynamic_cast<const ScSymbolDesc*>(other);
    return desc && desc->tag == tag;
}

bool ScSymbolDesc::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt32(tag);
}

bool ScSymbolDesc::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int32_t value = 0;
    if (!s || !s->readInt32(value))
        return false;
    tag = value;
    return true;
}

bool ScSymbolDesc::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Tag", tag);
    return true;
}

bool ScSymbolDesc::loadAttributes(FAttributes& attributes)
{
    return attributes.getInt32("Tag", tag);
}

// --- ScWordPaletteEntry ---------------------------------------------------------------------

ScWordPaletteEntry::ScWordPaletteEntry() { font.userName = "Untitled"; }

bool ScWordPaletteEntry::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && font.write(archive) && s->writeInt16(wordType);
}

bool ScWordPaletteEntry::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // Both parts go into locals, so a record that breaks off changes nothing. The local font
    // starts as the default one, so a name the table lacks ends as the default font, not as this
    // entry's former one.
    ScNamedFontDesc in;
    int16_t type = 0;
    if (!s || !in.read(archive) || !s->readInt16(type))
        return false;
    font = in;
    wordType = type;
    return true;
}

bool ScWordPaletteEntry::saveAttributes(FAttributes& attributes)
{
    saveSubTree(attributes, "Text", font);
    attributes.setInt("Type", wordType);
    return true;
}

bool ScWordPaletteEntry::loadAttributes(FAttributes& attributes)
{
    // An entry without its text is no entry: the list stops there.
    if (!attributes.getAttributes("Text"))
        return false;
    loadSubTree(attributes, "Text", font);
    attributes.getInt16("Type", wordType);
    return true;
}

// --- UserPalette, UserText ------------------------------------------------------------------

UserPalette::UserPalette() : CmArray(10, 10) { setOwnershipMode(kModeOwned); }

bool UserPalette::saveAttributes(FAttributes& attributes)
{
    saveMembers(attributes, "Symbol", *this);
    return true;
}

bool UserPalette::loadAttributes(FAttributes& attributes)
{
    restoreMembers(attributes, "Symbol", *this, [] { return new ScSymbolDesc(); });
    return true;
}

UserText::UserText() : CmArray(10, 10)
{
    setOwnershipMode(kModeOwned);
    // Added directly, not through addWord, which would refuse the second of these equal entries.
    for (int32_t i = 0; i < kDefaultWords; ++i)
        add(new ScWordPaletteEntry());
}

bool UserText::saveAttributes(FAttributes& attributes)
{
    saveMembers(attributes, "Text", *this);
    return true;
}

bool UserText::loadAttributes(FAttributes& attributes)
{
    restoreMembers(attributes, "Text", *this, [] { return new ScWordPaletteEntry(); });
    return true;
}

// --- ScSymbolPalette ------------------------------------------------------------------------

ScSymbolPalette::ScSymbolPalette() = default;

ScSymbolPalette::~ScSymbolPalette()
{
    // The representatives are borrowed from symbols_, so their list goes first, while the symbols
    // still exist.
    if (representatives_)
        representatives_->release();
    if (symbols_)
        symbols_->release();
}

ScSymbolPalette& ScSymbolPalette::instance()
{
    ScSymbolPalette*& palette = paletteHandle();
    if (!palette)
        palette = new ScSymbolPalette();
    return *palette;
}

// References and symbol pointers taken from the old palette must not be used after this. The next
// instance() starts without symbols.
void ScSymbolPalette::resetForTesting()
{
    ScSymbolPalette*& palette = paletteHandle();
    if (palette)
        palette->release();
    palette = nullptr;
}

void ScSymbolPalette::addSymbol(ScSymbol* symbol)
{
    if (!symbol)
        return;
    // Both lists are made together, so a check of one answers for the other. Only symbols_ owns;
    // representatives_ holds some of the same pointers a second time.
    if (!symbols_) {
        symbols_ = new CmArray(124, 32);
        symbols_->setOwnershipMode(CmContainer::kModeOwned);
        representatives_ = new CmArray(24, 4);
        representatives_->setOwnershipMode(CmContainer::kModeNone);
    }
    symbols_->add(symbol);
    // Symbols added with ids 5, 7, 5, 0 are all kept, but only the first 5 and the 7 represent.
    // The early return skips just this second list, as the symbol is already stored.
    if (symbol->id != 0) {
        const int32_t id = symbol->id;
        for (int32_t i = 0; i < representatives_->getCount(); ++i)
            if (static_cast<ScSymbol*>(representatives_->at(i))->id == id)
                return;
        representatives_->add(symbol);
    }
}

ScSymbol* ScSymbolPalette::representative(int32_t index) const
{
    return representatives_ && index >= 0 && index < representatives_->getCount()
               ? static_cast<ScSymbol*>(representatives_->at(index))
               : nullptr;
}

// Scans from the front and returns the first match, so order decides between symbols with equal
// keys. Null before the first addSymbol.
ScSymbol* ScSymbolPalette::findSymbol(const std::function<bool(const ScSymbol&)>& accepts) const
{
    for (int32_t i = 0; symbols_ && i < symbols_->getCount(); ++i)
        if (auto* symbol = static_cast<ScSymbol*>(symbols_->at(i)); accepts(*symbol))
            return symbol;
    return nullptr;
}

ScSymbol* ScSymbolPalette::findByTag(uint32_t tag) const
{
    return findSymbol([tag](const ScSymbol& s) { return s.tag() == tag; });
}

ScSymbol* ScSymbolPalette::findByElementClass(const char* className) const
{
    if (!className)
        return nullptr;
    return findSymbol([className](const ScSymbol& s) {
        const char* own = s.getElementClass();
        return own && std::strcmp(own, className) == 0;
    });
}

ScSymbol* ScSymbolPalette::findByCodeAndType(int32_t key) const
{
    // For a glyph of 0 or more the key equals the tag: group 2, glyph 5 gives 131077 in both. With
    // glyph -1 the key is -1 for any group, so the group no longer tells such symbols apart.
    return findSymbol([key](const ScSymbol& s) { return s.codeTypeKey() == key; });
}

bool ScSymbolPalette::getCurrentWordStyle(ScTextStyle& style) const
{
    // Reset before the test, so the caller gets the default style even when no word is picked and
    // the result is false.
    resetScoreTextStyle(style);
    if (!currentWord_)
        return false;
    currentWord_->font.toStyle(style);
    style.text = currentWord_->font.userName;
    return true;
}

void ScSymbolPalette::update(CmObject* sender, int32_t)
{
    // The conversion keeps the low 32 bits, so a negative 32-bit tag arrives with kWordTag set:
    // -2147483646 becomes 0x80000002, word 2.
    if (auto* value = dynamic_cast<UValue*>(sender))
        pick(uint32_t(value->getTag()));
}

void ScSymbolPalette::pick(uint32_t tag)
{
    if (tag & kWordTag) {
        // The index is what remains below the top bit: 0x80000002 gives 2, the third word. It is
        // narrowed only once it is known to be within the list.
        const auto index = int64_t(tag & ~kWordTag);
        currentWord_ = index < userText_.getCount() ? static_cast<ScWordPaletteEntry*>(userText_.at(int32_t(index)))
                                                    : nullptr;
        currentSymbol_ = nullptr;
        if (currentWord_) {
            // A word of type 1 needs a text symbol with negative placement, other types one with
            // placement 0 or more. When no such symbol was added, the word stays picked and the
            // symbol is null.
            const bool attached = currentWord_->wordType == 1;
            currentSymbol_ = findSymbol([attached](const ScSymbol& s) {
                const char* own = s.getElementClass();
                return own && std::strcmp(own, "ScTextEl") == 0 && (s.placementCode < 0) == attached;
            });
        }
    } else {
        currentSymbol_ = findByTag(tag);
        currentWord_ = nullptr;
    }
    changed(1);
}

// Only text and kind are compared, so a word that differs just in its font counts as present and
// yields -1.
int32_t ScSymbolPalette::addWord(const ScWordPaletteEntry& word)
{
    for (int32_t i = 0; i < userText_.getCount(); ++i)
        if (const auto* entry = dynamic_cast<const ScWordPaletteEntry*>(userText_.at(i));
            entry && entry->wordType == word.wordType && entry->font.userName.compare(word.font.userName) == 0)
            return -1;
    userText_.add(new ScWordPaletteEntry(word));
    changed(1);
    return userText_.getCount() - 1;
}

bool ScSymbolPalette::removeWord(const ScWordPaletteEntry* word)
{
    for (int32_t i = 0; word && i < userText_.getCount(); ++i) {
        // Compared by address, not by content, because equal entries can occur, such as the
        // "Untitled" ones of a new list.
        if (userText_.at(i) != word)
            continue;
        // Cleared before the removal, as the list owns the entry. After removeAt the caller's
        // pointer must not be used either.
        if (currentWord_ == word)
            currentWord_ = nullptr;
        userText_.removeAt(i);
        changed(1);
        return true;
    }
    return false;
}

bool ScSymbolPalette::saveAttributes(FAttributes& attributes)
{
    saveSubTree(attributes, "UserPalette", userPalette_);
    saveSubTree(attributes, "UserText", userText_);
    return true;
}

bool ScSymbolPalette::loadAttributes(FAttributes& attributes)
{
    // The picked word may go with the list it is in.
    currentWord_ = nullptr;
    loadSubTree(attributes, "UserPalette", userPalette_);
    loadSubTree(attributes, "UserText", userText_);
    return true;
}

bool ScSymbolPalette::saveFile(std::string* reason) { return FXmlArchive::saveFile(kFileName, kRootTag, this, reason); }

bool ScSymbolPalette::loadFile() { return FXmlArchive::loadFile(kFileName, kRootTag, this); }

void registerScoreSymbolPaletteClasses()
{
    // Symbol classes have no default constructor, so they get null instead of a creator.
    registerClass<ScSymbol>(CmObject::classRecord(), nullptr);
    registerClass<ScGraficSymbol>(ScSymbol::classRecord(), nullptr);
    registerClass<TextSymbol>(ScSymbol::classRecord(), nullptr);
    registerClass<ScSlurSymbol>(ScSymbol::classRecord(), nullptr);
    registerClass<ScSymbolDesc>(CmObject::classRecord(), &createDefaultInstance<ScSymbolDesc>);
    registerClass<ScWordPaletteEntry>(CmObject::classRecord(), &createDefaultInstance<ScWordPaletteEntry>);
    registerClass<UserPalette>(CmArray::classRecord(), &createDefaultInstance<UserPalette>);
    registerClass<UserText>(CmArray::classRecord(), &createDefaultInstance<UserText>);
    registerClass<ScSymbolPalette>(CmObject::classRecord(), &createDefaultInstance<ScSymbolPalette>);
    // A static initialiser runs once, so registering again does not add the hooks twice. Once
    // dropped, they come back only by calling addScorePaletteSettingsHooks() directly.
    static const bool hooked = (addScorePaletteSettingsHooks(), true);
    (void)hooked;
}

void addScorePaletteSettingsHooks()
{
    FDefaultPool::addLoadHook(&loadPaletteHook);
    FDefaultPool::addSaveHook(&savePaletteHook);
}

} // namespace lumetra
