#pragma once
// The benchmarks' data list: the records of one page in the portrait layout of the selection dialog's
// print (55 lines a page), and the whole list written with the print component.
#include "print/Quillmar.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zr::bench {

struct Item {
    bool text;
    int x, y, x2, size, width, style;
    std::string value, alignment;
};

// The records of one page of the list, in writing order.
std::vector<Item> pageItems(int page) {
    std::vector<Item> items;
    auto text = [&](int x, int y, const std::string& v, int size, const char* align) {
        items.push_back({true, x, y, 0, size, 0, 0, v, align});
    };
    auto rule = [&](int y, int width, int style) { items.push_back({false, 150, y, 2000, 0, width, style, "", ""}); };
    text(1000, 150, "データリスト", 16, "CENTER");
    char head[32];
    std::snprintf(head, sizeof head, "PAGE %4d", page);
    text(2000, 250, head, 10, "RIGHT");
    rule(300, 4, 0);
    text(180, 325, "No", 10, "LEFT");
    text(250, 325, "データリスト名", 10, "LEFT");
    text(1050, 325, "会計年度", 10, "CENTER");
    text(1350, 325, "会計期間", 10, "CENTER");
    text(1600, 325, "データフォルダ", 10, "LEFT");
    rule(390, 4, 0);
    rule(2820, 4, 0);
    for (int line = 1; line <= 55; ++line) {
        const int y = line == 1 ? 405 : line * 44 + 361;
        const int n = (page - 1) * 55 + line;
        char number[16];
        std::snprintf(number, sizeof number, "%3d", n);
        text(170, y, number, 9, "LEFT");
        text(250, y, "株式会社サンプル商事その" + std::to_string(n), 9, "LEFT");
        text(1050, y, std::to_string(10 + n % 20) + " 期", 9, "CENTER");
        text(1350, y, "2025/04/01-2026/03/31", 9, "CENTER");
        text(1600, y, "~/data/" + std::to_string(1000 + n), 9, "LEFT");
        if (line < 55)
            rule(y + 34, 0, 2);
    }
    return items;
}

// Writes `pages` pages of the list into `path` with the print component.
inline void writeDataList(const std::string& path, int pages) {
    TQuillmar q;
    q.DataFile = path;
    q.OpenDataFile(false);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            q.NewPage();
        for (const Item& i : pageItems(page)) {
            if (i.text)
                q.PrintText(i.x, i.y, i.value, "ＭＳ 明朝", i.size, "", "黒", "OFF", i.alignment, 0);
            else
                q.PrintLine(i.x, i.y, i.x2, i.y, i.width, i.style, "0", false);
        }
    }
    q.CloseDataFile();
}

} // namespace zr::bench
