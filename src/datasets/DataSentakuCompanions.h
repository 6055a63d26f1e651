#pragma once
// The companions of the data-set selection dialog that other parts of the program provide: the update
// dialog's version check, the data-set information object, the details, shared-data selection and
// data places dialogs and the communication forms. The dialog reaches them only through these
// interfaces, as services (platform/service.h) that the composition root installs. Below them, the
// texts and plain parts that the dialog's actions (DataSentakuBoxActions.h) and the data-set runs
// share; nothing here takes the dialog.
#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"
#include "datasets/DataSentakuRules.h"
#include "platform/ini_file.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zr {

class TDataInfomation;
class TDbUpdateBox;
class TfrmTusinSettei;

// The version check of the database update dialog.
class IDbUpdateCheck {
public:
    virtual ~IDbUpdateCheck() = default;
    // Mode 0 system database, 1 a data set of the given version text; afterwards UpdateNeeded answers
    // 1 when that database is older than the last update step.
    virtual void CheckDbUpdate(std::int32_t Mode, const std::string& Version) = 0;
    virtual std::int32_t UpdateNeeded() const = 0;
};

// The data-set information object as the selection dialog uses it (information and status files of
// data folders). Host is the selected host ("" stand-alone).
class IDataSentakuInfo {
public:
    virtual ~IDataSentakuInfo() = default;
    virtual void SetDataPlaceKbn(byte Kbn) = 0;
    virtual bool ReadDataInfo(const std::string& Folder, TDataInfomationRec& Rec) = 0;
    virtual void ReadIniFile(const std::string& Host, const std::string& Folder, TDataInfomationRec& Rec) = 0;
    // Rewrites the folder's status file from the data set (an empty section: the whole file).
    virtual void UpdateIniFile(const std::string& Folder, const std::string& Section) = 0;
    virtual std::int32_t GetDataInfoRecByPath(const std::string& Folder, TDataInfomationRec& Rec) = 0;
    virtual void ClearDataInfoRec(TDataInfomationRec& Rec) = 0;
    virtual void WriteDataStatus(const std::string& Folder, std::int32_t Status) = 0;
    virtual void WriteShareStatus(const std::string& Folder, std::int32_t Status) = 0;
    virtual void WriteIniFile(const std::string& Folder, const std::string& Section,
                              const TDataInfomationRec& Rec) = 0;
    virtual void WriteIniValue(const std::string& Folder, const std::string& Section, std::int32_t Delete,
                               const std::string& Value, const std::string& Key) = 0;
    // Client/server: the status file of the data set's folder on the server, when it holds one, takes
    // what WriteIniFile writes and the DATASTS changes given; nothing in stand-alone work.
    virtual void WriteServerIniFile(const std::string& Folder, const std::string& Section,
                                    const TDataInfomationRec& Rec, const std::vector<IniFile::KeyChange>& Status) = 0;
    virtual bool UpdateDataInfomation(const std::string& Host, const std::string& Folder,
                                      const TDataInfomationRec& Rec) = 0;
    virtual bool IsDataPasswordAuth(const std::string& Folder) = 0;
    virtual bool IsDataSiyouKengen(const std::string& Folder) = 0;
};

// The data details dialog: the caller fills the fields, calls Setup(1) and Execute; the results are
// read after 1.
class IDataSyosaiInfoBox {
public:
    virtual ~IDataSyosaiInfoBox() = default;
    std::int32_t ShareMode = 0;
    TDataListRec DataRow;
    std::string DataFolder;
    std::string ListName;
    std::int32_t UpdateLock = 0;
    std::int32_t ReadOnlyFlag = 0;
    bool NameEditable = true;
    // The data place of the row: a place above 0 keeps its row in DATALIST_EX.
    std::int32_t DataPlaceNo = 0;
    bool StatusClear = false;
    bool Rebuilt = false;
    virtual void Setup(std::int32_t Ready) = 0;
    virtual std::int32_t Execute() = 0;
};

// The shared-data selection dialog (z5ServerSentaku.h).
class IServerSentakuBox {
public:
    virtual ~IServerSentakuBox() = default;
    std::string KyoyuDrive;      // in: the letter of the shared drive used last; out: the one chosen
    std::string SelectPasName;   // the chosen area's folder
    std::string SelectEntText;   // its registered name
    virtual void Setup(std::int32_t Ready) = 0;
    // 1 an area was chosen, 2 cancelled.
    virtual std::int32_t Execute() = 0;
    // Writes a shared row into the shared catalogue copy and, when that worked, its name and the two
    // switches into its folder's status file.
    virtual void WriteBackRow(const TDataListRec& Row) = 0;
    // Sets the shared folder's SHARE_STATUS (1 or 2); true when it had to be written.
    virtual bool ChangeShareStatus(const std::string& Folder, std::int32_t Status) = 0;
};

// The data places dialog (z5DataPlaceMan.h). GetPlaceNames reads the named places, each name followed
// by a carriage return, in display order; the index operations then work on that same list.
class IDataPlaceBox {
public:
    virtual ~IDataPlaceBox() = default;
    virtual std::string GetPlaceNames() = 0;
    virtual std::int32_t GetPlaceRec(std::int32_t Index) const = 0;      // -1 outside the list
    virtual std::string GetPlacePath(std::int32_t Index) const = 0;      // "" outside the list
    virtual std::int32_t IndexOfPlace(std::int32_t Rec) const = 0;       // -1 when not listed
    virtual std::string GetPathOfRec(std::int32_t Rec) const = 0;        // "" when not listed
    virtual void Setup(std::int32_t Ready) = 0;
    virtual std::int32_t Execute() = 0;
};

// The communication settings dialog's cloud-share setting.
class ITusinSettei {
public:
    virtual ~ITusinSettei() = default;
    // The dialog that owns the settings dialog once it is made.
    virtual void SetOwner(QWidget* Owner) = 0;
    // 0 confirmed (then AreaNo and AreaEmpty hold the choice), 9 cancelled or refused, 1 empty folder.
    virtual std::int32_t CloudShareSettei(const std::string& Folder) = 0;
    virtual std::int32_t AreaNo() const = 0;
    virtual bool AreaEmpty() const = 0;
};

// ---- what the program installs ----
// The composition root installs a Maker<I> of each (platform/service.h); the dialog makes a fresh one
// per use with make<I>().

// The version check of the real update dialog: one box, made with the check and never shown.
class TDbUpdateCheckBox : public IDbUpdateCheck {
public:
    TDbUpdateCheckBox();
    ~TDbUpdateCheckBox() override;
    void CheckDbUpdate(std::int32_t Mode, const std::string& Version) override;
    std::int32_t UpdateNeeded() const override;

private:
    std::unique_ptr<TDbUpdateBox> box_;
};

// The real data-set information object behind the dialog.
class TDataSentakuInfoAdapter : public IDataSentakuInfo {
public:
    TDataSentakuInfoAdapter();
    ~TDataSentakuInfoAdapter() override;
    void SetDataPlaceKbn(byte Kbn) override;
    bool ReadDataInfo(const std::string& Folder, TDataInfomationRec& Rec) override;
    void ReadIniFile(const std::string& Host, const std::string& Folder, TDataInfomationRec& Rec) override;
    void UpdateIniFile(const std::string& Folder, const std::string& Section) override;
    std::int32_t GetDataInfoRecByPath(const std::string& Folder, TDataInfomationRec& Rec) override;
    void ClearDataInfoRec(TDataInfomationRec& Rec) override;
    void WriteDataStatus(const std::string& Folder, std::int32_t Status) override;
    void WriteShareStatus(const std::string& Folder, std::int32_t Status) override;
    void WriteIniFile(const std::string& Folder, const std::string& Section, const TDataInfomationRec& Rec) override;
    void WriteIniValue(const std::string& Folder, const std::string& Section, std::int32_t Delete,
                       const std::string& Value, const std::string& Key) override;
    void WriteServerIniFile(const std::string& Folder, const std::string& Section, const TDataInfomationRec& Rec,
                            const std::vector<IniFile::KeyChange>& Status) override;
    bool UpdateDataInfomation(const std::string& Host, const std::string& Folder,
                              const TDataInfomationRec& Rec) override;
    bool IsDataPasswordAuth(const std::string& Folder) override;
    bool IsDataSiyouKengen(const std::string& Folder) override;

private:
    std::unique_ptr<TDataInfomation> info_;
};

// The real communication settings dialog: one instance, made on first use with the owner as its
// parent and kept (it only hides between uses) until the owner goes.
class TTusinSetteiBox : public ITusinSettei {
public:
    void SetOwner(QWidget* Owner) override { owner_ = Owner; }
    std::int32_t CloudShareSettei(const std::string& Folder) override;
    std::int32_t AreaNo() const override;
    bool AreaEmpty() const override;

private:
    QPointer<QWidget> owner_;
    QPointer<TfrmTusinSettei> form_;
};

// The save's decisions and texts.
namespace hozon {
// True when Folder is the data root's "temp" folder, the program's own work place, which takes no
// backup (trailing delimiters, "." and ".." components and letter case aside).
bool IsTempFolder(const std::string& Folder, const std::string& TempFolder);
inline constexpr const char* kTempRefusedText = "このフォルダは選択出来ません。他の場所を選んで下さい。";
inline constexpr const char* kMakeDirFailedText = "バックアップフォルダの作成に失敗しました。";
inline constexpr const char* kInUseQuestion = "このデータは他のオペレータが使用中です。保存しますか？";
// Another process writes the data set (its paste, restore, delete or update runs): no backup is taken.
inline constexpr const char* kInUseRefusal = "このデータは他のオペレータが使用中です。";
} // namespace hozon

// The distributed member's adding: its limit and texts.
namespace bunsanadd {
inline constexpr std::int32_t kMaxMembers = 99;
inline constexpr const char* kLimitText = "これ以上の分散データの追加は行えません。(最大99件)\r";
inline constexpr const char* kQuestion = "分散入力用のデータを追加します。\rよろしいですか？";
inline constexpr const char* kProgressCaption = "分散データの追加";
inline constexpr const char* kProgressInfo = "分散データの作成中…";
} // namespace bunsanadd

// The new data set: the wizard's form ID and its parameter text.
namespace shinki {
inline constexpr const char* kWizardFormID = "XqKihonWiz";
// "DataPath=<Folder>\rDataListRec=<Rec>\rPHandle=<WindowId>", the window id in decimal.
std::string WizardParams(const std::string& Folder, std::int32_t Rec, std::uint64_t WindowId);
} // namespace shinki

// Take-out and bring-back (client/server).
namespace takeout {
inline constexpr const char* kCloudRefusal = "クラウドシェアデータのため持ち出し処理は行えません。";
inline constexpr const char* kTakeOutLine1 = "続いて、このコンピュータのデータリストを表示します。";
inline constexpr const char* kTakeOutLine2 = "持ち出し先を選んで下さい。";
inline constexpr const char* kBringBackLine1 = "このコンピュータのデータリストを表示します。";
inline constexpr const char* kBringBackLine2 = "持ち帰ったデータを選んで下さい。";
inline constexpr const char* kNoDataFolderText =
    "アプリケーションの初期化に失敗しました。\r%sを終了します。\rデータフォルダの取得に失敗しました。";

// The connection settings a take-out puts aside while it works on this computer's list.
struct TConnectionSettings {
    byte Mode = 0;
    std::string Host, SysDir, DataDir, SharedDataPath;
    std::int32_t AllSisetu = 0;
    std::int32_t Major = 0, Minor1 = 0, Minor2 = 0;
    static TConnectionSettings Current();
    void Apply() const;   // the running program's settings only: nothing is written anywhere
    bool operator==(const TConnectionSettings&) const = default;
};

// Puts the settings in use aside when made; ToLocal switches to this computer's system database.
// Back returns to the settings put aside and reconnects their system database (false when that
// failed); leaving the scope without it, an exception included, does the same.
class TSwitchConnection {
public:
    TSwitchConnection();
    ~TSwitchConnection();
    TSwitchConnection(const TSwitchConnection&) = delete;
    TSwitchConnection& operator=(const TSwitchConnection&) = delete;
    void ToLocal();
    bool Back();

private:
    TConnectionSettings kept_;
    bool returned_ = true;
};

// Before the nested dialog of a take-out restores into this computer's row Row (folder Folder): the
// take-out's intent names the folder, the row and the database that stands there now. Nothing outside a
// take-out.
void NoteRestoreTarget(const std::string& Folder, const TDataListRec& Row);
// "SyoriType=5\rOnlySA_Syori=Restore|Backup\rOnlySA_BackupPath=<folder>"
std::string NestedParams(bool Restore, const std::string& TransferFolder);
} // namespace takeout

namespace fukugen {
// The operator's folder in the server's work area, where a restore from the data set's own place
// restores on trial.
std::string ServerWorkFolder();
// This computer's work folder of a restore or paste: the process's own, so that two instances never
// share (or remove) each other's copies of the books; the next start removes what a killed one left.
std::string LocalWorkFolder();
// Another operator uses the data set, or another process writes it: nothing is restored.
inline constexpr const char* kInUseRefusal = "このデータは他のオペレータが使用中のため復元処理は行えません。";
} // namespace fukugen

// A catalogue row takes what a pasted or restored data set's information says of it: its code, its
// list name as registered and shown name, update lock, read-only, combined-data kind and cloud share;
// the row is sound (DATA_STATUS 0). The caller writes the row.
void TakeDataSetValues(TDataListRec& Row, const TDataInfomationRec& Info);

// The copy and paste's own parts.
namespace copypaste {
// True when the folder Target is the folder Source or lies below it, both resolved by the file system
// and compared component by component.
bool TargetInsideSource(const std::string& Target, const std::string& Source);
// The report of a database copy that failed without a text of its own.
inline constexpr const char* kCopyFailedText = "データのコピーに失敗しました。\r貼り付け処理を中止しました。";
// The server's copy of the source: "vqacc" in the server work folder, the login code as extension.
std::string ServerBackupFile();
// What a pasted copy takes over from its source, and the combined-data settings it gets (unset: its own).
struct TCopyValues {
    std::string Name;
    std::int32_t UpdateLock = 0;
    std::int32_t ReadOnly = 0;
    std::optional<sentakurules::GassanSetting> Gassan;
};
// Writes Values into the copy's database File (on Host, "" this computer's engine), clears its
// cloud-share line and adds the settings that reading its information would add (DataInfoSettings),
// while the copy still has its work name: nothing writes into it once it is the data set.
void PrepareCopy(const std::string& Host, const std::string& File, const TCopyValues& Values);
} // namespace copypaste

} // namespace zr
