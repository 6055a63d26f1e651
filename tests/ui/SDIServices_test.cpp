// The base form's calls into services other parts of the program provide: the period set-up of a
// form's period panels and the re-read of the open data set's information go to the service in force,
// and without one nothing happens.
#include "ui/SDI.h"
#include "ui/SDIDatabase.h"

#include "platform/fb/database.h"
#include "platform/service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace zr;

namespace {

class RecordingKikanSetup : public IKikanSetup {
public:
    explicit RecordingKikanSetup(std::vector<const TBSDI*>& forms) : forms_(forms) {}
    void SetupKikanControls(TBSDI& Form) override { forms_.push_back(&Form); }

private:
    std::vector<const TBSDI*>& forms_;
};

} // namespace

TEST(SDIServices, PeriodSetUpGoesToTheServiceInForceForTheFormAsked) {
    std::vector<const TBSDI*> forms;
    TBSDI first(nullptr, bsDialog);
    TBSDI second(nullptr, bsSizeable);
    struct Case {
        const char* title;
        bool installed;
        TBSDI* form;
        std::vector<const TBSDI*> expected;
    };
    const std::vector<Case> cases = {
        {"no provider: nothing to set up", false, &first, {}},
        {"the provider gets the form itself", true, &first, {&first}},
        {"another form, another call", true, &second, {&second}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        forms.clear();
        std::unique_ptr<ScopedService<IKikanSetup>> setup;
        if (c.installed)
            setup = std::make_unique<ScopedService<IKikanSetup>>(std::make_unique<RecordingKikanSetup>(forms));
        c.form->SetupKikanControls();
        EXPECT_EQ(forms, c.expected);
    }
}

TEST(SDIServices, TheStoreReadsTheInformationAgainThroughTheServiceInForce) {
    class CountingReader : public IAccInfoReader {
    public:
        explicit CountingReader(int& n) : n_(n) {}
        void ReadAccInfo() override { ++n_; }

    private:
        int& n_;
    };
    struct Case {
        const char* title;
        int overrides;   // nested readers in force; the innermost one is asked
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"no reader: nothing is read", 0, {0, 0}},
        {"one reader", 1, {1, 0}},
        {"the innermost of two", 2, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<int> reads(2, 0);
        std::vector<std::unique_ptr<ScopedService<IAccInfoReader>>> scopes;
        for (int i = 0; i < c.overrides; ++i)
            scopes.push_back(std::make_unique<ScopedService<IAccInfoReader>>(
                std::make_unique<CountingReader>(reads[i])));
        // A store on databases never connected: the re-read needs none of its own.
        fb::Database sysDb, datDb;
        fb::Transaction sysTx(sysDb);
        TBSDIFbStore store(sysDb, sysTx, datDb);
        store.RefreshAccInfo();
        EXPECT_EQ(reads, c.expected);
    }
}

// A form that holds period panels or era date edits is set up by the base form's own first show: a form
// that did nothing gets the set-up once, one that set itself up keeps what it did, and a second show
// sets nothing up again.
TEST(SDIServices, TheFirstShowSetsUpAFormThatDidNotSetItselfUp) {
    struct Case {
        const char* title;
        bool setUpByTheForm;
        int shows;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {"nothing done by the form: the show sets it up", false, 1, 1},
        {"shown, hidden and shown again: once", false, 2, 1},
        {"set up by the form itself: not again", true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<const TBSDI*> forms;
        ScopedService<IKikanSetup> setup(std::make_unique<RecordingKikanSetup>(forms));
        TBSDI form(nullptr, bsDialog);
        form.InitOK = true;
        if (c.setUpByTheForm)
            form.SetupKikanControls();
        for (int i = 0; i < c.shows; ++i) {
            form.show();
            form.hide();
        }
        EXPECT_EQ(forms.size(), c.expected);
        for (const TBSDI* f : forms)
            EXPECT_EQ(f, &form);
    }
}
