/*
 * Gathers the system database's update steps into one fixed table. Each step's namespace declares
 * a GetDbUpdateListRec function that fills a TDbUpdateListRec describing that step.
 * SystemDescriptors holds pointers to those 18 functions in the order they are listed. A caller
 * can walk the array and call each pointer on a record to get the step descriptors in that order.
 */
#pragma once
// The descriptors of the system database update steps, one unit each, in the order of the list.
#include "dbupdate/DbUpdateList.h"

#include <array>

namespace zr::dbupdate {

namespace system_0_3_1 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_0_3_2 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_0_3_3 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_1_0_1 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_3_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_3_0_5 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_3_0_7 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_4_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_4_0_2 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_5_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_7_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_7_0_4 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_8_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_8_0_2 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_9_0_4 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_10_0_4 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_11_0_1 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace system_12_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }

// The declared size must equal the number of entries. More entries than 18 fails to compile. Fewer
// leaves the trailing elements as null pointers, so adding a step means raising the count here.
inline constexpr std::array<void (*)(TDbUpdateListRec&), 18> SystemDescriptors{
    system_0_3_1::GetDbUpdateListRec,
    system_0_3_2::GetDbUpdateListRec,
    system_0_3_3::GetDbUpdateListRec,
    system_1_0_1::GetDbUpdateListRec,
    system_3_0_0::GetDbUpdateListRec,
    system_3_0_5::GetDbUpdateListRec,
    system_3_0_7::GetDbUpdateListRec,
    system_4_0_0::GetDbUpdateListRec,
    system_4_0_2::GetDbUpdateListRec,
    system_5_0_0::GetDbUpdateListRec,
    system_7_0_0::GetDbUpdateListRec,
    system_7_0_4::GetDbUpdateListRec,
    system_8_0_0::GetDbUpdateListRec,
    system_8_0_2::GetDbUpdateListRec,
    system_9_0_4::GetDbUpdateListRec,
    system_10_0_4::GetDbUpdateListRec,
    system_11_0_1::GetDbUpdateListRec,
    system_12_0_0::GetDbUpdateListRec,
};

} // namespace zr::dbupdate
