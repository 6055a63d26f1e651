/*
 * Builds the "vqzupNN.sql" names and the filters that decide which of those files a script-reading
 * step takes, each new filter chained after the step's earlier one. It also runs work on the data
 * set's database, where connecting, the transaction and letting go are handled around the caller's
 * work.
 */
#include "dbupdate/dataset/FileStepWork.h"

#include "data/uAccDM.h"
#include "data/uAccFunctionReg.h"
#include "data/uAccRecord.h"
#include "platform/fb/transaction.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace zr::dbupdate {

namespace {

// Pads the number to at least two digits: 3 gives "vqzup03.sql", 12 gives "vqzup12.sql", and 123
// is written whole as "vqzup123.sql".
std::string VqzName(int Number) {
    const std::string Digits = std::to_string(Number);
    return "vqzup" + std::string(Digits.size() < 2 ? 2 - Digits.size() : 0, '0') + Digits + ".sql";
}

std::vector<std::string> Names(std::initializer_list<int> Numbers) {
    std::vector<std::string> Out;
    for (int N : Numbers)
        Out.push_back(VqzName(N));
    return Out;
}

} // namespace

// Numbers run from 1 up to Count, so a Count of 0 or less gives an empty list.
std::vector<std::string> VqzFiles(int Count) {
    std::vector<std::string> Files;
    for (int N = 1; N <= Count; ++N)
        Files.push_back(VqzName(N));
    return Files;
}

void AlsoWanted(TFileStep& Step, std::function<bool(const std::string& File)> Rule) {
    // When the step has no rule yet, the new one is stored as it is rather than combined.
    if (!Step.Wanted) {
        Step.Wanted = std::move(Rule);
        return;
    }
    // The earlier rule is asked first, and when it refuses a file the new rule is not called.
    Step.Wanted = [Own = std::move(Step.Wanted), Rule = std::move(Rule)](const std::string& File) {
        return Own(File) && Rule(File);
    };
}

void LeaveOutByKind(TFileStep& Step, std::initializer_list<int> MedicalOut, std::initializer_list<int> OtherOut,
                    std::function<bool(const std::string& File)> More) {
    // A flag that is neither 1 nor 0 leaves out nothing by kind.
    std::vector<std::string> Out;
    // The flag is read once here, while the rule is built, and the list is moved into the rule, so
    // a later change of the flag leaves this step's filter as it is.
    if (AccInf.IryouHoujin == 1)
        Out = Names(MedicalOut);
    else if (AccInf.IryouHoujin == 0)
        Out = Names(OtherOut);
    // The exclusion rule is added even when the list is empty, and it comes before More, so More
    // only sees files that are not in the list.
    AlsoWanted(Step, [Out = std::move(Out)](const std::string& File) {
        return std::find(Out.begin(), Out.end(), File) == Out.end();
    });
    if (More)
        AlsoWanted(Step, std::move(More));
}

void OnDataSet(const std::function<void(fb::Statement&)>& Work) {
    // A failed connection throws before the try, so no disconnect is made for it.
    if (!DM->fnAccDatConnected(SysDef.HostName, SysDef.DataDir, 0))
        throw std::runtime_error("会計データに接続できません。(" + SysDef.DataDir + ")");
    // The statement lives inside the try, so on both paths it is destroyed before the database is
    // let go.
    try {
        std::unique_ptr<fb::Statement> Sql = uAccFunction::CreateAccSQL("ACCDAT", false);
        if (!Sql)
            throw std::runtime_error("会計データに接続できません。(" + SysDef.DataDir + ")");
        fb::inTransaction(*Sql->transaction(), *Sql, [&] { Work(*Sql); });
    } catch (...) {
        DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
        throw;
    }
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
}

bool ExistsTrigger(fb::Statement& Sql, const std::string& Name) {
    // This replaces the statement's SQL text, so a caller that reuses Sql after this call must set
    // its own SQL again.
    Sql.setSql("SELECT count(*) FROM RDB$TRIGGERS WHERE (RDB$TRIGGER_NAME= :TRIGGER_NAME) ");
    Sql.setString("TRIGGER_NAME", Name);
    Sql.open();
    bool Exists = false;
    try {
        Exists = !Sql.eof() && Sql.field(0u).asInteger() > 0;
    } catch (...) {
        Sql.close();
        throw;
    }
    Sql.close();
    return Exists;
}

} // namespace zr::dbupdate
