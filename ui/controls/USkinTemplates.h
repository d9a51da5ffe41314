#pragma once
// The skin's view builder lies above the controls; controls that build a part of
// themselves from a skin template (expandable views, popup sliders) reach it through this
// hook, which the skin wizard installs. Without one, no template builds.

namespace lumetra {

class UDescriptionClient;
class UView;

using USkinTemplateBuilder = UView* (*)(const char* templateName, UDescriptionClient* client);

void setSkinTemplateBuilder(USkinTemplateBuilder builder);
// The built view (the caller holds its reference), or null without a builder, a name or
// such a template.
UView* createSkinTemplateView(const char* templateName, UDescriptionClient* client);

} // namespace lumetra
