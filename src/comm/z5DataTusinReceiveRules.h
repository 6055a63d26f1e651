#pragma once
// The receive side's decisions that need no widget and no database: where the received files lie, which
// catalogue table and row a data folder's information goes to, whether a combined data set may take a
// received backup, which combined-data settings a received data set ends with, and the lines of the
// received-data comparison.
#include "data/uDataInfomationIntf.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr::tusin {

// The transfer's file names of an operation kind: the relay-server kinds use the application's backup
// name ("vqacc.fbk"), every cloud-share kind "vuzaz.*".
struct TTransferNames {
    std::string Backup;    // the backup carried in the archive
    std::string Archive;   // the decrypted LHA archive
    std::string Transfer;  // the encrypted transfer file, locally and on the server
};
TTransferNames TransferNamesOf(int SyoriType, const std::string& RelayBackupName);

// "ComR" in the process's private work folder (0700), made by the caller.
std::string ReceiveWorkFolder();

// Client/server catalogue: a folder below the system data folder (compared without case) is kept in
// DATALIST, any other in DATALIST_EX.
std::string CatalogueTableOf(const std::string& Folder, const std::string& SysDir);

// The stand-alone catalogue row of a data folder, from the first and second components below its
// "data" folder (TDM::SplitDataPath): the entry's number, and for a member of a distributed data set
// the member's folder name (two or three characters).
struct TCatalogueKey {
    enum TKind { Entry, Member, Invalid } Kind = Invalid;
    std::int32_t Rec = 0;
    std::string MemberName;
};
TCatalogueKey StandAloneCatalogueKey(const std::string& First, const std::string& Second, bool Distributed);

// The refusal of a received backup of combined-data kind Received by an open data set of kind Open;
// empty when the restore may go on.
std::string CombinedKindRefusal(std::int32_t Open, std::int32_t Received);

// The combined-data settings a received data set is given after its restore.
struct TCombinedWrite {
    bool Write = false;
    std::string Kind, Count;
};
// StandAlone: the connection mode is 0. SavedKind/SavedCount: what the data set in use held before the
// receive (SavedKind empty: nothing was saved). ReceivedKind: what the received data set holds (read only
// when SavedKind is "0").
TCombinedWrite CombinedSettingsAfterReceive(bool StandAlone, const std::string& SavedKind,
                                            const std::string& SavedCount, const std::string& ReceivedKind);
// Whether the received data set's own values must be read to decide.
bool NeedsReceivedCombinedKind(bool StandAlone, const std::string& SavedKind);

// The comparison of a received data set's information with the data set it would replace.
// The refusal of a record without company name and period (Word + "処理元…" / "処理先…"); empty when both
// records carry information.
std::string InfoRecordRefusal(const std::string& Word, const TDataInfomationRec& Source,
                              const TDataInfomationRec& Target);
// The detail lines of the differences, in the box's order; empty when nothing differs. With the era
// display on, the period dates are shown as era dates "yy/mm/dd".
std::vector<std::string> DifferenceLines(const std::string& Word, const TDataInfomationRec& Source,
                                         const TDataInfomationRec& Target, bool WarekiDisp);

} // namespace zr::tusin
