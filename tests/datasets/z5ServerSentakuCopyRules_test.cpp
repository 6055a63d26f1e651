// The plain decisions of the shared-data dialog's copy and paste: which way a paste goes for a target
// (the copy's name and the collation lines are the selection dialog's rules).
#include "datasets/z5ServerSentakuCopy.h"

#include <gtest/gtest.h>

namespace zr::serverrules {
namespace {

// A path that names the source again, written with "./" or a trailing slash, counts as the source
// itself and gives Nothing before the cloud check. A cloud-share target is refused only when
// restricted is true; otherwise its state is read.
TEST(ServerCopyRulesTest, APasteGoesOnlyToAnotherFreeOrDamagedAreaAndNeverOntoCloudShareData) {
    struct Case {
        const char* label;
        std::string source, target;
        bool restricted;
        std::int32_t cloud;
        PasteTarget expected;
    };
    for (const Case& c : {Case{"another area", "/m/z/r/sv0001/", "/m/z/r/sv0003", true, 0, PasteTarget::ReadState},
                          Case{"the source itself", "/m/z/r/sv0001/", "/m/z/r/sv0001", false, 0, PasteTarget::Nothing},
                          Case{"the source itself, written otherwise", "/m/z/r/sv0001/", "/m/z/r/./sv0001/", true, 1,
                               PasteTarget::Nothing},
                          Case{"a cloud-share target", "/m/z/r/sv0001/", "/m/z/r/sv0003", true, 1,
                               PasteTarget::RefuseCloud},
                          Case{"a cloud-share target without the restrictions", "/m/z/r/sv0001/", "/m/z/r/sv0003",
                               false, 1, PasteTarget::ReadState}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DecidePasteTarget(c.source, c.target, c.restricted, c.cloud), c.expected);
    }
    struct State {
        std::int32_t status;
        PasteConsent expected;
    };
    // Status 1 leads to the collation and 10 to the damaged-data confirmation; the other statuses
    // tried (0, 2, 6 and 7) stop the paste.
    for (const State& s : {State{1, PasteConsent::Collate}, State{10, PasteConsent::ConfirmDamaged},
                           State{2, PasteConsent::Stop}, State{6, PasteConsent::Stop}, State{7, PasteConsent::Stop},
                           State{0, PasteConsent::Stop}}) {
        SCOPED_TRACE(s.status);
        EXPECT_EQ(ConsentFor(s.status), s.expected);
    }
    // Of the three cases, only true together with 1 fetches the cloud copy.
    EXPECT_TRUE(FetchesCloudCopy(true, 1));
    EXPECT_FALSE(FetchesCloudCopy(false, 1));
    EXPECT_FALSE(FetchesCloudCopy(true, 0));
}

} // namespace
} // namespace zr::serverrules
