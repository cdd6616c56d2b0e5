#pragma once

#include <QString>

#include <functional>

class QWidget;

// The program's message box for every confirmation, result and error. The caption is accepted
// and not shown (every box is titled "VeltraneBrivo提示"); the text is shown as given, with
// "\r\n" as a line break. iconFlag: 0 or 0x60 information, 0x10 success, 0x20 question, 0x30 or
// 0x40 warning, other values no icon. buttonType: 0 one "确 定", 1 "确 定" and "取 消", 4 "是"
// and "否", -1 the two texts given (an empty second text: one button), other values "确定" and
// "取消". The box opens centred on the screen.
// Answers 1 when the first button ended it, 2 for the second button, the close button or Esc
// (so the lone "确 定" of type 0 answers 2), 0 when the box could not run.
int SkinMessageBox(const QString& caption, const QString& text, int iconFlag, int buttonType,
                   const QString& button1 = QString(), const QString& button2 = QString(),
                   QWidget* parent = nullptr);

// When open answers false for a box's text, SkinMessageBox shows nothing and answers 2, as for
// a box closed without a choice, and ShowMsgLeadBox shows no bubble and answers -1: the program
// has one thing left to tell (it stops, the book being gone), and the failures that follow
// from it, or a first-use tip whose turn comes, would only cover that message. Empty: every box
// shows.
void SetMessageBoxGate(std::function<bool(const QString& text)> open);

// The first-use guidance bubble at a rectangle of the screen (left, top, right, bottom),
// pointing up-left (pictureMode 0) or up (pictureMode 1). text breaks lines at "\n" only.
// button1 goes on the right-hand button ("我知道了", "稍后再试"), button2 on the left-hand one
// ("现在试试"; empty: that button is hidden).
// Answers 2 for the right-hand button or Esc, 1 for the left-hand one, -1 when the bubble
// could not run.
int ShowMsgLeadBox(int left, int top, int right, int bottom, const QString& text,
                   const QString& button1, const QString& button2, int pictureMode);
