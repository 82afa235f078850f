// The time dialogs offscreen: what they hand back, their refusals, their
// presets, and Esc.
#include "OstrikKestrana/schedules/ScheduleTimeDialogs.h"
#include "ScheduleTestKit.h"
#include "support/gui/AccessibleWalk.h"
#include "support/gui/FindChild.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace ok::console {
namespace {

using ok::test::Click;
using ok::test::FindChildOrFail;
using ok::test::SetChecked;

// The dialogs are not run modally here: each test calls InitDialog itself, which fills the
// controls from the members, then works the controls by name. After a successful "ok" the result
// is read from the members and from result(). Messages go to t.sink, and the months dialog, which
// the monthly one opens by itself, is answered through t.runner. The clock of these services
// stands on 2 March 2026.
class TimeDialogs : public ::testing::Test {
protected:
    ok::test::ConsoleTestServices t;
};

// The refusal keeps the dialog usable: the same object is accepted once days are ticked.
TEST_F(TimeDialogs, WeeklyDaysMondayFirstAndNoDayRefused)
{
    CScheduleWeekly weekly(t.Services());
    weekly.InitDialog();
    EXPECT_EQ(FindChildOrFail<QDateEdit>(&weekly, "startDate")->date(), QDate(2026, 3, 2));  // the clock's today
    // Hours and minutes are two-digit texts, so a value has to be set as "07", not "7".
    EXPECT_EQ(FindChildOrFail<QComboBox>(&weekly, "hour")->currentText(), "00");
    EXPECT_EQ(FindChildOrFail<QComboBox>(&weekly, "minute")->count(), 60);

    Click(&weekly, "ok");
    EXPECT_EQ(t.sink.Texts(), QStringList{"Please select week day."});
    EXPECT_NE(weekly.result(), QDialog::Accepted);

    // Ticked Sunday first, yet the result is "Mon,Sun": the days are collected in the order of the
    // week, not of the clicks.
    SetChecked(&weekly, "daySun", true);
    SetChecked(&weekly, "dayMon", true);
    FindChildOrFail<QComboBox>(&weekly, "hour")->setCurrentText("07");
    FindChildOrFail<QComboBox>(&weekly, "minute")->setCurrentText("05");
    Click(&weekly, "ok");
    EXPECT_EQ(weekly.result(), QDialog::Accepted);
    EXPECT_EQ(weekly.m_strDays, "Mon,Sun");
    EXPECT_EQ(weekly.m_strHour, "07");
    EXPECT_EQ(weekly.m_strMinute, "05");
    EXPECT_EQ(weekly.m_dtStart, QDate(2026, 3, 2));
}

// The day of the month is checked against the chosen months on "ok". A day is refused when none of
// them has it, and one month that has it is enough: 31 fails with April and June and passes once
// July is added.
TEST_F(TimeDialogs, MonthlyMonthsWarningsAndTheMonthDialog)
{
    // A new entry whose months were never chosen: "every", no warning on 31.
    {
        CScheduleMonthly monthly(t.Services());
        monthly.InitDialog();
        Click(&monthly, "ok");
        EXPECT_EQ(t.sink.Texts(), QStringList{"Please select date."});
        SetChecked(&monthly, "day31", true);
        SetChecked(&monthly, "day1", true);
        Click(&monthly, "ok");
        EXPECT_EQ(monthly.result(), QDialog::Accepted);
        EXPECT_EQ(monthly.m_strDays, "1,31");
        // "every" is what an entry gets when the months dialog was not opened; day 31 passes
        // because some months have it.
        EXPECT_EQ(monthly.m_strMonths, "every");
    }
    // April and June with day 31: the warning, the dialog stays; the next
    // "Select Months" starts from April and June and Cancel keeps them.
    t.sink.Clear();
    CScheduleMonthly monthly(t.Services());
    monthly.InitDialog();
    // "selected" has to be clicked first: until then the dialog stands on "All", where the boxes
    // are disabled.
    t.runner.Answer([](QDialog& dialog) {
        Click(&dialog, "selected");
        SetChecked(&dialog, "monthApr", true);
        SetChecked(&dialog, "monthJune", true);
        Click(&dialog, "ok");
        return dialog.result();
    });
    Click(&monthly, "selectMonths");
    // The names are those of the entry format, "June" in full beside the short "Apr" and "Jul";
    // the text is stored and read back in this spelling.
    EXPECT_EQ(monthly.m_strMonths, "Apr,June");
    SetChecked(&monthly, "day31", true);
    Click(&monthly, "ok");
    EXPECT_EQ(t.sink.Texts(),
              QStringList{"The day of month to run is set to 31.This day is not valid for the months."});
    // The refusal must leave the dialog open with its ticks, since the steps below go on with the
    // same object.
    EXPECT_NE(monthly.result(), QDialog::Accepted);

    // Set inside the answer and read outside, so the check also fails if the months dialog did not
    // open at all.
    bool presetSeen = false;
    t.runner.Answer([&presetSeen](QDialog& dialog) {
        presetSeen = FindChildOrFail<QCheckBox>(&dialog, "monthApr")->isChecked() &&
                     FindChildOrFail<QCheckBox>(&dialog, "monthJune")->isChecked() &&
                     !FindChildOrFail<QCheckBox>(&dialog, "monthJan")->isChecked();
        return int(QDialog::Rejected);
    });
    Click(&monthly, "selectMonths");
    EXPECT_TRUE(presetSeen);
    EXPECT_EQ(monthly.m_strMonths, "Apr,June");

    // July added: 31 is valid now.
    t.runner.Answer([](QDialog& dialog) {
        SetChecked(&dialog, "monthJul", true);
        Click(&dialog, "ok");
        return dialog.result();
    });
    Click(&monthly, "selectMonths");
    Click(&monthly, "ok");
    EXPECT_EQ(monthly.result(), QDialog::Accepted);
    EXPECT_EQ(monthly.m_strMonths, "Apr,June,Jul");

    // Cancelling "Select Months" on a new entry makes the months "every".
    CScheduleMonthly fresh(t.Services());
    fresh.InitDialog();
    // Written into the member directly, not chosen in the dialog, and the entry is a new one. That
    // is the difference from the dialog above, where a cancel keeps the months chosen earlier.
    fresh.m_strMonths = "Feb";
    t.runner.Answer(QDialog::Rejected);
    Click(&fresh, "selectMonths");
    EXPECT_EQ(fresh.m_strMonths, "every");
}

// "All" and twelve single ticks are the same choice and give the same word, "every", not a list of
// twelve names. No month at all is refused.
TEST_F(TimeDialogs, SelectMonthsAllTwelveByHandAndNoneRefused)
{
    CSelectMonths months(t.Services());
    months.InitDialog();
    // "All": every box ticked and disabled.
    auto* jan = FindChildOrFail<QCheckBox>(&months, "monthJan");
    EXPECT_TRUE(jan->isChecked());
    EXPECT_FALSE(jan->isEnabled());
    // Leaving "All" clears the boxes instead of keeping twelve ticks, so the user starts from an
    // empty choice.
    Click(&months, "selected");
    EXPECT_FALSE(jan->isChecked());
    Click(&months, "ok");
    EXPECT_EQ(t.sink.Texts(), QStringList{"Please select at least one month."});
    EXPECT_NE(months.result(), QDialog::Accepted);
    for (const char* name : {"Jan", "Feb", "Mar", "Apr", "May", "June", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
        SetChecked(&months, QStringLiteral("month") + name, true);
    Click(&months, "ok");
    EXPECT_EQ(months.result(), QDialog::Accepted);
    EXPECT_EQ(months.m_strMonths, "every");
    // The flags say which lengths of month are among the chosen ones; with all twelve there is at
    // least one of each.
    EXPECT_TRUE(months.m_bHas31DayMonth && months.m_bHas30DayMonth && months.m_bHasFebruary);
}

// m_bModify and the stored texts must be set before InitDialog, which reads them into the
// controls.
TEST_F(TimeDialogs, PresetsFromAnEntry)
{
    CScheduleMonthly monthly(t.Services());
    monthly.m_bModify = true;
    monthly.m_strHour = "18";
    monthly.m_strMinute = "30";
    // Day first: the date shown is 1 April, not 4 January.
    monthly.m_strStartDate = "1/4/2014";
    monthly.m_strDays = "1,15";
    monthly.m_strMonths = "Feb";
    monthly.InitDialog();
    EXPECT_EQ(FindChildOrFail<QComboBox>(&monthly, "hour")->currentText(), "18");
    EXPECT_EQ(FindChildOrFail<QComboBox>(&monthly, "minute")->currentText(), "30");
    EXPECT_EQ(FindChildOrFail<QDateEdit>(&monthly, "startDate")->date(), QDate(2014, 4, 1));
    EXPECT_TRUE(FindChildOrFail<QCheckBox>(&monthly, "day15")->isChecked());
    EXPECT_FALSE(FindChildOrFail<QCheckBox>(&monthly, "day2")->isChecked());
    // The stored months feed the warning: day 30 with only February.
    SetChecked(&monthly, "day30", true);
    Click(&monthly, "ok");
    EXPECT_EQ(t.sink.Texts(),
              QStringList{"The day of month to run is set to 30.This day is not valid for the months."});

    CScheduleWeekly weekly(t.Services());
    weekly.m_bModify = true;
    // A date that cannot be read does not stop the dialog; it falls back to the clock's today, as
    // for a new entry.
    weekly.m_strStartDate = "not a date";
    weekly.m_strDays = "Tue,Sat";
    weekly.InitDialog();
    EXPECT_EQ(FindChildOrFail<QDateEdit>(&weekly, "startDate")->date(), QDate(2026, 3, 2));
    EXPECT_TRUE(FindChildOrFail<QCheckBox>(&weekly, "dayTue")->isChecked());
    EXPECT_TRUE(FindChildOrFail<QCheckBox>(&weekly, "daySat")->isChecked());
    EXPECT_FALSE(FindChildOrFail<QCheckBox>(&weekly, "dayMon")->isChecked());
}

// Esc does nothing in the entry dialogs (Cancel ends them) and cancels the
// months dialog.
TEST_F(TimeDialogs, EscLeavesTheEntryDialogsOpenAndClosesTheMonthDialog)
{
    CScheduleDaily daily(t.Services());
    daily.InitDialog();
    // Shown, because the outcome is read from isVisible: a dialog that was not shown would look
    // closed from the start.
    daily.show();
    QTest::keyClick(&daily, Qt::Key_Escape);
    EXPECT_TRUE(daily.isVisible());
    // Shows that the dialog can still be left, and that it ends as Rejected.
    FindChildOrFail<QPushButton>(&daily, "cancel")->click();
    EXPECT_FALSE(daily.isVisible());
    EXPECT_EQ(daily.result(), QDialog::Rejected);
    CSelectMonths months(t.Services());
    months.InitDialog();
    months.show();
    QTest::keyClick(&months, Qt::Key_Escape);
    EXPECT_FALSE(months.isVisible());
}

// Tab and Shift+Tab leave the start date as they leave every field, so a
// time typed after Tab goes into the time and the date stays; the cursor
// keys still reach the date's parts.
TEST_F(TimeDialogs, TabLeavesTheStartDate)
{
    // All three through their common base class, since the date and time fields belong to each of
    // them.
    const std::unique_ptr<CScheduleTimeDialog> dialogs[] = {std::make_unique<CScheduleDaily>(t.Services()),
                                                            std::make_unique<CScheduleWeekly>(t.Services()),
                                                            std::make_unique<CScheduleMonthly>(t.Services())};
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->InitDialog();
        dialog->show();
        // Keyboard focus exists only in the active window; without this focusWidget() would not
        // return a control of the dialog.
        ASSERT_TRUE(ok::test::ActivateWindow(dialog.get()));
        auto* date = FindChildOrFail<QDateEdit>(dialog.get(), "startDate");
        auto* hour = FindChildOrFail<QComboBox>(dialog.get(), "hour");
        auto* minute = FindChildOrFail<QComboBox>(dialog.get(), "minute");
        date->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), date);
        // By default Tab in a QDateEdit goes to its next part, from day to month for example, and
        // leaves the field only after the last one. Here one press has to reach the hour. The key
        // goes to whichever widget has the focus, as it would from a keyboard.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), hour);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), minute);
        // Typing in the combo box selects the item that starts with the typed characters. If the
        // focus were still in the date, the digits would change the date, which the second check
        // would show.
        QTest::keyClicks(QApplication::focusWidget(), "10");
        EXPECT_EQ(minute->currentText(), "10");
        EXPECT_EQ(date->date(), QDate(2026, 3, 2));

        // Two steps back, minute to hour to date. Qt reports Shift+Tab as a key of its own,
        // Key_Backtab, so that key is sent.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), date);
        // Going backwards, too, the date is left with one press, and the focus stays in the dialog
        // by going round to its end.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_NE(QApplication::focusWidget(), date);
        EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()));

        // In the date, the cursor keys reach its parts: End the year, Up the next one.
        date->setFocus(Qt::TabFocusReason);
        QTest::keyClick(date, Qt::Key_End);
        QTest::keyClick(date, Qt::Key_Up);
        EXPECT_EQ(date->date(), QDate(2027, 3, 2));
        // Closed before the next one is shown, so that the next dialog can become the active
        // window.
        dialog->reject();
    }
}

// Tab goes in reading order: the date, the time, the dialog's own controls
// (the week days; "Select Months" and the days of the month), then OK and
// Cancel, and round to the date again.
TEST_F(TimeDialogs, TabFollowsTheReadingOrder)
{
    // The expected names in order. The monthly list has 35, the four at the top and 31 days; the
    // two buttons are not in it because their order depends on the platform.
    QStringList weekly{"startDate", "hour", "minute"};
    for (const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}) weekly << QStringLiteral("day") + day;
    QStringList monthly{"startDate", "hour", "minute", "selectMonths"};
    for (int day = 1; day <= 31; ++day) monthly << QStringLiteral("day%1").arg(day);
    struct Case {
        std::unique_ptr<CScheduleTimeDialog> dialog;
        QStringList controls;
    };
    const Case dialogs[] = {
        {std::make_unique<CScheduleDaily>(t.Services()), {"startDate", "hour", "minute"}},
        {std::make_unique<CScheduleWeekly>(t.Services()), weekly},
        {std::make_unique<CScheduleMonthly>(t.Services()), monthly},
    };
    for (const auto& [dialog, controls] : dialogs) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->InitDialog();
        ASSERT_TRUE(ok::test::ActivateWindow(dialog.get()));
        QWidget* date = FindChildOrFail<QDateEdit>(dialog.get(), "startDate");
        date->setFocus(Qt::TabFocusReason);
        // Starts with the date itself and collects the name of each stop until Tab comes back to
        // it.
        QStringList met{QApplication::focusWidget()->objectName()};
        // The longest round is the monthly one with 35 controls and two buttons, so 60 is enough.
        // The limit ends the walk if the focus should circle without reaching the date.
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == date) break;
            met << QApplication::focusWidget()->objectName();
        }
        // OK and Cancel last, in the order the button box shows them on this
        // platform: left to right on their row.
        QList<QPushButton*> buttons{FindChildOrFail<QPushButton>(dialog.get(), "ok"),
                                    FindChildOrFail<QPushButton>(dialog.get(), "cancel")};
        // Ends the test before the lambda below uses the pointers.
        ASSERT_TRUE(buttons[0] && buttons[1]);
        // Positions are taken relative to the dialog, since the position of a button is otherwise
        // relative to its own parent.
        const auto left = [&](const QPushButton* b) { return b->mapTo(dialog.get(), QPoint()).x(); };
        // Equal positions would mean the buttons are not laid out yet, and the sort below would
        // say nothing about their order.
        ASSERT_NE(left(buttons[0]), left(buttons[1]));
        std::sort(buttons.begin(), buttons.end(), [&](auto* a, auto* b) { return left(a) < left(b); });
        EXPECT_EQ(met.mid(0, controls.size()), controls);
        // Compares all that is left after the controls, so an additional stop in the round fails
        // here, as a missing one does.
        EXPECT_EQ(met.mid(controls.size()), QStringList({buttons[0]->objectName(), buttons[1]->objectName()}));
        dialog->reject();
    }
}

}  // namespace
}  // namespace ok::console
