// The skinned edit: length and numeric rules for typed keys, pasted text and input-method
// commits, numeric normalisation, the context menu, the border fade, the cue text, and
// screenshots of its looks.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "CSkinDraw.h"
#include "CSkinEdit.h"
#include "CSkinTextEdit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// A light grey window that can take the focus itself, so a test can pull focus out of an edit. On
// showing, it parks the mouse at its bottom-right corner so no edit starts hovered.
class Page : public QWidget {
public:
    Page() {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
        setPalette(pal);
        setFocusPolicy(Qt::StrongFocus);
        resize(360, 120);
    }
    void showAndWait() {
        show();
        activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
        setFocus();
        QTest::mouseMove(this, QPoint(width() - 2, height() - 2));
    }
};

// Repeats piece n times and cuts the result to n characters, so its length is n whatever the
// piece's length. A six-character piece repeated 30 times is cut from 180 characters to 30.
QString Repeat(const char* piece, int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += QString::fromUtf8(piece);
    return s.left(n);
}

// Gives n digits counting 0 to 9 and round again; 12 gives 012345678901, so each position is easy
// to check.
QString Digits(int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += QChar(u'0' + (i % 10));
    return s;
}

// Sends the preedit shou and then a commit of text, as an input method does when a phrase is
// chosen.
void Commit(CSkinEdit& edit, const QString& text) {
    QInputMethodEvent preedit(QStringLiteral("shou"), {});
    QApplication::sendEvent(&edit, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(&edit, &commit);
}

}  // namespace

TEST(SkinEdit, LengthRuleForTypedKeys) {
    struct Case {
        const char* what;
        QString start;
        int caret;
        int key;  // a character, or Qt::Key_Backspace
        QString expected;
        int expectedCaret;
    };
    // 20 digits fill the limit set below. 25 digits are longer than it and can only be placed by
    // SetValueText.
    const QString full = Digits(20);
    const QString over = Digits(25);
    // A letter typed into the middle of a full field goes in and the last character drops, keeping
    // 20; at the end it is refused. A field already over the limit accepts Backspace, but a typed
    // letter cuts it back to its first 20 with the caret at 20.
    const Case cases[] = {
        {"full, letter at the end", full, 20, 'x', full, 20},
        {"full, letter in the middle", full, 5, 'x', full.left(5) + u'x' + full.mid(5, 14), 6},
        {"19 chars and a point", Digits(19), 19, '.', Digits(19) + u'.', 20},
        {"full and a point", full, 20, '.', full, 20},
        {"over-long, backspace", over, 25, Qt::Key_Backspace, over.left(24), 24},
        {"over-long, a letter", over, 25, 'x', over.left(20), 20},
        {"short, a letter", QStringLiteral("abc"), 3, 'd', QStringLiteral("abcd"), 4},
    };
    for (const Case& c : cases) {
        CSkinEdit edit;
        edit.SetMaxLength(20);
        edit.SetValueText(c.start);
        edit.setCursorPosition(c.caret);
        // Backspace is sent as a key and everything else as a character.
        if (c.key == Qt::Key_Backspace)
            QTest::keyClick(&edit, Qt::Key_Backspace);
        else
            QTest::keyClick(&edit, char(c.key));
        EXPECT_EQ(edit.text(), c.expected) << c.what;
        EXPECT_EQ(edit.cursorPosition(), c.expectedCaret) << c.what;
    }
}

TEST(SkinEdit, LengthRuleForPasteAndInputMethod) {
    // Thirty characters built from a six-character phrase, longer than the limit of 20.
    const QString thirty = Repeat("收入支出记账", 30);
    QApplication::clipboard()->setText(thirty);
    CSkinEdit edit;
    edit.SetMaxLength(20);
    // Ctrl+V keeps the first 20 of the 30.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), thirty.left(20));

    // A composed phrase obeys the same limit as typed keys.
    CSkinEdit ime;
    ime.SetMaxLength(20);
    ime.SetValueText(Digits(18));
    ime.setCursorPosition(18);
    // 18 digits leave room for 2 of the 4 committed characters.
    Commit(ime, QStringLiteral("卖货收款"));
    EXPECT_EQ(ime.text(), Digits(18) + QStringLiteral("卖货"));

    // Text set by the program is kept whole.
    CSkinEdit loaded;
    loaded.SetMaxLength(20);
    // SetValueText returns true and keeps all 30 characters, above the limit.
    EXPECT_TRUE(loaded.SetValueText(thirty));
    EXPECT_EQ(loaded.text(), thirty);
}

TEST(SkinEdit, NumericModeRefusesOtherInput) {
    CSkinEdit edit;
    // Numeric with 2 decimals.
    edit.SetNumeric(1, 2);
    // SetValueText refuses a letter and a sign after the first character. The refused texts leave
    // -1.5 in place.
    EXPECT_FALSE(edit.SetValueText(QStringLiteral("12a")));
    EXPECT_TRUE(edit.SetValueText(QStringLiteral("-1.5")));
    EXPECT_FALSE(edit.SetValueText(QStringLiteral("1-5")));
    EXPECT_EQ(edit.text(), QStringLiteral("-1.5"));
    edit.clear();
    // Each piece is typed as a key. The letter a, the second point and x are dropped, giving
    // -12.50.
    for (const char* keys : {"-", "1", "2", "a", ".", "5", ".", "x", "0"})
        QTest::keyClicks(&edit, keys);
    EXPECT_EQ(edit.text(), QStringLiteral("-12.50"));
    // A committed non-digit is refused too.
    Commit(edit, QStringLiteral("元"));
    EXPECT_EQ(edit.text(), QStringLiteral("-12.50"));
}

TEST(SkinEdit, NumericNormalisationOnLeavingTheField) {
    struct Case {
        const char* typed;
        int decimals;
        const char* shown;
    };
    const Case cases[] = {{".5", 2, "0.50"},       {"5.", 2, "5.00"}, {"-", 2, "0"},
                          {"+", 2, "0"},           {".", 2, "0"},     {"", 2, "0.00"},
                          {"3.14159", 3, "3.142"}, {"7", 0, "7"},     {"7.", 0, "7.0"},
                          {"-2.5", 1, "-2.5"}};
    // Each case types into the first edit and then moves the focus to the second, which makes the
    // first normalise. A lone sign or point becomes 0 without decimals, and an empty field becomes
    // 0.00. Extra decimals are rounded: 3.14159 with 3 decimals becomes 3.142.
    for (const Case& c : cases) {
        Page page;
        auto* edit = new CSkinEdit(&page);
        auto* other = new CSkinEdit(&page);
        edit->setGeometry(10, 10, 120, 24);
        other->setGeometry(10, 50, 120, 24);
        edit->SetNumeric(1, c.decimals);
        page.showAndWait();
        edit->setFocus();
        edit->clear();  // the field was left once already while the page took the focus
        QTest::keyClicks(edit, c.typed);
        other->setFocus();
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST(SkinEdit, StricterNumericCharRules) {
    struct Case {
        const char* text;
        int maxLength, decimals;
        char ch;
        int selStart, selEnd;
        bool allowed;
    };
    // A max length of 10 with 2 decimals leaves 8 integral digits. In the last case the leading
    // minus is not one of them, so a ninth character fits.
    const Case cases[] = {
        {"12", 0, 2, '3', 2, 2, false},  // without a limit only Backspace passes
        {"12", 0, 2, '\b', 2, 2, true},
        {"12", 10, 2, 'a', 2, 2, false},
        {"12", 10, 2, '-', 0, 0, true},
        {"12", 10, 2, '-', 1, 1, false},     // a sign only at the start
        {"-12", 10, 2, '-', 0, 0, false},    // and only once
        {"-12", 10, 2, '5', 0, 0, false},    // nothing before a leading '-'
        {"12.5", 10, 2, '.', 4, 4, false},   // one point
        {"12345", 10, 2, '.', 2, 2, false},  // more than two digits would follow it
        {"12345", 10, 2, '.', 3, 3, true},
        {"12", 10, 0, '.', 2, 2, false},        // no decimals, no point
        {"1.25", 10, 2, '7', 4, 4, false},      // the decimals are full
        {"1.25", 10, 2, '7', 3, 4, true},       // unless a selection is replaced
        {"12345678", 10, 2, '9', 8, 8, false},  // 8 integral digits of 10 - 2
        {"-1234567", 10, 2, '9', 8, 8, true},   // the sign does not count
    };
    for (const Case& c : cases) {
        CSkinEdit edit;
        edit.SetMaxLength(c.maxLength);
        edit.SetNumeric(1, c.decimals);
        edit.SetValueText(QString::fromLatin1(c.text));
        // Each case asks whether ch may go at the selection selStart to selEnd. A non-empty
        // selection is replaced, which is how the full decimals of 1.25 still take a 7.
        EXPECT_EQ(edit.IsNumericCharAllowed(QChar(c.ch), 1, 0, c.selStart, c.selEnd), c.allowed)
            << c.text << " + " << c.ch << " at " << c.selStart << "-" << c.selEnd;
    }
}

// Opens the context menu as a right click would (remembering selection and clipboard) and
// answers the captions of its enabled items.
QString OpenMenu(CSkinEdit& edit, QStringList* all = nullptr, int* count = nullptr) {
    // The helper owns the menu and deletes it on return.
    std::unique_ptr<QMenu> menu(edit.CreateContextMenu());
    QStringList on;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (all) *all << a->text();
        if (a->isEnabled()) on << a->text();
    }
    // The count includes the separators.
    if (count) *count = int(menu->actions().size());
    return on.join(u',');
}

TEST(SkinEdit, ContextMenuItemsAndCommands) {
    QApplication::clipboard()->clear();
    CSkinEdit edit;
    QStringList all;
    int count = 0;
    // With an empty field and an empty clipboard nothing is enabled, though all four captions are
    // among the 7 actions.
    EXPECT_EQ(OpenMenu(edit, &all, &count), QString());
    EXPECT_EQ(all.join(u','), QStringLiteral("剪贴,复制,粘帖,全部选择"));
    EXPECT_EQ(count, 7);  // with three separators

    edit.SetValueText(QStringLiteral("收入支出"));
    // Text with no selection and an empty clipboard enables only select-all.
    EXPECT_EQ(OpenMenu(edit), QStringLiteral("全部选择"));

    edit.setSelection(1, 2);  // "入支"
    // A selection enables Cut and Copy; Paste stays off because the clipboard is still empty.
    EXPECT_EQ(OpenMenu(edit), QStringLiteral("剪贴,复制,全部选择"));
    // Cut moves 入支 to the clipboard and leaves the caret where the selection began, at 1.
    edit.OnMenuCommand(CSkinEdit::CmdCut);
    EXPECT_EQ(edit.text(), QStringLiteral("收出"));
    EXPECT_EQ(edit.cursorPosition(), 1);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("入支"));

    EXPECT_EQ(OpenMenu(edit), QStringLiteral("粘帖,全部选择"));
    // Paste puts 入支 back at the caret and leaves the pasted text selected.
    edit.OnMenuCommand(CSkinEdit::CmdPaste);
    EXPECT_EQ(edit.text(), QStringLiteral("收入支出"));
    EXPECT_EQ(edit.selectedText(), QStringLiteral("入支"));

    edit.setSelection(0, 1);
    // The menu is opened before each command, as a right click would, so the command acts on the
    // selection and clipboard it recorded.
    OpenMenu(edit);
    edit.OnMenuCommand(CSkinEdit::CmdCopy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("收"));
    EXPECT_EQ(edit.text(), QStringLiteral("收入支出"));

    OpenMenu(edit);
    edit.OnMenuCommand(CSkinEdit::CmdSelectAll);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("收入支出"));

    // Pasting 30 characters into an empty field limited to 20 keeps and selects 20.
    const QString thirty = Digits(30);
    QApplication::clipboard()->setText(thirty);
    CSkinEdit limited;
    limited.SetMaxLength(20);
    OpenMenu(limited);
    // The menu's paste keeps 20 of the 30 digits and selects what was kept.
    limited.OnMenuCommand(CSkinEdit::CmdPaste);
    EXPECT_EQ(limited.text(), thirty.left(20));
    EXPECT_EQ(limited.selectedText(), thirty.left(20));

    // A read-only field offers copying only.
    CSkinEdit readOnly;
    readOnly.SetValueText(QStringLiteral("只读"));
    readOnly.setReadOnly(true);
    readOnly.selectAll();
    // A read-only field with a selection offers only Copy and Select all.
    EXPECT_EQ(OpenMenu(readOnly), QStringLiteral("复制,全部选择"));
}

TEST(SkinEdit, BorderFadesInAndBackWithoutJumping) {
    Page page;
    auto* edit = new CSkinEdit(&page);
    edit->setGeometry(20, 20, 150, 24);
    page.showAndWait();
    const QColor grey(0xB2, 0xB2, 0xB2), blue(0x57, 0xC7, 0xFF);
    // Grey at rest, blue when hovered.
    EXPECT_EQ(edit->BorderColor(), grey);

    QTest::mouseMove(&page, QPoint(60, 30));
    ASSERT_TRUE(edit->IsHovering());
    EXPECT_TRUE(edit->IsFading());
    QColor last = edit->BorderColor();
    std::vector<int> steps;
    for (int i = 0; i < 4; ++i) {
        // Ticks are driven by hand so the fade can be counted step by step. Each tick lowers red,
        // raises blue and moves red by at most 12.
        edit->OnFadeTimer();
        steps.push_back(edit->FadeStep());
        const QColor now = edit->BorderColor();
        EXPECT_LE(now.red(), last.red());
        EXPECT_GE(now.blue(), last.blue());
        EXPECT_LE(std::abs(now.red() - last.red()), 12);
        last = now;
    }
    // The step starts at 16 and rises by 15 per tick.
    EXPECT_EQ(steps, (std::vector<int>{16, 31, 46, 61}));

    // Out again in the middle of the fade: it turns around from where it is.
    QTest::mouseMove(&page, QPoint(300, 100));
    EXPECT_FALSE(edit->IsHovering());
    // Leaving keeps step 61 and turns the fade back from there instead of restarting it.
    EXPECT_EQ(edit->FadeStep(), 61);
    int ticks = 0;
    while (edit->IsFading() && ticks < 100) {
        edit->OnFadeTimer();
        const QColor now = edit->BorderColor();
        EXPECT_GE(now.red(), last.red());
        EXPECT_LE(std::abs(now.red() - last.red()), 12);
        last = now;
        ++ticks;
    }
    // Five ticks bring it back to grey from 61, against 17 from rest to full blue below. The
    // 100-tick cap stops a fade that never ends from hanging the test.
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(edit->BorderColor(), grey);

    // From rest the fade takes 17 ticks.
    QTest::mouseMove(&page, QPoint(60, 30));
    ticks = 0;
    while (edit->IsFading() && ticks < 100) {
        edit->OnFadeTimer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 17);
    EXPECT_EQ(edit->BorderColor(), blue);

    // Disabling shows grey at once, without a fade.
    edit->setEnabled(false);
    EXPECT_EQ(edit->BorderColor(), grey);
}

TEST(SkinEdit, CueTextShowsOnlyWhenEmptyAndUnfocused) {
    Page page;
    auto* edit = new CSkinEdit(&page);
    edit->setGeometry(10, 10, 160, 24);
    // An empty cue is not taken, so nothing shows.
    edit->SetCueText(QString());  // ignored
    EXPECT_FALSE(edit->IsCueShown());
    edit->SetCueText(QStringLiteral("商品名称/条码"));
    page.showAndWait();
    EXPECT_TRUE(edit->IsCueShown());
    EXPECT_TRUE(edit->text().isEmpty());
    edit->setFocus();
    // Focus hides the cue, even on an empty field.
    EXPECT_FALSE(edit->IsCueShown());
    QTest::keyClicks(edit, "a");
    page.setFocus();
    // Typed text keeps the cue hidden after the focus leaves. Clearing brings it back while the
    // edit is unfocused.
    EXPECT_FALSE(edit->IsCueShown());
    edit->clear();
    EXPECT_TRUE(edit->IsCueShown());
}

TEST(SkinEdit, WheelIsForwarded) {
    CSkinEdit edit;
    QSignalSpy spy(&edit, &CSkinEdit::MouseWheel);
    // A Control wheel event with one downward notch of -120.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&edit, &wheel);
    ASSERT_EQ(spy.count(), 1);
    // The second argument carries the vertical delta.
    EXPECT_EQ(spy.at(0).at(1).toInt(), -120);
}

TEST(SkinTextEdit, MultiLineFieldKeepsTheSameRules) {
    CSkinTextEdit edit;
    edit.SetMaxLength(10);
    // The limit is 10, and the newline counts as a character.
    edit.SetValueText(QStringLiteral("第一行\n第二行"));  // 7 characters
    QTextCursor end = edit.textCursor();
    end.movePosition(QTextCursor::End);
    edit.setTextCursor(end);
    QTest::keyClick(&edit, Qt::Key_Return);
    // Return makes 8 characters, so only ab of abcdef fits.
    QTest::keyClicks(&edit, "abcdef");
    EXPECT_EQ(edit.text(), QStringLiteral("第一行\n第二行\nab"));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("备注"));
    QApplication::sendEvent(&edit, &commit);
    // On a full field the commit leaves the length at 10.
    EXPECT_EQ(edit.text().size(), 10);

    // The program may set a longer text; the user may shorten it.
    const QString longText = Digits(15);
    edit.SetValueText(longText);
    end = edit.textCursor();
    end.movePosition(QTextCursor::End);
    edit.setTextCursor(end);
    // A 15-character text set by the program stays whole, and Backspace shortens it to 14.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), longText.left(14));

    QApplication::clipboard()->setText(QStringLiteral("粘贴的内容"));
    edit.selectAll();
    std::unique_ptr<QMenu> menu(edit.CreateContextMenu());
    int enabled = 0;
    for (QAction* a : menu->actions()) enabled += (!a->isSeparator() && a->isEnabled());
    // With a selection and clipboard text, all four items are enabled.
    EXPECT_EQ(enabled, 4);
    // The menu is gone before OnMenuCommand runs; the paste replaces the whole selection with the
    // clipboard text.
    menu.reset();
    edit.OnMenuCommand(CSkinEdit::CmdPaste);
    EXPECT_EQ(edit.text(), QStringLiteral("粘贴的内容"));
}

TEST(SkinTextEdit, BorderFollowsTheMouse) {
    Page page;
    auto* edit = new CSkinTextEdit(&page);
    edit->setGeometry(10, 10, 200, 80);
    page.showAndWait();
    EXPECT_EQ(edit->BorderColor(), QColor(0xB2, 0xB2, 0xB2));
    QTest::mouseMove(&page, QPoint(100, 50));
    EXPECT_TRUE(edit->IsHovering());
    // No ticks are driven by hand here; ASSERT_SOON waits for the fade to reach blue.
    ASSERT_SOON(edit->BorderColor() == QColor(0x57, 0xC7, 0xFF));
}

TEST(SkinEdit, ScreenshotOfEveryLook) {
    ASSERT_TRUE(LinkGeneratedSkin());
    Page page;
    page.resize(420, 260);
    auto* grid = new QGridLayout(&page);
    grid->setVerticalSpacing(12);
    // Adds a caption in column 0 and a 220 by 26 edit in column 1 of row r, both in the 12 skin
    // font.
    auto row = [&](int r, const QString& caption, CSkinEdit* edit) {
        auto* label = new QLabel(caption, &page);
        label->setFont(CSkinDraw::SkinFont(12));
        grid->addWidget(label, r, 0);
        edit->setFixedSize(220, 26);
        edit->setFont(CSkinDraw::SkinFont(12));
        grid->addWidget(edit, r, 1);
    };
    auto* normal = new CSkinEdit(&page);
    normal->SetValueText(QStringLiteral("张三"));
    auto* hover = new CSkinEdit(&page);
    hover->SetValueText(QStringLiteral("卖货收款"));
    auto* focused = new CSkinEdit(&page);
    focused->SetValueText(QStringLiteral("12.50"));
    auto* cue = new CSkinEdit(&page);
    cue->SetCueText(QStringLiteral("请输入商品名称或条码"));
    auto* disabled = new CSkinEdit(&page);
    disabled->SetValueText(QStringLiteral("/home/user/备份"));
    disabled->setEnabled(false);
    auto* coloured = new CSkinEdit(&page);
    coloured->SetColors(QColor(0x1C, 0x60, 0xD4), QColor(0xF4, 0xF9, 0xFF));
    coloured->SetBorderColors(QColor(0xB2, 0xB2, 0xB2), QColor(0x57, 0xC7, 0xFF), 1);
    coloured->SetValueText(QStringLiteral("圆角与颜色"));
    row(0, QStringLiteral("正常"), normal);
    row(1, QStringLiteral("悬停"), hover);
    row(2, QStringLiteral("输入中"), focused);
    row(3, QStringLiteral("提示文字"), cue);
    row(4, QStringLiteral("禁用"), disabled);
    row(5, QStringLiteral("圆角"), coloured);
    auto* multi = new CSkinTextEdit(&page);
    multi->setFont(CSkinDraw::SkinFont(12));
    multi->SetValueText(QStringLiteral("最新升级功能说明：\n1. 报表支持按年查看\n2. 修正若干问题"));
    multi->setFixedSize(220, 64);
    auto* multiLabel = new QLabel(QStringLiteral("多行"), &page);
    multiLabel->setFont(CSkinDraw::SkinFont(12));
    grid->addWidget(multiLabel, 6, 0);
    grid->addWidget(multi, 6, 1);
    // Taller than the first resize, to hold the multi-line row.
    page.resize(420, 340);
    page.showAndWait();
    QTest::mouseMove(&page, hover->geometry().center());
    while (hover->IsFading()) hover->OnFadeTimer();
    focused->setFocus();
    focused->setCursorPosition(2);
    // Pending events are handled so the focus and caret are painted before the grab.
    QApplication::processEvents();
    EXPECT_TRUE(page.grab().save(ScreenshotPath("Edit_looks.png")));
}
