#pragma once
// Every modal box and file dialog of the program passes through one UI service: the platform's own
// message, input, file and folder dialogs and the framework's boxes (TMessageBox2, TMessageBox,
// TInputDlgBox). Tests install a scripted double instead of the Qt implementation, so a box that no
// test expected fails the test instead of waiting for a click that never comes.
//
// Texts are UTF-8. Messages keep their "\r" line breaks; only the display turns them into breaks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zr {

// Modal results, with the numbers the rest of the program compares against.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// Kind of a message box; the numbers are those stored in TMessage2InfoRec.DlgType.
enum class MsgDlgType : std::uint8_t {
    Warning = 0,
    Error = 1,
    Information = 2,
    Confirmation = 3,
    Custom = 4, // no icon
};

// A set of message buttons, one bit each, in this order.
using MsgDlgButtons = std::uint16_t;
enum MsgDlgBtn : MsgDlgButtons {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};

struct MsgButtonInfo {
    MsgDlgBtn bit;
    const char* caption; // the framework box's caption, with its "&" accelerator
    int result;          // ModalResult of the button
};
// The eleven buttons in bit order.
const std::array<MsgButtonInfo, 11>& messageButtons();
// The buttons of a set in bit order, at most `limit` of them.
std::vector<MsgButtonInfo> buttonsOf(MsgDlgButtons buttons, std::size_t limit = 11);

// Colours are stored as the original stored them: $00BBGGRR, or a system colour with the high byte $FF.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWindowText = 0xFF000008;

// ---- The platform's message box (MessageDlg) -------------------------------------------------
struct MessageBoxRequest {
    MsgDlgType type = MsgDlgType::Information;
    std::string caption; // empty: the kind's standard caption
    std::string text;
    MsgDlgButtons buttons = mbOK;
    int defaultResult = mrNone; // result of the default button; mrNone: the first button
};

// The box a run without a window asks its dialog to show for a failure: kind, text and buttons; an
// empty text shows nothing.
struct TFailureBox {
    MsgDlgType Type = MsgDlgType::Error;
    std::string Text;
    MsgDlgButtons Buttons = mbOK;
};

// ---- TMessageBox2 --------------------------------------------------------------------------------
// One line of the framework message box.
struct TMessage2CaptionRec {
    std::string Text; // empty: no line
    TColor Color = 0;
    std::string URL; // not empty: the line is a link to this address
};

struct TMessage2InfoRec {
    std::int32_t MessageID = 0; // 0: the fields below; otherwise the catalogue entry of that number
    MsgDlgType DlgType = MsgDlgType::Warning;
    MsgDlgButtons Buttons = mbOK;
    std::string Caption;
    std::array<TMessage2CaptionRec, 10> Lines; // filled from the first without gaps
    std::int32_t AgreeMode = 0; // 0 none; 1 the first button only while ticked; other: box without gating
    std::string AgreeText;      // empty after trimming: no box
    bool Agreed = false;        // in: initial state; out: state when the box closed

    // The used lines joined with "\r" (how the double records the box's text).
    std::string text() const;
};

// Resets a record for a box of the given kind (0 warning, 1 error, 2 information, 3 confirmation,
// anything else custom).
void InitMessage2InfoRec(std::uint8_t Kind, TMessage2InfoRec& Info);

// ---- TMessageBox ---------------------------------------------------------------------------------
// Form positions, numbered as the class library numbers them.
enum TPosition : std::uint8_t {
    poDesigned = 0,
    poDefault = 1,
    poDefaultPosOnly = 2,
    poDefaultSizeOnly = 3,
    poScreenCenter = 4,
    poDesktopCenter = 5,
    poMainFormCenter = 6,
    poOwnerFormCenter = 7,
};

struct TMessageInfoRec {
    std::int32_t Kind = 0; // 0 OK+cancel; 1 single OK; 2 OK gated by the agreement box; 3 box, no gating
    TPosition Position = poOwnerFormCenter;
    std::string Caption;
    std::string Message;
    TColor Color = clRed;
    std::vector<std::string> Details;
    std::string AgreeText;
};

void InitMessageInfoRec(TMessageInfoRec& Info);

// ---- TInputDlgBox --------------------------------------------------------------------------------
enum TImeMode : std::uint8_t { imDisable = 0, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira,
                               imSKata, imKata, imChinese, imSHanguel, imHanguel };

struct InputDlgRequest {
    std::int32_t InputKind = 0; // 0 text, 1 password, 2 list choice, 3 amount, 4 date pair
    std::string CaptionText;
    std::string MessageText;
    TColor MessageColor = clWindowText;
    std::string ValueText;
    double Date1 = 0, MinDate1 = 0, MaxDate1 = 0; // date serials (days since 1899-12-30)
    double Date2 = 0, MinDate2 = 0, MaxDate2 = 0;
    std::string HintText;
    std::int32_t MaxLen = 0; // 0: no limit
    TImeMode InputImeMode = imDontCare;
    bool Required = false;
    std::int32_t KeyFilter = 0; // 10 numbers, 20 letters, 30 letters and digits, 40 file-name safe
    std::vector<std::string> Items;
};

struct InputDlgAnswer {
    int result = mrCancel;
    std::string ValueText;
    double Date1 = 0, Date2 = 0;
};

// ---- Plain input box and file/folder dialogs --------------------------------------------------
struct InputBoxRequest {
    std::string caption;
    std::string prompt;
    std::string value; // initial value
    bool password = false;
};

struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string filter; // "name|pattern|name|pattern", patterns separated by ";"
    int filterIndex = 1; // 1-based
    std::string initialDir;
    std::string fileName;
    std::string defaultExt; // without the dot
};

struct FileDialogAnswer {
    bool accepted = false;
    std::string fileName;
    int filterIndex = 1;
};

struct FolderDialogRequest {
    std::string title;
    std::string folder; // initial selection
    std::string root;   // empty: the whole file system
};

// ---- Print dialog and printer set-up dialog ------------------------------------------------------
// The page range the print dialog ends with: every page, or the pages from..to.
enum class PrintRangeKind : std::uint8_t { AllPages = 0, PageNumbers = 1 };

struct PrintDialogRequest {
    std::vector<std::string> printers;
    int printerIndex = -1; // into printers; -1 the default
    int minPage = 1, maxPage = 1;
    int fromPage = 1, toPage = 1;
    PrintRangeKind range = PrintRangeKind::AllPages;
    int copies = 1;
    bool collate = false;
};

struct PrintDialogAnswer {
    bool accepted = false;
    int printerIndex = -1;
    PrintRangeKind range = PrintRangeKind::AllPages;
    int fromPage = 1, toPage = 1;
    int copies = 1;
    bool collate = false;
    std::string outputFile; // not empty: the user chose to print into this PDF file
};

struct PrinterSetupRequest {
    std::vector<std::string> printers;
    int printerIndex = -1;
    int paper = 9;       // paper number
    int orientation = 0; // 0 portrait, 1 landscape
};

struct PrinterSetupAnswer {
    bool accepted = false;
    int printerIndex = -1;
    int paper = 9;
    int orientation = 0;
};

// ---- Colour dialog -----------------------------------------------------------------------------
// The colour dialog with its 16 custom colours; colours are TColor ($00BBGGRR).
struct ColorDialogRequest {
    TColor color = clBlack; // initial colour
    std::array<TColor, 16> customColors{};
};

struct ColorDialogAnswer {
    bool accepted = false;
    TColor color = clBlack;                  // the chosen colour when accepted
    std::array<TColor, 16> customColors{};   // the custom colours as the dialog left them (also on cancel)
};

// ---- The service -------------------------------------------------------------------------------
class UiService {
public:
    virtual ~UiService() = default;

    virtual int messageBox(const MessageBoxRequest& request) = 0;
    // Answers the result and stores the agreement box's final state into Info.Agreed.
    virtual int messageBox2(TMessage2InfoRec& Info) = 0;
    virtual int messageDialog(const TMessageInfoRec& Info) = 0;
    virtual InputDlgAnswer inputDialog(const InputDlgRequest& request) = 0;
    // True when accepted; value then holds the entry.
    virtual bool inputBox(const InputBoxRequest& request, std::string& value) = 0;
    virtual FileDialogAnswer fileDialog(const FileDialogRequest& request) = 0;
    // True when a folder was chosen; folder then holds it.
    virtual bool folderDialog(const FolderDialogRequest& request, std::string& folder) = 0;
    virtual PrintDialogAnswer printDialog(const PrintDialogRequest& request) = 0;
    virtual PrinterSetupAnswer printerSetupDialog(const PrinterSetupRequest& request) = 0;
    virtual ColorDialogAnswer colorDialog(const ColorDialogRequest& request) = 0;

    // Convenience for the most common box.
    int messageBox(MsgDlgType type, const std::string& text, MsgDlgButtons buttons,
                   const std::string& caption = {}, int defaultResult = mrNone);
};

// The standard caption of a message box kind ("警告", "エラー", "情報", "確認", "").
std::string standardCaption(MsgDlgType type);

// The current service: Service<UiService> (platform/service.h; the composition root installs it, tests
// override it with ScopedService or ScopedScriptedUi). Without one: the Qt implementation once a
// QApplication exists, otherwise a service that writes each box to standard error and answers cancel.
UiService& ui();
// The service in force through Service<UiService>, or nullptr.
UiService* installedUiService();

} // namespace zr
