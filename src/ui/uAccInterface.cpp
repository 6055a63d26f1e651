/*
 * Holds a registry of plug-in form classes in one static vector. Each class is registered at
 * start-up with a text ID, and the class is found again by that ID (letter case ignored) or the ID
 * by the class's type. The parameter helpers read "Name=Value" lines, and from them FormStyle
 * becomes the form's window flags while SyoriType becomes the operation number. Registration only
 * appends, so a lookup sees every class registered before it.
 */
#include "ui/uAccInterface.h"

#include <QString>
#include <QWidget>

#include <charconv>

namespace zr {

namespace {

struct Registration {
    TPluginFormClass formClass;
    std::string formID;
};

// Lives as long as the program; nothing is ever removed.
std::vector<Registration>& registry() {
    // A function-local static is created on its first use, so registrations from any start-up call
    // find it ready.
    static std::vector<Registration> list;
    return list;
}

bool sameText(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

std::string trimmedText(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// A whole decimal number, or nothing.
bool toInt(const std::string& text, std::int32_t& value) {
    const std::string t = trimmedText(text);
    const char* first = t.data();
    if (!t.empty() && t.front() == '+')
        ++first;
    const char* last = t.data() + t.size();
    const auto r = std::from_chars(first, last, value);
    return first != last && r.ec == std::errc() && r.ptr == last;
}

} // namespace

void RegisterPluginForm(const TPluginFormClass& FormClass, const std::string& FormID) {
    // A class without a type or a constructor is dropped without notice.
    if (!FormClass.Type || !FormClass.Create)
        return;
    // Duplicates are found by comparing type_info, so the same class under a second ID is ignored.
    for (const Registration& r : registry())
        if (*r.formClass.Type == *FormClass.Type)
            return;
    registry().push_back({FormClass, FormID});
}

const TPluginFormClass* FindPluginFormClass(const std::string& FormID) {
    for (const Registration& r : registry())
        if (sameText(r.formID, FormID))
            return &r.formClass;
    return nullptr;
}

std::string PluginFormIDOf(const std::type_info& Type) {
    for (const Registration& r : registry())
        if (*r.formClass.Type == Type)
            return r.formID;
    return {};
}

std::string PluginParamValue(const std::vector<std::string>& Params, const std::string& Name) {
    for (const std::string& line : Params) {
        // The line is split at its first '=', so a value may itself contain '='. The name is
        // compared untrimmed: " FormStyle=1" does not match "FormStyle".
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos && sameText(line.substr(0, eq), Name))
            return line.substr(eq + 1);
    }
    return {};
}

Qt::WindowFlags PluginFormWindowFlags(TFormStyle Style) {
    const Qt::WindowFlags frame =
        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    switch (Style) {
    case TFormStyle::fsMDIChild: return Qt::Tool | frame;
    case TFormStyle::fsMDIForm: return Qt::Window | frame | Qt::WindowMinMaxButtonsHint;
    case TFormStyle::fsNormal: return Qt::Dialog | frame;
    case TFormStyle::fsStayOnTop: return Qt::Dialog | frame | Qt::WindowStaysOnTopHint;
    }
    // This return is reached only for a value outside the four enumerators.
    return Qt::Dialog | frame;
}

TFormStyle ApplyPluginFormStyle(QWidget& Form, const std::vector<std::string>& Params) {
    const TFormStyle style = PluginFormStyle(Params);
    const Qt::WindowFlags flags = PluginFormWindowFlags(style);
    // Qt's setWindowFlags hides a visible widget, so it is called only when the flags actually
    // change.
    if (Form.windowFlags() != flags)
        Form.setWindowFlags(flags);
    return style;
}

TFormStyle PluginFormStyle(const std::vector<std::string>& Params) {
    std::int32_t style = 0;
    const std::string text = PluginParamValue(Params, "FormStyle");
    if (!toInt(text, style))
        style = 0; // missing or unreadable: the child window, as without the line
    switch (style) {
    case 0: return TFormStyle::fsMDIChild;
    case 1: return TFormStyle::fsMDIForm;
    case 2: return TFormStyle::fsNormal;
    // Any number other than 0, 1 or 2 falls here, negative numbers included; -1 gives a window
    // that stays on top.
    default: return TFormStyle::fsStayOnTop;
    }
}

std::int32_t PluginSyoriType(const std::vector<std::string>& Params, std::int32_t Default) {
    std::int32_t value = 0;
    // 0 is an accepted value; "SyoriType=-3" or a missing line returns Default.
    if (!toInt(PluginParamValue(Params, "SyoriType"), value) || value < 0)
        return Default;
    return value;
}

} // namespace zr
