// The forms the program's start-up registers are found by their IDs, whatever the letter case.
#include "app/AppStartup.h"

#include "comm/z5DataTusin.h"
#include "datasets/DataSentakuBox.h"
#include "ui/WebMenuL.h"
#include "ui/uAccInterface.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace zr;

TEST(PluginRegistration, StartUpRegistersEachFormUnderItsID) {
    app::RegisterPluginForms();
    struct Case {
        const char* id;
        const std::type_info& type;
    };
    const Case cases[] = {
        {"WebMenuL", typeid(TfmWebMenuL)},
        {"webmenul", typeid(TfmWebMenuL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const TPluginFormClass* found = FindPluginFormClass(c.id);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found->Type, c.type);
    }
    EXPECT_EQ(PluginFormIDOf(typeid(TfmWebMenuL)), "WebMenuL");
    // The wizard fixture of this binary registers a stand-in under the selection dialog's ID first (the
    // first registration of an ID is the one found), so the dialog's registration is checked by class.
    EXPECT_EQ(PluginFormIDOf(typeid(TDataSentakuBox)), "XqDataSenkaku");
}
