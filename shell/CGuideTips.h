#pragma once

#include <QRect>
#include <QString>

#include <functional>

// The shell's first-use guidance: speech bubbles beside the main window's tab strip that the
// record list and the statistics page ask for by number, and what follows a bubble.
//   0 "您可以记一笔支出试试" (现在试试: the 支出 tab; else a second bubble at the report tab)
//   1 "您太棒了,点击这里查看您的报\n表吧" (我知道了: the 支出 tab)
//   3 the 收入 tab; 4 "以后可以从这里清空数据哦~"; 5 the program restarts; others: nothing.
class CGuideTips {
public:
    using SelectTab = std::function<void(const QString& tabName)>;
    using Restart = std::function<void()>;

    // Bubbles are 220 x 80, their top 10 pixels above the strip, their left edge offset from
    // the strip's left edge (screen coordinates).
    static QRect BubbleRect(const QRect& stripOnScreen, int offset);
    // Runs a guidance step; the rectangle of the last bubble shown (empty when none), which the
    // caller repaints under.
    static QRect Run(int step, const QRect& stripOnScreen, const SelectTab& select,
                     const Restart& restart);
};
