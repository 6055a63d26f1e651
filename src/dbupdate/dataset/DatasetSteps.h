/*
 * Gathers, in one fixed array, the functions that each fill a TDbUpdateListRec describing one
 * data-set database step, from 0.1.1 up to 12.0.0. Each function is declared here in a namespace
 * named after its step and is called with a record to fill. The one shown for 0.1.2 passes its
 * version numbers 0, 1 and 2, the slot 1, a title and a description to SetDbUpdateListRec.
 */
#pragma once
// The descriptors of the data-set database update steps, one unit each, in the order of the list.
#include "dbupdate/DbUpdateList.h"

#include <array>

namespace zr::dbupdate {

namespace dataset_0_1_1 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_0_1_2 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_0_1_3 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_0_1_4 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_0_1_5 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_0_2_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_0_2_1 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_0_2_2 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_0_3_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_0_3_1 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_0_3_2 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_0_3_3 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_0_3_4 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_0_4_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_0_4_1 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_1_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_1_0_1 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_1_0_2 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_1_0_3 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_1_0_5 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_2_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_2_0_4 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_3_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_3_0_1 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_3_0_3 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_3_0_4 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_3_0_6 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_3_0_7 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_4_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_4_0_2 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_5_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_5_0_2 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_5_0_5 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_6_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_6_1_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_6_1_3 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_7_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_7_0_2 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_7_0_3 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_7_0_4 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_8_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_8_0_2 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_8_0_3 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_9_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_9_0_1 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_9_0_2 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_9_0_3 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_9_0_4 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_9_0_5 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_10_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_10_0_1 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_10_0_3 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_10_0_4 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_10_0_5 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_11_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_11_0_1 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_11_1_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }
namespace dataset_12_0_0 { void GetDbUpdateListRec(TDbUpdateListRec& Rec); }

// Holds the 58 descriptors in rising version order, with dataset_0_1_1 at index 0 and
// dataset_12_0_0 at index 57. The versions are not consecutive (1.0.3 is followed by 1.0.5, and
// 2.0.0 by 2.0.4), so an index cannot be worked out from a version number. A new step needs its
// declaration above, its entry here in version order, and this size raised by one. More entries
// than the size will not compile, while a size above the entry count leaves null pointers at the
// end of the array.
inline constexpr std::array<void (*)(TDbUpdateListRec&), 58> DatasetDescriptors{
    dataset_0_1_1::GetDbUpdateListRec,
    dataset_0_1_2::GetDbUpdateListRec,
    dataset_0_1_3::GetDbUpdateListRec,
    dataset_0_1_4::GetDbUpdateListRec,
    dataset_0_1_5::GetDbUpdateListRec,
    dataset_0_2_0::GetDbUpdateListRec,
    dataset_0_2_1::GetDbUpdateListRec,
    dataset_0_2_2::GetDbUpdateListRec,
    dataset_0_3_0::GetDbUpdateListRec,
    dataset_0_3_1::GetDbUpdateListRec,
    dataset_0_3_2::GetDbUpdateListRec,
    dataset_0_3_3::GetDbUpdateListRec,
    dataset_0_3_4::GetDbUpdateListRec,
    dataset_0_4_0::GetDbUpdateListRec,
    dataset_0_4_1::GetDbUpdateListRec,
    dataset_1_0_0::GetDbUpdateListRec,
    dataset_1_0_1::GetDbUpdateListRec,
    dataset_1_0_2::GetDbUpdateListRec,
    dataset_1_0_3::GetDbUpdateListRec,
    dataset_1_0_5::GetDbUpdateListRec,
    dataset_2_0_0::GetDbUpdateListRec,
    dataset_2_0_4::GetDbUpdateListRec,
    dataset_3_0_0::GetDbUpdateListRec,
    dataset_3_0_1::GetDbUpdateListRec,
    dataset_3_0_3::GetDbUpdateListRec,
    dataset_3_0_4::GetDbUpdateListRec,
    dataset_3_0_6::GetDbUpdateListRec,
    dataset_3_0_7::GetDbUpdateListRec,
    dataset_4_0_0::GetDbUpdateListRec,
    dataset_4_0_2::GetDbUpdateListRec,
    dataset_5_0_0::GetDbUpdateListRec,
    dataset_5_0_2::GetDbUpdateListRec,
    dataset_5_0_5::GetDbUpdateListRec,
    dataset_6_0_0::GetDbUpdateListRec,
    dataset_6_1_0::GetDbUpdateListRec,
    dataset_6_1_3::GetDbUpdateListRec,
    dataset_7_0_0::GetDbUpdateListRec,
    dataset_7_0_2::GetDbUpdateListRec,
    dataset_7_0_3::GetDbUpdateListRec,
    dataset_7_0_4::GetDbUpdateListRec,
    dataset_8_0_0::GetDbUpdateListRec,
    dataset_8_0_2::GetDbUpdateListRec,
    dataset_8_0_3::GetDbUpdateListRec,
    dataset_9_0_0::GetDbUpdateListRec,
    dataset_9_0_1::GetDbUpdateListRec,
    dataset_9_0_2::GetDbUpdateListRec,
    dataset_9_0_3::GetDbUpdateListRec,
    dataset_9_0_4::GetDbUpdateListRec,
    dataset_9_0_5::GetDbUpdateListRec,
    dataset_10_0_0::GetDbUpdateListRec,
    dataset_10_0_1::GetDbUpdateListRec,
    dataset_10_0_3::GetDbUpdateListRec,
    dataset_10_0_4::GetDbUpdateListRec,
    dataset_10_0_5::GetDbUpdateListRec,
    dataset_11_0_0::GetDbUpdateListRec,
    dataset_11_0_1::GetDbUpdateListRec,
    dataset_11_1_0::GetDbUpdateListRec,
    dataset_12_0_0::GetDbUpdateListRec,
};

} // namespace zr::dbupdate
