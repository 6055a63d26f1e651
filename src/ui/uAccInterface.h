#pragma once
// Screens open one another by a text ID rather than by class: each plug-in form is registered under
// its ID by an explicit call at start-up, and offers IPluginForm to the host that opens it.
#include <QtCore/qnamespace.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

class QWidget;

namespace zr {

// What every plug-in form offers its host. The form belongs to the application and frees itself
// when it closes; the host never owns it through this interface.
class IPluginForm {
public:
    virtual ~IPluginForm() = default;
    // Modal false: shows itself modelessly and answers 1. Modal true: runs modally, answers its result.
    virtual std::int32_t Execute(bool Modal) = 0;
    // "Name=Value" lines; the form keeps its own copy.
    virtual void SetParams(const std::vector<std::string>& Params) = 0;
};
inline constexpr const char* IID_IPluginForm = "{42B77FEA-D7D9-48D1-A3A2-095AB52ACC8A}";

// A form class: its identity and its constructor (a new top-level instance owned by the application).
struct TPluginFormClass {
    const std::type_info* Type = nullptr;
    QWidget* (*Create)() = nullptr;

    template <class Form>
    static TPluginFormClass Of() {
        return {&typeid(Form), []() -> QWidget* { return new Form(); }};
    }
};

// Appends the class under FormID unless the class is already registered (the first registration of
// a class wins, whatever ID it came with). An ID may be registered for several classes; lookups find
// the first.
void RegisterPluginForm(const TPluginFormClass& FormClass, const std::string& FormID);
template <class Form>
void RegisterPluginForm(const std::string& FormID) {
    RegisterPluginForm(TPluginFormClass::Of<Form>(), FormID);
}

// The class first registered under FormID, letter case ignored; nullptr when there is none.
const TPluginFormClass* FindPluginFormClass(const std::string& FormID);
// The ID under which a class is registered; empty when it is not.
std::string PluginFormIDOf(const std::type_info& Type);

// ---- Parameters -------------------------------------------------------------------------------
// The value of the first "Name=Value" line whose name matches, letter case ignored; empty when none.
std::string PluginParamValue(const std::vector<std::string>& Params, const std::string& Name);

enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
// "FormStyle": missing, unreadable or 0 a child window of the hosting main window, 1 a parent window, 2 an
// ordinary window, anything else a window that stays on top.
TFormStyle PluginFormStyle(const std::vector<std::string>& Params);
// The window flags a plug-in form takes for its "FormStyle": a child window kept with the hosting main
// window, a main window of its own, an ordinary dialog, or one that stays on top; each has the dialog
// border's title, system menu and close box.
Qt::WindowFlags PluginFormWindowFlags(TFormStyle Style);
// Reads "FormStyle" from the parameter lines and gives the form its window flags: every plug-in form
// that keeps the style applies it, the same way.
TFormStyle ApplyPluginFormStyle(QWidget& Form, const std::vector<std::string>& Params);
// "SyoriType": the operation the form is to perform; missing, unreadable or negative keeps Default.
std::int32_t PluginSyoriType(const std::vector<std::string>& Params, std::int32_t Default);

} // namespace zr
