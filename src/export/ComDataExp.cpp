/*
 * Implements the export base: finding the installed product through the registry, setting the
 * fixed start-up values of this export kind, keeping the wizard's remembered names in an ini
 * section, and writing the intermediate XML file. The constructor resolves folders and product
 * values, then reads the settings. The destructor writes them back. WriteExportFile streams
 * SYSTEM, BASIC and then the derived class's DATA into one document. SetSystemNode must run first
 * because it creates the REPORT root that SetBasicNode appends to.
 */
#include "export/ComDataExp.h"

#include "export/ExportFile.h"
#include "platform/ini_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <streambuf>

namespace zr {
namespace {

std::string twoDigits(int v) {
    char buf[16];
    // The precision pads with zeros to at least two digits: 5 gives "05", 12 gives "12", 123 stays
    // "123".
    std::snprintf(buf, sizeof buf, "%.2d", v);
    return buf;
}

// The value of the last listed product key whose name holds the pattern (the newest installation).
std::string newestProductValue(const Registry& registry, const std::string& base, const std::string& zaimuRegKey,
                               int VerMajor, const std::string& ValueName) {
    // A missing base key is not an error here; it just means no product was found.
    if (!registry.keyExists(base))
        return "";
    const std::vector<std::string> subKeys = registry.subKeys(base);
    // The match ignores case and is a substring test. A registry key "ABC" with VerMajor 12 gives
    // the pattern "abc12", which matches a subkey such as "Abc12Pro".
    const std::string pattern = text::lowerAscii(zaimuRegKey) + twoDigits(VerMajor);
    // Walking from the end picks the last matching subkey in the order subKeys returns. A matching
    // key without the value gives an empty string rather than trying earlier keys.
    for (auto it = subKeys.rbegin(); it != subKeys.rend(); ++it)
        if (text::lowerAscii(*it).find(pattern) != std::string::npos)
            return registry.readValue(base + "\\" + *it, ValueName).value_or("");
    return "";
}

} // namespace

std::string GetProductRegValue(const TExportEnvironment& Env, int VerMajor, int SubIndex,
                               const std::string& ValueName) {
    std::string result;
    // An empty file name uses the Registry's default construction.
    const Registry registry = Env.RegistryFile.empty() ? Registry() : Registry(Env.RegistryFile);
    std::string base = Env.AppRegKey;
    // Leading backslashes are removed so that "\SOFTWARE\X" is looked up as "SOFTWARE\X".
    while (!base.empty() && base.front() == '\\')
        base.erase(0, 1);
    // Any std::exception from reading keys or values is rethrown as ERegistryUnreadable carrying
    // the file's name, so callers see one error type for an unreadable registry.
    try {
        result = newestProductValue(registry, base, Env.ZaimuRegKey, VerMajor, ValueName);
    } catch (const std::exception& e) {
        throw ERegistryUnreadable(registry.fileName(), e.what());
    }
    // Only the root folder value, matched without regard to case, gets the folder suffix. Every
    // other value is returned as read.
    if (text::lowerAscii(ValueName) == "rootdir") {
        while (!result.empty() && (result.back() == '\\' || result.back() == '/'))
            result.pop_back();
        // Trailing separators are stripped first so exactly one "/" joins the parts. With key
        // "ABC" and VerMajor 12 the suffix is "/abc20".
        result += "/" + text::lowerAscii(Env.ZaimuRegKey) + twoDigits(VerMajor + 8);
        // SubIndex 1 appends 'b' and 2 appends 'c' (97 is 'a'), so "/abc20" becomes "/abc20b".
        // SubIndex 0 or less appends nothing.
        if (SubIndex > 0)
            result += static_cast<char>(SubIndex + 97);
    }
    return result;
}

TComDataExport::TComDataExport(const TExportEnvironment& Env, const std::string& ExportFile_,
                               int FunctionParam_, bool StandAlone_) {
    const std::filesystem::path exe(Env.ExePath);
    ExeFileName = text::upperAscii(exe.filename().string());
    ExeDir = exe.parent_path().string();
    ExeDrive = ""; // no drives on this system

    // The home folder of the application information uses "\" between its parts.
    DataRoot = paths::dataRoot() + "/" + paths::forwardSlashes(Env.HomeDir);
    IniDir = DataRoot + "/ini";
    std::error_code ec;
    // The error code is ignored so that construction never fails over the folder.
    std::filesystem::create_directories(IniDir, ec); // a failure shows when the settings are written

    // Both product values use major version 12 with no sub-index, so neither gets the root folder
    // suffix.
    ProductName = GetProductRegValue(Env, 12, 0, "Product");
    ProductVersion = GetProductRegValue(Env, 12, 0, "Version");
    MinVersion = "12.0.0";

    AppTitle = "連結納税のザルミ（平成25年度版 以降） from " + ProductName + "（減価償却）";
    ShortTitle = "連結納税のザルミ（減価償却）";
    DataKind = "RC_G";
    GyoumuPrefix = "RC25";
    SystemVersion = 1;
    FunctionParam = FunctionParam_;
    // A parameter of 0 still exports as function 1; any other value is used as given.
    FunctionID = FunctionParam_ != 0 ? FunctionParam_ : 1;
    ConnectedProgramVer = "12.0.0";
    // The kind is tested by substring: "ST" anywhere gives 2, "SY" gives 0, and anything else
    // gives 1. "RC_G" contains neither, so it gives 1.
    KindClass = DataKind.find("ST") != std::string::npos ? 2 : DataKind.find("SY") != std::string::npos ? 0 : 1;
    VerText = "12.0";
    VerMajorText = "12";
    SimeDay = 99;
    StandAlone = StandAlone_;

    ExportFile = ExportFile_;
    // This runs last because settingsSection depends on DataKind, and whether ExportFile is
    // replaced depends on StandAlone; both are set above.
    ReadSettings();
}

// The false result of a failed write is dropped; WriteSettings catches std::exception itself, so
// it does not throw out of the destructor.
TComDataExport::~TComDataExport() { WriteSettings(); }

std::string TComDataExport::settingsSection() const {
    static const std::pair<const char*, const char*> sections[] = {
        {"HJ", "HOJINZEI"},     {"HJ_G", "HOJINZEI_G"},     {"SY", "SYOUHIZEI"},
        {"UG", "UTIWAKESYO"},   {"UG_G", "GAIKYOUSYO"},     {"ST", "SYOTOKUZEI"},
        {"ST_G", "SYOTOKUZEI_G"}, {"RC", "RENKETUNOUZEI"}, {"RC_G", "RENKETUNOUZEI_G"},
    };
    // The kind must match exactly: "RC_G" gives "RENKETUNOUZEI_G", while "RC" gives
    // "RENKETUNOUZEI".
    for (const auto& [kind, section] : sections)
        if (DataKind == kind)
            return section;
    return "";
}

void TComDataExport::ReadSettings() {
    const std::string section = settingsSection();
    // A kind without a section reads nothing, and the fields keep the values they had.
    if (section.empty())
        return;
    try {
        IniFile ini(SettingsFileName());
        DataSetting = ini.readString(section, "DATA", "");
        KomonsakiName = ini.readString(section, "KOMONSAKI", "");
        // Only a stand-alone run takes the export file from the settings, replacing the name
        // passed to the constructor; a missing key leaves it empty.
        if (StandAlone)
            ExportFile = ini.readString(section, "EXPORTFILE", "");
    } catch (const std::exception& e) {
        // An unreadable settings file reads as empty values.
        logPassedOver(lcExport(), "wizard settings file", e);
    }
}

bool TComDataExport::WriteSettings() {
    const std::string section = settingsSection();
    // Nothing is written for a kind without a section, and that counts as success.
    if (section.empty())
        return true;
    try {
        std::vector<IniFile::KeyChange> values = {{"DATA", DataSetting}, {"KOMONSAKI", KomonsakiName}};
        // The export file name is remembered only for stand-alone runs, matching what ReadSettings
        // reads back.
        if (StandAlone)
            values.emplace_back("EXPORTFILE", ExportFile);
        IniFile(SettingsFileName()).writeValues(section, values);
        return true;
    } catch (const std::exception& e) {
        // Losing the remembered names must not change the export's result for the caller.
        qCWarning(lcExport(), "Zarumi.ini: %s", e.what());
        return false;
    }
}

void TComDataExport::WriteExportFile(const std::string& FileName) {
    // The three node calls run in this order into one streamed document, so SYSTEM's root exists
    // before BASIC and DATA append to it.
    auto build = [this](std::ostream& out) {
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        doc.StreamTo(out);
        SetSystemNode(doc);
        SetBasicNode(doc);
        SetDataNode(doc);
        doc.FinishStream();
    };
    // This records whether WriteFileAtomically got far enough to call the writer. It separates a
    // failure to open the file from one while writing.
    bool started = false;
    try {
        WriteFileAtomically(FileName, [&](std::ostream& out) {
            started = true;
            build(out);
        });
    } catch (const EFileWriteError&) {
        // Once writing had begun, the nodes were already built, so the file error is passed on
        // unchanged.
        if (started)
            throw;
        // The file could not even be begun. The nodes are built all the same, into nothing, so that a
        // data error or an empty data set is reported before the file's error, as when the document
        // was complete before it was saved.
        struct Discard : std::streambuf {
            // Reporting success for every character and every block makes the stream accept all
            // output, so building never fails on the stream.
            int overflow(int c) override { return traits_type::not_eof(c); }
            std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
        } discard;
        std::ostream nothing(&discard);
        // If building throws here, for example EDataExportError from SetBasicNode, that exception
        // leaves instead of the file error.
        build(nothing);
        // Only when every node builds without error does the original EFileWriteError reach the
        // caller.
        throw;
    }
}

void TComDataExport::SetSystemNode(TXmlSaveDoc& Doc) {
    // The REPORT root is created here, so this must be the first node call on a new document.
    const TXmlNode root = Doc.CreateRootNode("REPORT", "");
    const TXmlNode sys = Doc.AddNode(root, "SYSTEM");
    Doc.AddTextNode(sys, "GYOUMUPREFIX", GyoumuPrefix);
    Doc.AddTextNode(sys, "VERSION", std::to_string(SystemVersion));
    Doc.AddTextNode(sys, "FUNCTIONID", std::to_string(FunctionID));
    Doc.AddTextNode(sys, "CONNECTEDPROGRAMVER", ConnectedProgramVer);
    Doc.AddTextNode(sys, "PROGRAMNAME", ProductName);
    Doc.AddTextNode(sys, "PROGRAMVER", ProductVersion);
}

void TComDataExport::SetBasicNode(TXmlSaveDoc& Doc) {
    auto is = [&](std::initializer_list<const char*> prefixes) {
        for (const char* p : prefixes)
            if (GyoumuPrefix == p)
                return true;
        return false;
    };
    const bool st14 = GyoumuPrefix == "ST14";
    // ST14 is accepted only for functions 1 to 4. Every other prefix must be in the list; an
    // unknown prefix throws with code 256.
    const bool known = is({"HJ13", "HJ16", "UG13", "UG16", "HJ18", "HJ19", "HJ21", "RC25", "SY13", "SY26", "SY31"}) ||
                       (st14 && (FunctionID == 1 || FunctionID == 2 || FunctionID == 3 || FunctionID == 4));
    // Checked before anything is appended, so a refused prefix leaves no half-built BASIC.
    if (!known)
        throw EDataExportError("業務Prefixが条件に加えられていません。", "SetBasicNode(BASICﾉｰﾄﾞを作成)", 256);

    // BASIC is appended to the REPORT root, so SetSystemNode must already have run.
    const TXmlNode basic = Doc.AddNode(Doc.DocumentElement(), "BASIC");
    Doc.AddTextNode(basic, "KOMONSAKINAME", KomonsakiName);
    auto period = [&] {
        Doc.AddTextNode(basic, "JIGYOUNENDOFROM", date::format("yyyymmdd", PeriodFrom));
        Doc.AddTextNode(basic, "JIGYOUNENDOTO", date::format("yyyymmdd", PeriodTo));
    };
    // ST14 functions 1 and 3 carry a fixed marker, the period and SyotokuSyurui, and nothing else.
    if (st14 && (FunctionID == 1 || FunctionID == 3)) {
        Doc.AddTextNode(basic, "AOSIROKUBUN", "1");
        period();
        Doc.AddTextNode(basic, "SYOTOKUSYURUI", std::to_string(SyotokuSyurui));
        return;
    }
    // Every other accepted case writes the period. Prefixes in none of the branches below, such as
    // HJ13 or UG16, end with just the name and period.
    period();
    if (st14) {
        // HasuuMode 1 is written as "3" and 2 stays "2"; any other value, 0 included, is written
        // as "1".
        Doc.AddTextNode(basic, "HASUU_SYOUKYAKU", HasuuMode == 1 ? "3" : HasuuMode == 2 ? "2" : "1");
    } else if (is({"HJ21", "RC25"})) {
        const TXmlNode pattern = Doc.AddNode(basic, "PATTERN");
        const TXmlNode bs = Doc.AddNode(pattern, "BS");
        const TXmlNode ca = Doc.AddNode(bs, "CA");
        Doc.AddTextNode(ca, "Doubtful", "A2");
        const TXmlNode ppe = Doc.AddNode(bs, "PPE");
        Doc.AddTextNode(ppe, "DepImp", "B6");
        const TXmlNode ioa = Doc.AddNode(bs, "IOA");
        Doc.AddTextNode(ioa, "Doubtful", "C2");
        Doc.AddTextNode(ioa, "DepImp", "D6");
        const TXmlNode pl = Doc.AddNode(pattern, "PL");
        Doc.AddTextNode(pl, "Sales", "E3");
        Doc.AddTextNode(pl, "Cos", "F1");
        Doc.AddTextNode(pl, "Sga", "G1");
    } else if (is({"SY13", "SY26", "SY31"})) {
        Doc.AddTextNode(basic, "HOUJINKOJINKUBUN", HoujinKojin == 2 ? "2" : "1");
        Doc.AddTextNode(basic, "KAZEIKUBUN", KanniFlag != 0 ? "2" : "1");
        Doc.AddTextNode(basic, "KEIKASHOCHIKAZEISHISAN", GyoumuPrefix == "SY13" ? "2" : "1");
        Doc.AddTextNode(basic, "URIAGEZEIGAKUKEISAN", TsumiageFlag != 0 ? "2" : "1");
        // With KanniFlag set the element is written empty, not left out; otherwise it follows
        // TsumiageFlag like the sales element above.
        Doc.AddTextNode(basic, "SHIIREZEIGAKUKEISAN", KanniFlag != 0 ? "" : TsumiageFlag != 0 ? "2" : "1");
    }
}

} // namespace zr
