#pragma once
// The installed skins: the skin manager lists the skin files of the skins folders as skin
// packs (name, author, contact and preview from the skin's header), remembers the one in
// use, offers the list as a string-list value for the skin preference page and has the
// application load a chosen skin later, from the idle loop.

#include "foundation/containers/CmArray.h"
#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class FMessage;
class FNPath;
class FPath;
class UBitmap;
class UIDescription;
class UStringListValue;

class FSkinPack : public CmObject {
    LUMETRA_DECLARE_CLASS(FSkinPack, CmObject)
public:
    // The path is cloned; null leaves the pack without one.
    explicit FSkinPack(const FPath* path = nullptr);
    FSkinPack(const FSkinPack& other);
    FSkinPack& operator=(const FSkinPack&) = delete;
    ~FSkinPack() override;
    CmObject* clone() const override { return new FSkinPack(*this); }

    // Another pack of an equal path; any other object by identity.
    bool isEqual(const CmObject* other) const override;

    // Name, author and contact from the skin's "Skin-Name", "Author" and "Contact" (each
    // kept when its entry is missing), the preview from "Preview-Bitmap".
    void readInfo(UIDescription* description);
    // Retains the bitmap.
    void setPreview(UBitmap* bitmap);
    // The name, " - " and the path's file name.
    void getDisplayName(CmStr& out) const;

    FPath* getPath() const { return path_; }
    // The path when it is a native one; else null.
    FNPath* getNativePath() const;
    UBitmap* getPreview() const { return preview_; }

    CmStr name;
    CmStr author;
    CmStr contact;

private:
    FPath* path_ = nullptr;
    UBitmap* preview_ = nullptr;
};

class FSkinManager : public CmObject {
    LUMETRA_DECLARE_CLASS(FSkinManager, CmObject)
public:
    FSkinManager();
    FSkinManager(const FSkinManager&) = delete;
    FSkinManager& operator=(const FSkinManager&) = delete;
    ~FSkinManager() override;
    CmObject* clone() const override { return nullptr; }

    // The process-wide manager (null until createInstance). Making it fills the
    // application's skin-manager services; the application's destructor deletes it.
    static FSkinManager* getInstance();
    static FSkinManager* createInstance();
    static void deleteInstance();

    // The folders scanned: "Skins" in the bundle's Contents (read-only when installed) and
    // "Skins" in the user's data folder, made when missing.
    static int32_t getSkinFolders(FNPath* out, int32_t max);

    // Walks the skin folders depth first and lists each skin once; the number listed.
    int32_t scanSkins();
    static bool isSkinFile(FPath* path);
    // True when an equal pack is listed or the skin is accepted and now listed.
    bool addSkinFile(FPath* path);
    // Whether the skin's header names this application (its information read as
    // addSkinFile reads it), without listing it.
    bool isValidSkin(FPath* path);
    bool isKnownSkin(FPath* path) const;
    // After the application loaded the skin: its pack (from the loaded description)
    // becomes current, listed when it was not.
    void addSkin(FPath* path, UIDescription* description);
    // One text per pack, its value the current pack's index. The caller owns it.
    UStringListValue* makeSkinList() const;
    FSkinPack* getPack(int32_t index) const;
    int32_t countPacks() const { return packs_.getCount(); }
    FSkinPack* getCurrent() const { return current_; }

    // 1002 with "Tag": posts "loadSkin" with the pack's "path" to itself (true); "loadSkin":
    // the application loads the skin (false).
    bool handleMessage(FMessage* message) override;

private:
    // The pack filled from the skin's header; false when the skin is not accepted.
    static bool readSkinInfo(FSkinPack& pack);

    CmArray packs_{0, 10};
    FSkinPack* current_ = nullptr;
};

void registerSkinManagerClasses();

} // namespace lumetra
