/*
 * Decides which shipped script files steps 3.0.3 to 3.0.7 take for a data set, and does the work
 * those steps need on the data set first. Each step function fills the TFileStep it is given,
 * either with Before statements or with a Wanted predicate over file names. That predicate may use
 * values read earlier through OnDataSet. Step 3.0.6 counts the chart's accounts to choose between
 * two files, and for a converted data set it rewrites prior-period balances through
 * RepairConvertedBalances on the same statement.
 */
#include "dbupdate/dataset/Step_3_0_3.h"

#include "data/uAccFunctionReg.h"
#include "data/uAccRecord.h"
#include "dbupdate/dataset/FileStepWork.h"
#include "dbupdate/dataset/Step_1_0_2.h"
#include "platform/fb/statement.h"

#include <array>
#include <memory>
#include <stdexcept>

namespace zr::dbupdate::dataset {

std::int32_t MedicalChartVariant(std::int64_t Accounts) {
    // Only these exact counts match; 378 accounts, for example, gives 0.
    if (Accounts == 377)
        return 1;
    if (Accounts == 567)
        return 2;
    return 0;
}

std::int32_t ConvertedBalancePeriod(std::int32_t Kaisino) {
    const std::int32_t Period = KanendoZanMonth(false, Kaisino);
    // A negative period from KanendoZanMonth becomes 0 rather than reaching the MNUM parameter.
    return Period < 0 ? 0 : Period;
}

void RepairConvertedBalances(fb::Statement& Sql) {
    const std::int32_t Period = ConvertedBalancePeriod(AccInf.KAISINO);
    const bool FirstMonth = AccInf.KAISINO == 1;
    // SysKCODE 5 to 7: 事業主貸, 事業主借, 元入金, read for an individual only.
    const std::array<std::string, 3> Owners{AccInf.SysKCODE[5], AccInf.SysKCODE[6], AccInf.SysKCODE[7]};
    // Owner accounts are held back only for an individual (DATATYPE 2) whose year starts in month
    // 1.
    const bool SkipOwners = AccInf.DATATYPE == 2 && FirstMonth;
    // A second statement on ACCDAT does the writes and is joined to Sql's transaction, so its
    // updates stand or fall with the rest of the step.
    std::unique_ptr<fb::Statement> Write = uAccFunction::CreateAccSQL("ACCDAT", false);
    if (!Write)
        throw std::runtime_error("会計データに接続できません。");
    Write->setTransaction(*Sql.transaction());
    Write->setSql("UPDATE KAMOKU_PZ SET NUKIZAN=:NUKIZAN,ZEIGAKU=0\n"
                  "WHERE SCODE=:SCODE AND KCODE=:KCODE AND HCODE=:HCODE AND BCODE=:BCODE AND MNUM=:MNUM");
    // Rows are walked in GROUPM0 order, so in month 1 the break at the first profit-and-loss row
    // also ends the walk for every row sorted after it.
    Sql.setSql("SELECT SZ.SCODE,SZ.KCODE,SZ.HCODE,SZ.BCODE,SZ.KAISIZAN,K.BPFLG FROM KAMOKU_SZ SZ\n"
               "INNER JOIN KAMOKUMST K ON (SZ.KCODE=K.KCODE)\n"
               "ORDER BY K.GROUPM0,SZ.SCODE,SZ.KCODE,SZ.HCODE,SZ.BCODE");
    try {
        for (Sql.open(); !Sql.eof(); Sql.next()) {
            const std::string Kind = Sql.field("BPFLG").asString();
            const std::string Kcode = Sql.field("KCODE").asString();
            if (Kind == "B") {
                if (SkipOwners && (Kcode == Owners[0] || Kcode == Owners[1] || Kcode == Owners[2]))
                    continue;
            } else if (Kind == "P") {
                if (FirstMonth)
                    break;
            } else {
                // Rows whose BPFLG is neither B nor P are never written.
                continue;
            }
            Write->setString("SCODE", Sql.field("SCODE").asString());
            Write->setString("KCODE", Kcode);
            Write->setString("HCODE", Sql.field("HCODE").asString());
            Write->setString("BCODE", Sql.field("BCODE").asString());
            Write->setInteger("MNUM", Period);
            Write->setMoney("NUKIZAN", Sql.field("KAISIZAN").asMoney());
            Write->execute();
        }
    } catch (...) {
        // Sql is closed before the error is passed on; Write is freed by its unique_ptr.
        Sql.close();
        throw;
    }
    Sql.close();
}

void Step_3_0_3(TFileStep& Step) {
    if (AccInf.DATATYPE == 2 && AccInf.CODETYPE == 2)
        Step.Before = {"UPDATE EXTERKS SET KNAMELOCK=0", "WHERE KGROUP='4100' AND SUBREC=3;", "COMMIT;"};
    // Every file of the step belongs to the medical corporations' chart.
    if (AccInf.IryouHoujin != 1)
        Step.Wanted = [](const std::string&) { return false; };
}

void Step_3_0_4(TFileStep& Step) {
    bool Exists = false;
    OnDataSet([&](fb::Statement& Sql) { Exists = ExistsTrigger(Sql, "KAMOKUMST_AFTER_UPDATE2"); });
    if (Exists)
        Step.Wanted = [](const std::string& File) { return File != "vqzup04.sql"; };
}

void Step_3_0_6(TFileStep& Step) {
    const bool Medical = AccInf.IryouHoujin == 1;
    std::int32_t Variant = 0;
    OnDataSet([&](fb::Statement& Sql) {
        if (Medical) {
            Sql.setSql("SELECT COUNT(*) FROM KAMOKUMST");
            Sql.open();
            // An empty result counts as 0 accounts and gives variant 0.
            Variant = MedicalChartVariant(Sql.eof() ? 0 : Sql.field(0u).asInt64());
            Sql.close();
            Sql.setSql("UPDATE KAMOKUMST SET HOJOSW='×'\n"
                       "WHERE KCODE IN \n"
                       "(SELECT KCODE FROM ACCDEF2\n"
                       "WHERE (KNAME='仮払消費税') OR (KNAME='仮受消費税')\n"
                       "OR    (KNAME='前期繰越利益') OR (KNAME='諸口'))");
            Sql.execute();
        }
        if (AccInf.CONVERT == 1)
            RepairConvertedBalances(Sql);
    });
    // Variant is copied in after OnDataSet returns. For a non-medical data set it stays 0, so
    // vqzup01.sql and vqzup02.sql are left out while every other file is taken.
    Step.Wanted = [Variant](const std::string& File) {
        if (File == "vqzup01.sql")
            return Variant == 1;
        if (File == "vqzup02.sql")
            return Variant == 2;
        return true;
    };
}

void Step_3_0_7(TFileStep& Step) {
    OnDataSet([](fb::Statement& Sql) {
        // The trigger is created only when it is missing, so a repeated run makes no second one.
        if (ExistsTrigger(Sql, "KAMOKUSZ_AFTER_DELETE2"))
            return;
        // Empty: the step's script files give it its body.
        Sql.setSql("CREATE TRIGGER \"KAMOKUSZ_AFTER_DELETE2\" FOR \"KAMOKU_SZ\" ACTIVE AFTER DELETE POSITION 0\n"
                   "AS\n"
                   "DECLARE dvSITEN  INTEGER;\n"
                   "BEGIN\n"
                   "END;");
        Sql.execute();
    });
    // Outside a medical corporation, only vqzup01.sql and vqzup08.sql are wanted.
    if (AccInf.IryouHoujin != 1)
        Step.Wanted = [](const std::string& File) { return File == "vqzup01.sql" || File == "vqzup08.sql"; };
}

} // namespace zr::dbupdate::dataset
