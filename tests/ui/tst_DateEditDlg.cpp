// The date box: the checks of its three fields, the arrow and Tab walk, and the calendar popup
// it drops, driven as a user would.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "CDateEditDlg.h"
#include "CDateRangeDlg.h"
#include "CLunarCalendarCtrl.h"
#include "CSkinBtn.h"
#include "PinnedToday.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// The owner panel: the box and another field, counting the keys that reach the panel.
class Panel : public QWidget {
public:
    // The box is built with 2, which Mode() reports back. The line edit beside it is where the
    // focus goes when a test leaves a field.
    Panel() {
        resize(320, 120);
        box = new CDateEditDlg(2, this);
        box->setGeometry(20, 20, 120, 24);
        other = new QLineEdit(this);
        other->setGeometry(160, 20, 100, 24);
    }
    CDateEditDlg* box;
    QLineEdit* other;
    int keys = 0;

protected:
    // Counts each key that reaches the panel itself. The tests expect Enter and Escape pressed in
    // the box never to arrive here.
    void keyPressEvent(QKeyEvent* event) override {
        ++keys;
        QWidget::keyPressEvent(event);
    }
};

class DateEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static local makes QuietMaskWarnings run once per process, though SetUp runs before
        // each test.
        static const bool quiet = (QuietMaskWarnings(), true);
        Q_UNUSED(quiet);
        LinkGeneratedSkin();
        // Today is pinned to 2011-05-20 so that fields that fall back to today give fixed values.
        // TearDown unpins it with an invalid QDate after the panel is destroyed.
        PinToday(QDate(2011, 5, 20));
        panel = std::make_unique<Panel>();
        panel->move(300, 200);
        panel->show();
        panel->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    }
    void TearDown() override {
        panel.reset();
        PinToday(QDate());
    }
    CDateEditDlg* Box() const { return panel->box; }
    // setText fills the fields directly, without the checks that run when the user leaves a field.
    void Fields(const char* y, const char* m, const char* d) {
        Box()->YearField()->setText(QString::fromLatin1(y));
        Box()->MonthField()->setText(QString::fromLatin1(m));
        Box()->DayField()->setText(QString::fromLatin1(d));
    }
    // Joins the three fields as "year|month|day" so that one comparison checks all three.
    std::string Shown() const {
        return (Box()->YearField()->text() + '|' + Box()->MonthField()->text() + '|' +
                Box()->DayField()->text())
            .toStdString();
    }
    // The user types into a field and leaves it for the other field of the panel.
    void TypeAndLeave(QLineEdit* field, const char* text) {
        // Select-all and Backspace clear the field by key, as a user would. Moving the focus to
        // the panel's other field then runs the check for leaving.
        field->setFocus();
        ASSERT_SOON(field->hasFocus());
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromLatin1(text));
        panel->other->setFocus();
        ASSERT_SOON(panel->other->hasFocus());
    }

    std::unique_ptr<Panel> panel;
};

TEST_F(DateEditTest, StartsOnTodayWithTheFocusOnTheButton) {
    EXPECT_EQ(Shown(), "2011|05|20");
    EXPECT_EQ(Box()->GetDate(), QStringLiteral("2011-05-20"));
    EXPECT_EQ(Box()->Mode(), 2);
    EXPECT_EQ(Box()->YearField()->maxLength(), 4);
    EXPECT_EQ(Box()->DayField()->maxLength(), 2);
    // The box starts with the focus on its calendar button, not on a field.
    EXPECT_TRUE(Box()->CalendarButton()->hasFocus());
}

TEST_F(DateEditTest, FieldChecksWhenLeaving) {
    enum Which { Year, Month, Day };
    const struct {
        const char *y, *m, *d;
        Which field;
        const char* typed;
        // Each case sets the fields, types into one field, leaves it and gives the expected
        // result. A rejected day or month falls back, a valid one is zero-padded, and a year
        // outside 1900..2500 or an empty year falls back to the pinned year. For example, 29 in
        // February 2023 falls back to day 01.
        const char* shown;
    } cases[] = {
        {"2024", "02", "01", Day, "29", "2024|02|29"},
        {"2023", "02", "01", Day, "29", "2023|02|01"},
        {"2024", "1", "01", Day, "31", "2024|1|31"},
        {"2024", "04", "01", Day, "31", "2024|04|01"},
        {"2024", "04", "01", Day, "0", "2024|04|01"},
        {"2024", "04", "01", Day, "x", "2024|04|01"},
        {"2024", "04", "01", Day, "5", "2024|04|05"},
        {"2024", "04", "05", Month, "13", "2024|01|05"},
        {"2024", "04", "05", Month, "0", "2024|01|05"},
        {"2024", "04", "05", Month, "a", "2024|01|05"},
        {"2024", "04", "05", Month, "7", "2024|07|05"},
        {"2024", "04", "05", Year, "1899", "2011|04|05"},
        {"2024", "04", "05", Year, "2501", "2011|04|05"},
        {"2024", "04", "05", Year, "1900", "1900|04|05"},
        {"2024", "04", "05", Year, "2500", "2500|04|05"},
        {"2024", "04", "05", Year, "", "2011|04|05"},
        // A changed year or month checks the day again.
        {"2024", "02", "29", Year, "2023", "2023|02|01"},
        {"2024", "01", "31", Month, "4", "2024|04|01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Fields(c.y, c.m, c.d);
        QLineEdit* field = c.field == Year    ? Box()->YearField()
                           : c.field == Month ? Box()->MonthField()
                                              : Box()->DayField();
        TypeAndLeave(field, c.typed);
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(DateEditTest, GetDateAndSetDate) {
    const struct {
        const char *y, *m, *d, *date;
    } cases[] = {
        {"2024", "3", "5", "2024-03-05"},   {"", "", "", ""},         {"2023", "02", "30", ""},
        {"2024", "02", "29", "2024-02-29"}, {"1899", "01", "01", ""}, {"2024", "13", "01", ""},
        {"2024x", "3", "5", "2024-03-05"},
    };
    for (const auto& c : cases) {
        Fields(c.y, c.m, c.d);
        EXPECT_EQ(Box()->GetDate().toStdString(), c.date) << c.y << c.m << c.d;
    }
    Fields("2024", "03", "05");
    // SetDate ignores a string that does not have exactly three parts. A valid one is written as
    // given, without padding, so "2025-7-9" shows "2025|7|9".
    Box()->SetDate(QStringLiteral("2024-03"));
    EXPECT_EQ(Shown(), "2024|03|05");
    Box()->SetDate(QStringLiteral("1-2-3-4"));
    EXPECT_EQ(Shown(), "2024|03|05");
    Box()->SetDate(QStringLiteral("2025-7-9"));
    EXPECT_EQ(Shown(), "2025|7|9");
}

TEST_F(DateEditTest, ArrowsAndTabWalkTheFields) {
    QSignalSpy tabOut(Box(), &CDateEditDlg::TabOut);
    QLineEdit* year = Box()->YearField();
    QLineEdit* month = Box()->MonthField();
    QLineEdit* day = Box()->DayField();
    const struct {
        QLineEdit* from;
        Qt::Key key;
        QLineEdit* to;
    } cases[] = {
        {year, Qt::Key_Tab, month},   {month, Qt::Key_Tab, day},   {year, Qt::Key_Left, day},
        {year, Qt::Key_Up, day},      {month, Qt::Key_Left, year}, {day, Qt::Key_Up, month},
        {year, Qt::Key_Right, month}, {day, Qt::Key_Right, year},  {day, Qt::Key_Down, year},
    };
    for (const auto& c : cases) {
        c.from->setFocus();
        ASSERT_SOON(c.from->hasFocus());
        QTest::keyClick(c.from, c.key);
        EXPECT_TRUE(c.to->hasFocus());
        EXPECT_EQ(c.to->selectedText(), c.to->text());
    }
    EXPECT_EQ(tabOut.count(), 0);
    day->setFocus();
    ASSERT_SOON(day->hasFocus());
    QTest::keyClick(day, Qt::Key_Tab);
    // Tab in the day field keeps the focus there and emits TabOut. The count is awaited, since it
    // may arrive after the key click.
    EXPECT_TRUE(day->hasFocus());
    ASSERT_SOON((tabOut.count()) == (1));
    Box()->CalendarButton()->setFocus();
    // Tab on the calendar button also emits TabOut.
    QTest::keyClick(Box()->CalendarButton(), Qt::Key_Tab);
    ASSERT_SOON((tabOut.count()) == (2));

    // A click in a field selects its whole text.
    QTest::mouseClick(month, Qt::LeftButton, {}, QPoint(3, month->height() / 2));
    EXPECT_TRUE(month->hasFocus());
    EXPECT_EQ(month->selectedText(), month->text());

    // Enter in a field and Escape anywhere do nothing and never reach the owner.
    const std::string before = Shown();
    QTest::keyClick(month, Qt::Key_Return);
    QTest::keyClick(month, Qt::Key_Escape);
    QTest::keyClick(Box()->CalendarButton(), Qt::Key_Escape);
    EXPECT_EQ(panel->keys, 0);
    EXPECT_EQ(Shown(), before);
    // No popup has been made, since Escape and Enter do not open the calendar.
    EXPECT_EQ(Box()->Calendar(), nullptr);
}

TEST_F(DateEditTest, CalendarPopupFillsTheFields) {
    Fields("2011", "03", "15");
    // Return on the calendar button opens the popup. It shows the fields' month with day 15
    // selected.
    QTest::keyClick(Box()->CalendarButton(), Qt::Key_Return);
    CDateRangeDlg* popup = Box()->Calendar();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    EXPECT_EQ(popup->m_nMode, CDateRangeDlg::ModeSingle);
    EXPECT_EQ(popup->Calendar(0)->GetShowDate(), QDate(2011, 3, 15));
    EXPECT_EQ(popup->Calendar(0)->m_nSelDay, 15);
    // The popup drops below the button, right edge 15 pixels right of it.
    const QRect button(Box()->CalendarButton()->mapToGlobal(QPoint(0, 0)),
                       Box()->CalendarButton()->size());
    // The popup's top is 5 pixels below the button's bottom edge (bottom() + 1 is the first row
    // under the button).
    EXPECT_EQ(popup->geometry().top(), button.bottom() + 1 + 5)
        << popup->geometry().x() << "," << popup->geometry().y() << " button " << button.x() << ","
        << button.y() << " panel " << panel->geometry().x() << "," << panel->geometry().y();
    // The popup's right edge lies 15 pixels right of the button's right edge.
    EXPECT_EQ(popup->geometry().right(), button.right() + 15);
    panel->grab().save(ScreenshotPath(QStringLiteral("date_edit_box.png")));
    EXPECT_TRUE(SaveShapedShot(popup, QStringLiteral("date_edit_box_popup.png")));

    // A month step hands the date over at once and puts the focus on the month.
    QTest::mouseClick(popup->MonthStepper(0, 1), Qt::LeftButton);
    // A month step writes the new month to the fields at once and keeps the day, so 15 March
    // becomes 15 April. The popup stays open.
    EXPECT_EQ(Shown(), "2011|04|15");
    EXPECT_TRUE(popup->isVisible());
    // A picked day fills the fields and closes the popup.
    const QDate shown = popup->Calendar(0)->GetShowDate();
    // dayOfWeek % 7 makes Sunday 0, giving the column of the 1st. Adding 29 gives the cell of the
    // 30th. For a month starting on Friday, 5 + 29 = 34, so column 34 % 7 = 6 and row 34 / 7 + 1 =
    // 5.
    const int index = QDate(shown.year(), shown.month(), 1).dayOfWeek() % 7 + 30 - 1;
    QTest::mouseClick(popup->Calendar(0), Qt::LeftButton, {},
                      popup->Calendar(0)->CellRect(index % 7, index / 7 + 1).center());
    EXPECT_EQ(Shown(), "2011|04|30");
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(Box()->GetDate(), QStringLiteral("2011-04-30"));

    // Today fills the fields, closes the popup and puts the focus on the year.
    QTest::mouseClick(Box()->CalendarButton(), Qt::LeftButton);
    ASSERT_TRUE(popup->isVisible());
    // The Today button writes the pinned today into the fields and closes the popup.
    QTest::mouseClick(popup->TodayButton(), Qt::LeftButton);
    EXPECT_EQ(Shown(), "2011|05|20");
    EXPECT_FALSE(popup->isVisible());

    // Replies that are no real date change nothing.
    emit popup->DateChosen(2, QStringLiteral("2011-02-30"));
    emit popup->DateChosen(2, QStringLiteral("2011-02"));
    emit popup->TodayChosen(QStringLiteral("x-y-z"));
    // Signals emitted by hand with an impossible date, a two-part date or a non-numeric string
    // leave the fields alone.
    EXPECT_EQ(Shown(), "2011|05|20");
}

TEST_F(DateEditTest, InvalidFieldsOpenTheCalendarOnToday) {
    Fields("2023", "02", "30");
    QTest::mouseClick(Box()->CalendarButton(), Qt::LeftButton);
    ASSERT_NE(Box()->Calendar(), nullptr);
    // When the fields hold no real date (30 February), the calendar opens on the pinned today.
    EXPECT_EQ(Box()->Calendar()->Calendar(0)->GetShowDate(), QDate(2011, 5, 20));
}

TEST_F(DateEditTest, FocusLeavingTheBoxClosesThePopup) {
    QTest::mouseClick(Box()->CalendarButton(), Qt::LeftButton);
    CDateRangeDlg* popup = Box()->Calendar();
    ASSERT_TRUE(popup && popup->isVisible());
    // The panel is activated again first, so the focus change below happens inside the active
    // window and closes the popup.
    panel->activateWindow();
    ASSERT_SOON(panel->isActiveWindow());
    panel->other->setFocus();
    ASSERT_SOON(!popup->isVisible());
}

TEST_F(DateEditTest, FrameLightsUnderTheMouse) {
    // The mouse is parked away from the box so the first grab shows the frame unlit.
    QTest::mouseMove(panel.get(), QPoint(300, 100));
    const QImage cold = Box()->grab().toImage();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(Box(), &enter);
    EXPECT_TRUE(Box()->IsHot());
    const QImage hot = Box()->grab().toImage();
    // The pixel at the box's left edge, half-way down its 24-pixel height, is on the frame and
    // changes colour while the box is hot.
    EXPECT_NE(cold.pixel(0, 12), hot.pixel(0, 12));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Box(), &leave);
    EXPECT_FALSE(Box()->IsHot());
}

}  // namespace
