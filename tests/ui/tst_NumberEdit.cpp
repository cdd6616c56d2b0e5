// The amount field: typing rules by caret, selection and limits, full-width input, pastes and
// shortcuts through the same rules, the tidy-up on focus loss, the context menu's greying,
// and its looks.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "CNumberEdit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// Window holding the edit under test plus a plain line edit that exists only so focus can be moved
// away. The constructor waits for an active window and a focused edit, because key clicks and the
// focus-loss cases need real focus.
struct Form {
    QWidget window;
    CNumberEdit* edit;
    QLineEdit* other;
    Form() {
        auto* layout = new QVBoxLayout(&window);
        edit = new CNumberEdit;
        other = new QLineEdit;
        edit->setFixedSize(160, 26);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // An EXPECT rather than an ASSERT, so a failed wait is recorded but construction still
        // finishes.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        EXPECT_SOON(edit->hasFocus());
        QCoreApplication::processEvents();
    }
    // Text with the caret at caret, or the selection [caret, selEnd).
    void Place(const QString& text, int caret, int selEnd = -1) {
        edit->setText(text);
        // Only a selEnd above caret selects; -1, or any value at or below caret, just places the
        // caret. For example, Place("1.25", 3, 4) selects the "5".
        if (selEnd > caret)
            edit->setSelection(caret, selEnd - caret);
        else
            edit->setCursorPosition(caret);
    }
};

// ASCII goes through keyClick so Qt fills in a real key code. Characters such as U+FF11 have no Qt
// key, so they are sent as Key_unknown carrying the character as event text.
void TypeChar(QWidget* w, QChar c) {
    if (c.unicode() < 0x80)
        QTest::keyClick(w, char(c.unicode()));
    else
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace

TEST(NumberEdit, TypingRules) {
    // decimals, intDigits and positiveOnly default to 2, 6 and 0, so most rows only fill the first
    // six fields.
    struct Case {
        const char* what;
        QString text;
        int caret;
        int selEnd;  // -1: no selection
        QChar key;
        QString expected;
        int decimals = 2;
        int intDigits = 6;
        int positiveOnly = 0;
    };
    const QChar fw1(0xFF11), fwPoint(0xFF0E), fwMinus(0xFF0D), ideoSpace(0x3000);
    // Worked rows: "12345" with the caret at 1 would become "1.2345", four fraction digits against
    // a limit of 2, so the point is refused; at caret 3 it gives "123.45". A leading minus is not
    // a digit: "-123456" still takes a point at intDigits 6, but not a seventh digit.
    const Case cases[] = {
        {"integer part full", "123456", 6, -1, u'7', "123456"},
        {"point after a full integer part", "123456", 6, -1, u'.', "123456."},
        {"fraction full, caret at its end", "1.25", 4, -1, u'7', "1.25"},
        {"fraction full, caret in front", "1.25", 1, -1, u'7', "17.25"},
        {"point would leave four digits", "12345", 1, -1, u'.', "12345"},
        {"point leaves two digits", "12345", 3, -1, u'.', "123.45"},
        {"no point without decimals", "12", 2, -1, u'.', "12", 0},
        {"second point", "1.2", 3, -1, u'.', "1.2"},
        {"minus in front", "5", 0, -1, u'-', "-5"},
        {"second minus", "-5", 0, -1, u'-', "-5"},
        {"digit in front of the minus", "-5", 0, -1, u'7', "-5"},
        {"minus after a digit", "5", 1, -1, u'-', "5"},
        {"minus refused when positive only", "5", 0, -1, u'-', "5", 2, 6, 1},
        {"minus into an empty field", "", 0, -1, u'-', "-"},
        {"minus does not count as a digit", "-123456", 7, -1, u'.', "-123456."},
        {"seventh digit after a minus", "-123456", 7, -1, u'1', "-123456"},
        {"letter", "12", 2, -1, u'a', "12"},
        {"blank", "12", 2, -1, u' ', "12"},
        {"typing over a selection in a full fraction", "1.25", 3, 4, u'9', "1.29"},
        {"typing over the whole text", "123456", 0, 6, u'9', "9"},
        {"point over a selection", "12345", 1, 5, u'.', "1."},
        {"full-width digit", "12345", 5, -1, fw1, "123451"},
        {"full-width digit past the integer limit", "123456", 6, -1, fw1, "123456"},
        {"full-width point", "12", 2, -1, fwPoint, "12."},
        {"full-width minus", "5", 0, -1, fwMinus, "-5"},
        {"ideographic space is a blank", "12", 2, -1, ideoSpace, "12"},
        {"thirty integer digits", QString(29, u'9'), 29, -1, u'9', QString(30, u'9'), 2, 30},
    };
    // One Form serves every row, so each row sets all three limits again; otherwise decimals 0
    // from one row or intDigits 30 from another would carry into the next.
    Form f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.edit->SetDecimalPlaces(c.decimals);
        f.edit->SetMaxIntDigits(c.intDigits);
        f.edit->SetPositiveOnly(c.positiveOnly);
        f.Place(c.text, c.caret, c.selEnd);
        TypeChar(f.edit, c.key);
        EXPECT_EQ(f.edit->text(), c.expected);
    }
}

// The whole commit string goes through the typing rules: full-width digits and point become
// "12.5". A commit holding a non-numeric character leaves the text unchanged.
TEST(NumberEdit, InputMethodCommitsPassTheRules) {
    Form f;
    f.Place("", 0);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("１２．５"));
    QApplication::sendEvent(f.edit, &commit);
    EXPECT_EQ(f.edit->text(), "12.5");

    QInputMethodEvent refused;
    refused.setCommitString(QString::fromUtf8("元"));
    QApplication::sendEvent(f.edit, &refused);
    EXPECT_EQ(f.edit->text(), "12.5");
}

TEST(NumberEdit, PasteAndShortcutsGoThroughTheRules) {
    struct Case {
        const char* what;
        QString text;
        int caret;
        int selEnd;
        QString clipboard;
        QString expected;
    };
    // A paste is judged on its result as a whole. "1.5" plus "123" would make four decimals, so
    // nothing goes in. "3a" is refused entirely rather than keeping the "3". Selecting [1,3) of
    // "1234" replaces "23", giving "1994".
    const Case cases[] = {
        {"digits that would make three decimals", "1.5", 3, -1, "123", "1.5"},
        {"digits that fit", "1.5", 3, -1, "1", "1.51"},
        {"over a selection", "1234", 1, 3, "99", "1994"},
        {"full-width digits", "", 0, -1, QString::fromUtf8("１２３"), "123"},
        {"a letter refuses the whole paste", "12", 2, -1, "3a", "12"},
        {"a second minus", "-12", 3, -1, "-1", "-12"},
        {"too many integer digits", "1234", 4, -1, "567", "1234"},
        {"a formatted amount into an empty field", "", 0, -1, "-1234.50", "-1234.50"},
    };
    Form f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::clipboard()->setText(c.clipboard);
        f.Place(c.text, c.caret, c.selEnd);
        QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(f.edit->text(), c.expected);
    }

    // Shift+Insert is a paste as well.
    QApplication::clipboard()->setText("x");
    // The clipboard holds "x", so an unchanged "7" shows that Shift+Insert gets the same check as
    // Ctrl+V.
    f.Place("7", 1);
    QTest::keyClick(f.edit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(f.edit->text(), "7");

    // Cut takes the selection out and leaves the caret where it was.
    f.Place("123.45", 1, 3);
    QTest::keyClick(f.edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "23");
    EXPECT_EQ(f.edit->text(), "1.45");
    EXPECT_EQ(f.edit->cursorPosition(), 1);

    f.Place("88.5", 0, 2);
    // Copy leaves both the text and the selection as they were.
    QTest::keyClick(f.edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "88");
    EXPECT_EQ(f.edit->selectedText(), "88");

    f.Place("88.5", 1);
    QTest::keyClick(f.edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.edit->selectedText(), "88.5");
}

// Rows cover the tidy-up on focus loss: a lone minus is emptied and a trailing point gains a "0".
// Extra decimals are kept even above the configured count, and so are decimals when 0 are allowed.
TEST(NumberEdit, FocusLossTidiesTheText) {
    struct Case {
        QString text;
        QString expected;
        int decimals;
    };
    const Case cases[] = {
        {"", "", 2},           {"-", "", 2},
        {"12.", "12.0", 2},    {"0", "0", 2},
        {".5", ".5", 2},       {"1.5", "1.5", 2},
        {"1.257", "1.257", 2}, {"-9.995", "-9.995", 2},
        {"2.5", "2.5", 0},     {"123456789012345678901.005", "123456789012345678901.005", 2},
    };
    Form f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        f.edit->SetDecimalPlaces(c.decimals);
        // 30 integer digits, so the 21-digit row fits.
        f.edit->SetMaxIntDigits(30);
        // The previous row moved focus to other, so focus is given back first; without it no focus
        // loss would follow.
        f.edit->setFocus();
        EXPECT_SOON(f.edit->hasFocus());
        f.edit->SetValue(c.text);
        const QString before = f.edit->text();
        // The spy is made after SetValue so that only a rewrite caused by the focus loss is
        // counted.
        QSignalSpy written(f.edit, &QLineEdit::textChanged);
        f.other->setFocus();
        EXPECT_SOON(f.other->hasFocus());
        EXPECT_EQ(f.edit->text(), c.expected);
        // Only a change is written back; a value left as it was is not set again.
        EXPECT_EQ(written.count(), c.expected == before ? 0 : 1);
    }
}

TEST(NumberEdit, FocusSelectsAllAndValuesReadLocaleFree) {
    Form f;
    // SetValue completes a trailing point ("5." to "5.0") but leaves a lone "." as it is.
    f.edit->SetValue("5.");
    EXPECT_EQ(f.edit->text(), "5.0");
    f.edit->SetValue(".");
    EXPECT_EQ(f.edit->text(), ".");
    f.edit->SetValue("-1234.56");
    EXPECT_DOUBLE_EQ(f.edit->GetDoubleValue(), -1234.56);
    // -1234.56 reads as -1234, dropping the fraction toward zero; an empty text reads as 0.0.
    EXPECT_EQ(f.edit->GetIntValue(), -1234);
    f.edit->SetValue("");
    EXPECT_EQ(f.edit->GetDoubleValue(), 0.0);

    f.edit->SetValue("42.5");
    f.other->setFocus();
    EXPECT_SOON(f.other->hasFocus());
    // A click that brings focus back selects the whole text, so the typed "7" replaces "42.5".
    QTest::mouseClick(f.edit, Qt::LeftButton, {}, QPoint(10, 13));
    EXPECT_SOON(f.edit->selectedText() == QString("42.5"));
    QTest::keyClick(f.edit, '7');
    EXPECT_EQ(f.edit->text(), "7");
}

TEST(NumberEdit, ContextMenuGreying) {
    Form f;
    // Joins the captions of enabled, non-separator actions with commas, so greying can be compared
    // as one string.
    auto enabled = [&](QMenu* menu) {
        QStringList on;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isEnabled()) on << a->text();
        return on.join(u',');
    };
    QApplication::clipboard()->clear();
    f.Place("", 0);
    std::unique_ptr<QMenu> menu(f.edit->CreateContextMenu());
    QStringList all;
    // Separators become "|" so that the order and grouping of the four captions are checked too.
    for (QAction* a : menu->actions()) all << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(all.join(u','), QString::fromUtf8("剪切,|,复制,|,粘帖,|,全部选择"));
    // With an empty field, no selection and an empty clipboard, every action is greyed, including
    // select-all.
    EXPECT_EQ(enabled(menu.get()), "");

    QApplication::clipboard()->setText("3");
    f.Place("12.5", 0, 2);
    menu.reset(f.edit->CreateContextMenu());
    EXPECT_EQ(enabled(menu.get()), QString::fromUtf8("剪切,复制,粘帖,全部选择"));
    // Paste through the command path replaces the selected "12" with "3", giving "3.5", and leaves
    // the pasted text selected.
    f.edit->OnEditCommand(CNumberEdit::CmdPaste);
    EXPECT_EQ(f.edit->text(), "3.5");
    EXPECT_EQ(f.edit->selectedText(), "3");
}

// Lays out five edits in distinct states on a light grey page and saves a screenshot: empty,
// holding a value, focused with a selection, disabled, and with margin 3.
TEST(NumberEdit, Looks) {
    ASSERT_TRUE(LinkGeneratedSkin());
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF5));
    page.setPalette(pal);
    auto* layout = new QVBoxLayout(&page);
    auto add = [&](const char* caption) {
        layout->addWidget(new QLabel(QString::fromUtf8(caption)));
        auto* e = new CNumberEdit;
        e->setFixedSize(180, 26);
        layout->addWidget(e);
        return e;
    };
    add("金额（空）");
    add("金额")->SetValue("1234.50");
    CNumberEdit* selected = add("选中");
    selected->SetValue("-88.25");
    add("禁用")->SetValue("66.00");
    // The label is added before its edit, so the last layout item is the edit just made.
    layout->itemAt(layout->count() - 1)->widget()->setEnabled(false);
    CNumberEdit* raised = add("上移 3 像素");
    raised->SetFontAndMargin(QFont(raised->font()), 3);
    raised->SetValue("9.9");
    page.resize(220, 320);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    selected->setFocus();
    // Waits until focus has selected the whole value, so the screenshot shows the selection.
    EXPECT_SOON(selected->selectedText() == QString("-88.25"));
    EXPECT_TRUE(page.grab().save(ScreenshotPath("NumberEdit_states.png")));
    // Painting leaves the selection alone.
    selected->repaint();
    EXPECT_EQ(selected->selectedText(), "-88.25");
}
