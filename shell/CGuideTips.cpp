/*
 * Shows the first-use guidance bubbles beside the tab strip. Run uses the step number to choose
 * where bubbles go (through BubbleRect) and which ones appear, and the user's answer decides
 * whether the caller's SelectTab or Restart callback runs. Run returns the rectangle of the last
 * bubble placed, and steps 3 and 5 return an empty one.
 */
#include "CGuideTips.h"

#include "CSkinMessageBox.h"

namespace {

// The bubble's answer: 1 for its first (left-hand) button, 2 for the other one or Escape.
int bubble(const QRect& r, const QString& text, const QString& first, const QString& second) {
    // The corners go as left, top, right, bottom, and left + width is one past QRect::right(). The
    // second button's text is passed before the first.
    return ShowMsgLeadBox(r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), text,
                          second, first, 0);
}

}  // namespace

QRect CGuideTips::BubbleRect(const QRect& strip, int offset) {
    // For example, a strip at (100, 500) with offset 180 gives a bubble at (280, 490), 220 by 80.
    return QRect(strip.left() + offset, strip.top() - 10, 220, 80);
}

QRect CGuideTips::Run(int step, const QRect& strip, const SelectTab& select,
                      const Restart& restart) {
    QRect last;
    switch (step) {
        case 0: {
            last = BubbleRect(strip, 180);
            if (bubble(last, QStringLiteral("您可以记一笔支出试试"), QStringLiteral("现在试试"),
                       QStringLiteral("稍后再试")) == 1) {
                select(QStringLiteral("支出"));
            } else {
                // If the user declines, last moves to the second bubble, so the caller repaints
                // under that bubble rather than the first.
                last = BubbleRect(strip, 280);
                bubble(last, QStringLiteral("您可以到这里查看您的报表哦"), QString(),
                       QStringLiteral("我知道了"));
            }
            break;
        }
        case 1:
            last = BubbleRect(strip, 280);
            // This bubble has only the second button, so its button or Escape (answer 2) selects
            // the tab.
            if (bubble(last, QStringLiteral("您太棒了,点击这里查看您的报\n表吧"), QString(),
                       QStringLiteral("我知道了")) == 2)
                select(QStringLiteral("支出"));
            break;
        case 3:
            select(QStringLiteral("收入"));
            break;
        case 4:
            last = BubbleRect(strip, 390);
            bubble(last, QStringLiteral("以后可以从这里清空数据哦~"), QString(),
                   QStringLiteral("我知道了"));
            break;
        case 5:
            restart();
            break;
        default:
            break;
    }
    return last;
}
