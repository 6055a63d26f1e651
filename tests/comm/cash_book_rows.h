#pragma once
// What the cash-book receive and send tests share: the cash-book ID's password, a row of that ID on
// the service, and acting on the comparison window a send or receive shows modally.
#include "comm/z5HikakuMess2.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zr::test::cashbook {

inline const std::string kPassword = "xyz789";

// What a row of the cash-book ID holds on the service.
struct Row {
    std::string name = "現金商事株式会社";
    std::string start = "2024/04/01";
    std::string password = kPassword;
};

// Acts on the comparison window once it is shown modally (the requests before it serve events, so a
// single timer could fire before it); a window that never comes fails the test after half a minute.
inline void whenWindowShows(const std::function<void(TfmHikakuMess2&)>& act, int tries = 3000) {
    QTimer::singleShot(10, [act, tries] {
        if (auto* w = qobject_cast<TfmHikakuMess2*>(QApplication::activeModalWidget())) {
            act(*w);
            return;
        }
        if (tries == 0) {
            ADD_FAILURE() << "the comparison window never showed";
            return;
        }
        whenWindowShows(act, tries - 1);
    });
}

} // namespace zr::test::cashbook
