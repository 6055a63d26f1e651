#pragma once
// Program start-up: the single-instance check, the initialisation step that fixes every folder and
// reads the connection settings, the version test against the installed accounting product, the
// framework hooks and the plug-in forms, and the messages to a calling program at the end.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QFont;
class QWidget;

namespace zr::app {

// ---- single instance ----
struct TInstanceMutex {
    const char* Name;
    const char* Message;
};
// Tested in this order; the last one is this program's own.
const std::array<TInstanceMutex, 3>& InstanceMutexes();
inline constexpr const char* OwnMutexName = "ZARUMI_RENDO";
// The message of the first mutex of the table that exists; empty when none does. Creates nothing.
std::string RunningInstanceMessage();

// ---- titles and messages ----
inline constexpr const char* StartingTitle = "連動ﾃﾞｰﾀの作成";
inline constexpr const char* AppNameForMessages = "ザルミ連動コンポーネント";
inline constexpr const char* ShortTitleMissingMessage =
    "起動情報の初期化に失敗しました。アプリケーションを強制終了します。";
// "アプリケーションの初期化に失敗しました。\r%sを終了します。" with the application name.
std::string InitFailedMessage(const std::string& AppName);
// The refusal of an installed accounting product older than MinVersion (or of unknown version).
std::string VersionRefusedMessage(const std::string& ZaimuAppTitle, const std::string& MinVersion);
// A settings file that exists but cannot be read (damaged, not CP932 text), named by its path; the
// program ends after it.
std::string DamagedSettingsFileMessage(const std::string& FileName);

// The application's title: the start-up title first, then the export's full title. No window's title
// carries it (each window shows exactly its own caption), so it is not Qt's application display name,
// which Qt would append to every window's title.
void SetApplicationTitle(const std::string& Title);
const std::string& ApplicationTitle();

// ---- versions ----
// "major.minor.revision" packed as the decimal number "%.2d%.2d%.2d"; a missing part counts 0, a
// malformed part 0, more than three parts 0 for the whole text.
std::int64_t PackVersion(const std::string& Version);
// True when the packed Version is above 0 and not below the packed MinVersion.
bool IsVersionSupported(const std::string& Version, const std::string& MinVersion);

// (frame height − 4) × 2 for a frame of 5 pixels or more, else 0.
int GetExtraFrameHeight(int FrameHeight);

// ---- the initialisation step ----
// Writes a new connection settings file from the current values (through the settings dialog, never
// shown); false when the dialog did not initialise or the file could not be written.
bool CreateConnectionIni();
// Fixes the folders and the database defaults in the system settings, creates the data root's
// working folders and reads section LOCAL of the connection settings file, recreating the file through
// CreateIni when it is missing or the section is empty. Throws std::runtime_error with the message to
// show, which is also stored in InitErrorMessage. DialogFont: the main form's font, copied twice.
void InitSystemFolders(std::string& InitErrorMessage, const QFont& DialogFont,
                       const std::function<bool()>& CreateIni = CreateConnectionIni);
// The initialisation step of the main form: folders, titles (application and MainForm's caption,
// FullTitle asked once the folders stand; it may throw), the data module DM. False after showing
// InitErrorMessage in an error box (button Yes).
bool InitApplication(QWidget* MainForm, const std::function<std::string()>& FullTitle,
                     std::string& InitErrorMessage, const std::function<bool()>& CreateIni = CreateConnectionIni);

// ---- framework hooks and plug-in forms ----
// The host-menu callback of this program: 0 for every code.
std::int32_t MenuCallbackStub(std::int32_t Code, const std::string& Text);
// The data-damage check behind OnDataHasonCheck; empty until the program has one.
using TDamageCheck = std::function<std::uint32_t(const std::string& Host, const std::string& Folder, bool Silent)>;
void InstallFrameworkHooks(const TDamageCheck& DamageCheck);
void ClearFrameworkHooks();
// Registers every plug-in form of the program under its ID (once; later calls do nothing).
void RegisterPluginForms();

// How start-up ends "at once" (before any message loop): the exit status to end with.
struct TStartupHalt {
    int ExitCode = 2;
};

// ---- the calling program ----
// At the end of every run that had a caller: its window is brought forward, enabled and, when given,
// receives the result.
void NotifyCaller(std::int32_t CallerWnd, std::int32_t CallerMsg, std::int32_t CallerParam, std::int32_t Result);

} // namespace zr::app
