#include "datasets/DataSentakuWorkers.h"

#include "data/uAccDataInfomation.h"
#include "data/uAccRecord.h"
#include "data/uAccFunction2Folder.h"
#include "platform/uiservice.h"

namespace zr {

void ShowNotAvailableYet(const std::string& What) {
    ui().messageBox(MsgDlgType::Information, What.empty() ? kNotAvailableYetText : "［" + What + "］" + kNotAvailableYetText,
                    mbOK);
}

namespace {

// Until the update steps are installed no data set is known to be older than the last step.
class NoDbUpdateCheck : public IDbUpdateCheck {
public:
    void CheckDbUpdate(std::int32_t, const std::string&) override {}
    std::int32_t UpdateNeeded() const override { return 0; }
};

// The data-set information object behind the dialog.
class DataInfoAdapter : public IDataSentakuInfo {
public:
    void SetDataPlaceKbn(byte Kbn) override { info_.SetDataPlaceKbn(Kbn); }
    bool ReadDataInfo(const std::string& Folder, TDataInfomationRec& Rec) override {
        return info_.ReadDataInfo(Folder, Rec) == 1;
    }
    void ReadIniFile(const std::string& Host, const std::string& Folder, TDataInfomationRec& Rec) override {
        info_.ReadIniFile(Host, Folder, Rec);
    }
    std::int32_t GetDataInfoRecByPath(const std::string& Folder, TDataInfomationRec& Rec) override {
        return info_.GetDataInfoRecByPath(Folder, Rec);
    }
    void ClearDataInfoRec(TDataInfomationRec& Rec) override { TDataInfomation::ClearDataInfoRec(Rec); }
    void WriteDataStatus(const std::string& Folder, std::int32_t Status) override {
        info_.WriteDataStatus(Folder, static_cast<byte>(Status));
    }
    void WriteShareStatus(const std::string& Folder, std::int32_t Status) override {
        info_.WriteShareStatus(Folder, static_cast<byte>(Status));
    }
    void WriteIniFile(const std::string& Folder, const std::string& Section, const TDataInfomationRec& Rec) override {
        info_.WriteIniFile(Folder, Section, Rec);
    }
    void WriteIniValue(const std::string& Folder, const std::string& Section, std::int32_t Delete,
                       const std::string& Value, const std::string& Key) override {
        info_.WriteIniValue(Folder, Section, Key, TAccValue::Text(Value), Delete != 0);
    }
    bool UpdateDataInfomation(const std::string& Host, const std::string& Folder,
                              const TDataInfomationRec& Rec) override {
        TDataInfomationRec written = Rec;
        return info_.UpdateDataInfomation(Host, Folder, written);
    }
    bool IsDataPasswordAuth(const std::string& Folder) override { return info_.IsDataPasswordAuth(Folder); }
    bool IsDataSiyouKengen(const std::string& Folder) override { return info_.IsDataSiyouKengen(Folder); }

private:
    TDataInfomation info_;
};

class SyosaiInfoStandIn : public IDataSyosaiInfoBox {
public:
    void Setup(std::int32_t) override {}
    std::int32_t Execute() override {
        ShowNotAvailableYet("情報");
        return mrCancel;
    }
};

class ServerSentakuStandIn : public IServerSentakuBox {
public:
    void Setup(std::int32_t) override {}
    std::int32_t Execute() override {
        ShowNotAvailableYet("共有データの選択");
        return mrCancel;
    }
    void ChangeShareStatus(const std::string&, std::int32_t) override { ShowNotAvailableYet("共有データの選択"); }
    void UpdateServerRow(const TDataListRec&) override { ShowNotAvailableYet("共有データの選択"); }
};

// Lists the standard place only (the data path); the places dialog itself is not available.
class DataPlaceStandIn : public IDataPlaceBox {
public:
    std::vector<TDataPlaceItem> Places() override {
        const std::string path = uAccFunction2::ExcludeLastDelimiter(SysDef.SysDir);
        return {TDataPlaceItem{0, path, path}};
    }
    void Setup(std::int32_t) override {}
    std::int32_t Execute() override {
        ShowNotAvailableYet("データの場所の設定");
        return mrCancel;
    }
};

class DataTusinStandIn : public IDataTusin {
public:
    std::int32_t CloudShareReceive(const std::string&, std::int32_t, std::int32_t) override {
        ShowNotAvailableYet("クラウドシェア");
        return 9;
    }
    std::int32_t CloudShareSend(const std::string&, const std::string&, std::int32_t) override {
        ShowNotAvailableYet("クラウドシェア");
        return 9;
    }
};

class TusinSetteiStandIn : public ITusinSettei {
public:
    std::int32_t CloudShareSettei(const std::string&) override {
        ShowNotAvailableYet("クラウドシェアの設定");
        return 9;
    }
    std::int32_t AreaNo() const override { return 0; }
    bool AreaEmpty() const override { return false; }
};

class WorkersStandIn : public IDataSentakuWorkers {
public:
    void DataCopyPaste(TDataSentakuBox&) override { ShowNotAvailableYet("コピー"); }
    void DataCreate(TDataSentakuBox&) override { ShowNotAvailableYet("新規作成"); }
    void BunsanDataAdd(TDataSentakuBox&) override { ShowNotAvailableYet("分散追加"); }
    void DataTakeOut(TDataSentakuBox&) override { ShowNotAvailableYet("持ち出し"); }
    void KyoyuDataUnassign(TDataSentakuBox&) override { ShowNotAvailableYet("割当解除"); }
    void DataAreaAdd(TDataSentakuBox&) override { ShowNotAvailableYet("領域追加"); }
    void DataDelete(TDataSentakuBox&) override { ShowNotAvailableYet("ﾃﾞｰﾀ削除"); }
    std::int32_t DataHozon(TDataSentakuBox&, const std::string&) override {
        ShowNotAvailableYet("保存");
        return 0;
    }
    std::int32_t DataFukugen(TDataSentakuBox&, const std::string&) override {
        ShowNotAvailableYet("復元");
        return -1;
    }
    void DataListPrint(TDataSentakuBox&) override { ShowNotAvailableYet("印刷"); }
};

} // namespace

TDataSentakuCompanions DefaultDataSentakuCompanions() {
    TDataSentakuCompanions c;
    c.DbUpdateCheck = [] { return std::unique_ptr<IDbUpdateCheck>(new NoDbUpdateCheck); };
    c.DataInfo = [] { return std::unique_ptr<IDataSentakuInfo>(new DataInfoAdapter); };
    c.SyosaiInfoBox = [] { return std::unique_ptr<IDataSyosaiInfoBox>(new SyosaiInfoStandIn); };
    c.ServerSentakuBox = [] { return std::unique_ptr<IServerSentakuBox>(new ServerSentakuStandIn); };
    c.DataPlaceBox = [] { return std::unique_ptr<IDataPlaceBox>(new DataPlaceStandIn); };
    c.DataTusin = [] { return std::unique_ptr<IDataTusin>(new DataTusinStandIn); };
    c.TusinSettei = [] { return std::unique_ptr<ITusinSettei>(new TusinSetteiStandIn); };
    c.Workers = [] { return std::unique_ptr<IDataSentakuWorkers>(new WorkersStandIn); };
    return c;
}

TDataSentakuCompanions& DataSentakuCompanions() {
    static TDataSentakuCompanions companions = DefaultDataSentakuCompanions();
    return companions;
}

} // namespace zr
