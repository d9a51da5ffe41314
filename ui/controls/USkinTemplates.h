#pragma once
// The skin's view builder lies above the controls; controls that build a part of
// themselves from a skin template (expandable views, popup sliders) reach it through this
// hook, and clients below the skin read the "control" elements they are handed through the
// second one. The skin wizard installs both; without them no template builds and no
// element answers.

#include "ui/draw/UGeometry.h"

namespace lumetra {

class CmStr;
class UBitmap;
class UDescriptionClient;
class UIElement;
class UView;

using USkinTemplateBuilder = UView* (*)(const char* templateName, UDescriptionClient* client);

void setSkinTemplateBuilder(USkinTemplateBuilder builder);
// The built view (the caller holds its reference), or null without a builder, a name or
// such a template.
UView* createSkinTemplateView(const char* templateName, UDescriptionClient* client);

// The current skin's bitmap of a name (not retained for the caller), for controls that take
// their default pictures from the skin; the wizard installs it.
using USkinBitmapLookup = UBitmap* (*)(const char* name);
void setSkinBitmapLookup(USkinBitmapLookup lookup);
// Null without the lookup, a name or such a bitmap.
UBitmap* findSkinBitmap(const char* name);

} // namespace lumetra

namespace lumetra {

// A "control" element's "class" attribute and its view rect.
struct USkinControlQuery {
    bool (*getControlClass)(const UIElement* element, CmStr& out) = nullptr;
    URect (*getRect)(const UIElement* element) = nullptr;
};

void setSkinControlQuery(const USkinControlQuery& query);
// False for an element that is no "control" element, or without the query.
bool getSkinControlClass(const UIElement* element, CmStr& out);
// The element's rect; empty without the query.
URect getSkinControlRect(const UIElement* element);

} // namespace lumetra
