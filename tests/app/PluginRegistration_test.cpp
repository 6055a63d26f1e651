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
        {"XqDataSenkaku", typeid(TDataSentakuBox)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const TPluginFormClass* found = FindPluginFormClass(c.id);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found->Type, c.type);
    }
    EXPECT_EQ(PluginFormIDOf(typeid(TfmWebMenuL)), "WebMenuL");
}
