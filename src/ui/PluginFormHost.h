#pragma once
// The host that opens a plug-in form by its ID. The program installs OpenPluginForm as the shared
// hook OnSyoriKidou when its main form is created.
#include <cstdint>
#include <string>

class QWidget;

namespace zr {

// A new instance of the form class first registered under FormID (letter case ignored), or nullptr.
QWidget* CreatePluginForm(const std::string& FormID);

// Opens the form registered under FormID: Mode 1 runs it modally. Params are "Name=Value" lines
// separated by line breaks; "FormStyle=2" (modal) or "FormStyle=0" is added. Answers the form's
// Execute result, or -1 when nothing was opened: an empty ID, another start still under way (the
// hourglass shows), an ID without a form that offers IPluginForm (after telling the operator), or a
// form whose creation failed (its error told by the form or, for any other error, here).
std::int32_t OpenPluginForm(const std::string& FormID, std::int32_t Mode, const std::string& Params);

} // namespace zr
