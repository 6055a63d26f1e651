#pragma once
// The dictionary settings file: the description dictionary (TEKDICTI/TEKDIC) and the trading-partner
// dictionary (TORDICTI/TORDIC) of a data set written to a CP932 comma-separated text with CR LF, and
// read back into another data set. The import of received data carries both dictionaries over this way.
//
// TBaseLoader holds what every such file shares (the six header lines, the quoting rules, the
// statements and their transaction); TJisyoLoader the two dictionaries. Both raise on failure: a
// database error or a file that cannot be written reaches the caller after the transaction handling
// (only a transaction the step started itself is committed or rolled back).
#include "platform/fb/database.h"
#include "platform/fb/statement.h"

#include <map>
#include <string>
#include <vector>

namespace zr::comm {

// What the header names of the data set being exported (the caller takes it from the open data set).
struct TLoaderHeaderInfo {
    std::string CompanyName;
    int DataType = 0;   // 1 corporation, 2 individual, 3 medical corporation
    std::string DataVersion;
    std::string Today;  // "yyyy/mm/dd"; empty: the current day
};

class TBaseLoader {
public:
    TBaseLoader(fb::Database& db, fb::Transaction& tx);
    virtual ~TBaseLoader();
    TBaseLoader(const TBaseLoader&) = delete;
    TBaseLoader& operator=(const TBaseLoader&) = delete;

    void SetDatabase(fb::Database& db);
    void SetTransaction(fb::Transaction& tx);
    virtual int CountRecords() { return 0; }

    void WriteHeader();
    bool CheckHeader() const;

    std::string FileKind;
    std::string FileVersion;
    bool VersionCheck = true;
    TLoaderHeaderInfo Header;
    std::vector<std::string> Lines;   // UTF-8, without line ends

protected:
    // A text field as written: quoted, tabs and line breaks removed, '"' as "''" (dictionary texts).
    static std::string quoteText(const std::string& s);
    static std::string quoted(const std::string& s) { return "\"" + s + "\""; }
    static std::string unquoteText(const std::string& s);
    static std::vector<std::string> splitLine(const std::string& line);
    void loadFile(const std::string& fileName);
    void saveFile(const std::string& fileName) const;

    fb::Database* db_;
    fb::Transaction* tx_;
};

struct TKamokuCodeRec {
    std::string KCODE, USERCODE, HCODE, BCODE;
};

class TJisyoLoader : public TBaseLoader {
public:
    TJisyoLoader(fb::Database& db, fb::Transaction& tx);

    void SetVersion(const std::string& version);
    int CountRecords() override;
    bool ExportToFile(const std::string& fileName);
    bool ImportFromFile(const std::string& fileName);

    int DictionaryChoice = 0;   // 0 both, 1 descriptions only, 2 partners only
    bool AllCodeSystems = true;
    std::string SCODE;          // the caller's code system when AllCodeSystems is false
    std::string TekCategoryCode, TekEntryCode, TorCategoryCode, TorEntryCode;

    // Account, sub-account and department of one entry side after mapping (empty: NULL).
    struct Side {
        std::string Account, Sub, Department;
    };
    // Maps one side by the account list of the current code system: entry codes 201/301 name internal
    // codes, others user codes (replaced by the internal code).
    Side MapAccount(const std::string& entryCode, const Side& side) const;
    std::vector<TKamokuCodeRec> Accounts;

private:
    void exportDictionary(bool partners);
    void importDictionary(bool partners);
    void loadAccounts(const std::string& scode);
    std::string loadedScode_ = "**";
    std::map<std::string, int> categoryMap_;
};

} // namespace zr::comm
