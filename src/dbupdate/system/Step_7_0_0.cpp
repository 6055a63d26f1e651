#include "dbupdate/system/Step_7_0_0.h"

#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "platform/fb/transaction.h"

#include <stdexcept>

namespace zr::dbupdate {

namespace {

constexpr std::int32_t kOfficeRec = 10;

void ConvertConnected() {
    if (!DM->fnAccDefConnected(SysDef.HostName, 1))
        throw std::runtime_error("システムデータベースに接続できません。");
    try {
        ConvertSystemIniText();
    } catch (...) {
        DM->IBDatabaseDEF.disconnect();
        throw;
    }
    DM->IBDatabaseDEF.disconnect();
}

} // namespace

void ConvertSystemIniText() {
    SysDef.CompanyName.clear();
    SysDef.CompanyAddress.clear();
    SysDef.CompanyTel.clear();
    SysDef.SysIni10Reserve1 = SysDef.SysIni10Reserve2 = SysDef.SysIni10Reserve3 = 0;
    // In a transaction of its own, the data module's readers raise their errors instead of showing them.
    fb::inTransaction(DM->IBTransactionDEF, [] {
        TSystemIniRec Ini;
        Ini.REC = kOfficeRec;
        DM->GetSysIni(Ini);
        SysDef.CompanyName = TDM::GetNameValue(Ini.SSTR, "NAME");
        SysDef.CompanyAddress = TDM::GetNameValue(Ini.SSTR, "JYUSHO");
        SysDef.CompanyTel = TDM::GetNameValue(Ini.SSTR, "TEL");
        SysDef.SysIni10Reserve1 = Ini.RESERVE1;
        SysDef.SysIni10Reserve2 = Ini.RESERVE2;
        if (SysDef.SysIni10Reserve1 != 1)
            return;
        SysDef.SysIni10Reserve3 = 1;
        Ini.RESERVE3 = 1;
        Ini.RESERVE4 = 0;
        Ini.RESERVE5 = 0;
        Ini.SSTR = "NAME=" + SysDef.CompanyName + "\rJYUSHO=" + SysDef.CompanyAddress + "\rTEL=" + SysDef.CompanyTel +
                   "\r";
        DM->SetSysIni(Ini);
    });
}

void Step_7_0_0(TFileStep& Step) { Step.Pre = ConvertConnected; }

} // namespace zr::dbupdate
