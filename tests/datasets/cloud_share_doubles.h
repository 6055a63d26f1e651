// The cloud button's two partners as scripts, for the tests that press the button: the settings
// dialog and the upload answer from queues and note their calls.
#pragma once

#include "common/test_database.h"
#include "datasets/DataSentakuCompanions.h"
#include "platform/service.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace zr::test {

// The settings dialog as the loop sees it: each call takes the next scripted (result, area, empty).
struct TScriptedSettei : ITusinSettei {
    struct Answer {
        std::int32_t result, area;
        bool empty;
    };
    std::deque<Answer>* answers = nullptr;
    std::vector<std::string>* calls = nullptr;
    Answer last{9, 0, false};
    void SetOwner(QWidget*) override {}
    std::int32_t CloudShareSettei(const std::string& Folder) override {
        calls->push_back("settei " + Folder);
        if (answers->empty())
            return 9;
        last = answers->front();
        answers->pop_front();
        // The confirmed dialog has stored the area in the data set, where the row's refresh reads it.
        if (last.result == 0)
            test::ExecOnDatabase(Folder + "/rarev.uvu",
                                 "UPDATE ACCDEF1 SET CLOUD_LINE=" + std::to_string(last.area) + " WHERE REC=1");
        return last.result;
    }
    std::int32_t AreaNo() const override { return last.area; }
    bool AreaEmpty() const override { return last.empty; }
};

// The upload: each call takes the next scripted answer.
struct TScriptedTusin : IDataTusin {
    std::deque<std::int32_t>* answers = nullptr;
    std::vector<std::string>* calls = nullptr;
    std::int32_t CloudShareReceive(const std::string&, std::int32_t, std::int32_t) override { return 1; }
    std::int32_t CloudShareSend(const std::string& Folder, const std::string&, std::int32_t) override {
        calls->push_back("send " + Folder);
        const std::int32_t a = answers->empty() ? 1 : answers->front();
        if (!answers->empty())
            answers->pop_front();
        return a;
    }
    std::int32_t CloudShareReceiveKyoyu(const std::string&, std::int32_t) override { return 1; }
    std::int32_t CloudShareRelease(const std::string&) override { return 1; }
    std::string ReceiveFolder() const override { return {}; }
};

// The settings dialog the button makes, answering from `answers` and noting its calls.
inline std::unique_ptr<ScopedService<Maker<ITusinSettei>>> ScriptedSettei(std::deque<TScriptedSettei::Answer>& answers,
                                                                          std::vector<std::string>& calls) {
    return std::make_unique<ScopedService<Maker<ITusinSettei>>>(makerFn<ITusinSettei>([&answers, &calls] {
        auto* s = new TScriptedSettei;
        s->answers = &answers;
        s->calls = &calls;
        return s;
    }));
}

// The upload the button starts, answering from `answers` and noting its calls.
inline std::unique_ptr<ScopedService<Maker<IDataTusin>>> ScriptedTusin(std::deque<std::int32_t>& answers,
                                                                       std::vector<std::string>& calls) {
    return std::make_unique<ScopedService<Maker<IDataTusin>>>(makerFn<IDataTusin>([&answers, &calls] {
        auto* t = new TScriptedTusin;
        t->answers = &answers;
        t->calls = &calls;
        return t;
    }));
}

} // namespace zr::test
