// The keys each dialog and page of the console has by its own rule, tried on
// the real widgets: where the focus starts, what Esc does, which button is the
// default one, what Enter in a field presses (and what that says), and on the
// pages whether an Alt combination still reaches the menus.
#include <gtest/gtest.h>

#include "DomainTestKit.h"
#include "OstrikKestrana/domains/CDomainADSSettings.h"
#include "OstrikKestrana/domains/CDomainRightPage.h"
#include "OstrikKestrana/domains/CDomainView.h"
#include "OstrikKestrana/domains/COstrikKestranaView.h"
#include "OstrikKestrana/domains/CSSplitter.h"
#include "OstrikKestrana/domains/DomainPageTable.h"
#include "OstrikKestrana/reports/ReportTableModel.h"
#include "OstrikKestrana/schedules/CScheduledReportSheet.h"
#include "OstrikKestrana/schedules/ScheduleTimeDialogs.h"
#include "OstrikKestrana/settings/CEmailAddressRecipient.h"
#include "OstrikKestrana/settings/CEmailSetting_Add_Modify.h"
#include "OstrikKestrana/settings/CEnumOUs.h"
#include "OstrikKestrana/settings/CProcess.h"
#include "OstrikKestrana/settings/CTemplateAdd_Modify.h"
#include "OstrikKestrana/shell/CAboutDlg.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "support/gui/AccessibleWalk.h"
#include "support/gui/FindChild.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <optional>

namespace ok::console {
namespace {

using test::ActivateWindow;
using test::FindChildOrFail;

// A null widget reads as "(none)", so a window with no focus fails the comparison with a readable
// name instead of crashing; a widget that was never named gives an empty string.
QString Name(const QWidget* widget) { return widget != nullptr ? widget->objectName() : QStringLiteral("(none)"); }

// Every '&' goes, so the tables can write the caption without its mnemonic mark: "&Next >" and
// "Ne&xt >" both compare as "Next >". The button must not be null.
QString ButtonText(const QAbstractButton* button)
{
    QString text = button->text();
    return text.remove(QLatin1Char('&'));
}

// Each Open builds or finds one widget, calls the Check it is given while that widget is alive,
// and cleans up afterwards. It works by callback because the dialogs are locals of the Open: once
// it returns, they are gone. Try and the grid test each pass their own Check, so the same openers
// serve both.
class WindowKeys : public ::testing::Test {
protected:
    // How a row's widget is shown: it runs CHECK on the shown window or page.
    using Check = std::function<void(QWidget*)>;
    using Open = std::function<void(WindowKeys&, const Check&)>;

    // Only focusStart may be null. The other strings are compared or dereferenced as they are, so
    // a row with nothing to expect must give "" there.
    struct Row {
        const char* what;
        Open open;
        const char* focusStart;       // where the focus is when it opens; null: not a rule here
        bool escEnds;                 // Esc ends it as Cancel (else it stays, as it was)
        const char* defaultButton;    // the button drawn and set as the default ("": none)
        const char* field;            // where Enter is pressed
        const char* enterPresses;     // the button Enter there presses ("": none)
        const char* enterSays;        // what that press says ("": nothing)
        // Has three states: empty skips the Alt+F step, true wants a popup open after it, and
        // false wants none.
        std::optional<bool> altMenu;  // pages: Alt+F still opens the File menu
    };

    // The domain is added before the console opens, so that there is a domain view at index 0 to
    // fetch; FirstRunPage covers the console without a domain. The frame has to be the active
    // window, since Qt gives keyboard focus only inside one.
    void SetUp() override
    {
        ASSERT_TRUE(bed.AddDomain("sales"));
        bed.directory.ous = {{"East", "OU=East,DC=sales"}, {"West", "OU=West,DC=sales"}};
        view = bed.OpenConsole(frame);
        ASSERT_TRUE(ActivateWindow(frame.get()));
        domainView = view->DomainViewAt(0);
        ASSERT_NE(domainView, nullptr);
    }

    // A dialog that opens through the dialog runner, as in use.
    template <typename Dialog>
    static Open ThroughRunner(std::function<void(Dialog&)> prepare = {})
    {
        // The answer has to be set before DoModal, which is where the check gets to run. The
        // result is read only after the check, so the runner receives whatever the key presses
        // left in the dialog.
        return [prepare](WindowKeys& t, const Check& check) {
            Dialog dialog(t.bed.Services(), t.frame.get());
            if (prepare) prepare(dialog);
            t.bed.services.runner.Answer([&](QDialog& d) {
                check(&d);
                return d.result();
            });
            dialog.DoModal();
        };
    }
    // A dialog shown as it is.
    template <typename Dialog>
    static Open Shown(std::function<void(Dialog&)> prepare = {})
    {
        // No DoModal is called here, so anything the dialog needs set up before it is tried has to
        // be done by prepare; the time dialogs pass a call to InitDialog for this.
        return [prepare](WindowKeys& t, const Check& check) {
            Dialog dialog(t.bed.Services(), t.frame.get());
            if (prepare) prepare(dialog);
            check(&dialog);
        };
    }
    static Open DomainDialog(int mode)
    {
        // Has its own opener because the constructor also takes the mode. In edit mode the fields
        // are filled first, so Enter is tried on a form that already has its values.
        return [mode](WindowKeys& t, const Check& check) {
            CDomainADSSettings dialog(t.bed.Services(), t.frame.get(), mode);
            if (mode == CDomainADSSettings::kModeEdit) dialog.SetFields("SALES", "SALES\\admin", "Secret1!");
            check(&dialog);
        };
    }
    static Open OuPicker()
    {
        return [](WindowKeys& t, const Check& check) {
            CEnumOUs picker(t.bed.Services(), t.frame.get());
            // The wait sits inside the answer, so that the list has its OUs before the check
            // presses keys in it. It is an EXPECT because this lambda returns a value, and a fatal
            // ASSERT can only be used in a function returning void.
            t.bed.services.runner.Answer([&](QDialog& d) {
                EXPECT_TRUE(picker.WaitForOUs());
                check(&d);
                return d.result();
            });
            picker.DoModal();
        };
    }
    static Open WizardPage(int id)
    {
        return [id](WindowKeys& t, const Check& check) {
            CScheduledReportSheet sheet(t.bed.Services(), t.frame.get());
            // A wizard takes a new start id into account only when it restarts, hence the order.
            // The page under test becomes the first one, so no earlier page has to be filled in to
            // reach it.
            sheet.setStartId(id);
            sheet.restart();
            check(&sheet);
        };
    }
    static Open DomainPage(int index, std::function<void(QWidget*)> prepare = {})
    {
        // The page belongs to the fixture's console and is not made here, so what prepare or the
        // key presses change on it is not undone when the check ends.
        return [index, prepare](WindowKeys& t, const Check& check) {
            t.domainView->RightPage()->ShowPage(index);
            QWidget* page = t.domainView->RightPage()->Page(index);
            ActivateWindow(t.frame.get());
            if (prepare) prepare(page);
            check(page);
        };
    }
    static Open FirstRunPage()
    {
        return [](WindowKeys& t, const Check& check) {
            // Declared before the frame, so that the frame is destroyed first, while the services
            // it was opened with still exist.
            test::DomainTestBed empty;
            std::unique_ptr<CMainFrame> frame;
            COstrikKestranaView* view = empty.OpenConsole(frame);
            // Try reads its messages through this pointer, so it must point at the second bed's
            // sink during the check. It is set back before that bed goes away; a failed ASSERT in
            // the check leaves only the check, so the reset still runs.
            t.sink = &empty.services.sink;
            check(view->findChild<QWidget*>(QStringLiteral("firstRunPage")));
            t.sink = &t.bed.services.sink;
        };
    }

    // The steps run in a fixed order on one widget: starting focus, default button, Esc, Enter,
    // then Alt+F. The focus is read first because the later steps move it. A failed ASSERT ends
    // this row's check only, and the next rows are still tried.
    void Try(const Row& row)
    {
        SCOPED_TRACE(row.what);
        sink->Clear();
        row.open(*this, [&](QWidget* widget) {
            ASSERT_NE(widget, nullptr);
            QWidget* window = widget->window();
            auto* dialog = qobject_cast<QDialog*>(widget);
            ASSERT_TRUE(ActivateWindow(window));
            if (row.focusStart != nullptr) {
                EXPECT_EQ(Name(QApplication::focusWidget()), row.focusStart);
            }

            // Names are collected rather than stopping at the first, so two default buttons would
            // give "OK,Cancel" and fail against "OK". Hidden buttons are left out, which is why
            // the edit domain row expects "".
            QStringList defaults;
            for (QPushButton* button : widget->findChildren<QPushButton*>()) {
                if (button->isVisibleTo(widget) && button->isDefault()) defaults << ButtonText(button);
            }
            EXPECT_EQ(defaults.join(','), row.defaultButton);

            // The key goes to the widget that has the focus, as a real key press would, and has to
            // find its own way up to the dialog or page.
            if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_EQ(widget->isVisible(), !row.escEnds);
            // A rejected dialog is hidden, not destroyed, so the same object is activated again
            // for the Enter step. For the months dialog that means: Esc, not visible, result
            // Rejected, then back for Enter in "all".
            if (dialog != nullptr && row.escEnds) {
                EXPECT_EQ(dialog->result(), QDialog::Rejected);
                ActivateWindow(window);
            }
            // Esc must not raise a message. This also means that the texts compared after Enter
            // come from Enter alone.
            EXPECT_TRUE(sink->Shown().isEmpty()) << sink->Texts().join('\n').toStdString();

            auto* field = widget->findChild<QWidget*>(QString::fromLatin1(row.field));
            ASSERT_NE(field, nullptr) << row.field;
            QStringList pressed;
            // Declared after pressed, so it is destroyed first and cuts the connections while the
            // list they write to still exists. A page's buttons outlive this check and would
            // otherwise write to a dead list on a later click.
            QObject listening;  // the connections end with this check
            // Searches the whole window, not just the widget, so that for a page a press landing
            // on some other button of the frame is noticed too.
            for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
                QObject::connect(button, &QAbstractButton::clicked, &listening,
                                 [&pressed, button] { pressed << ButtonText(button); });
            }
            field->setFocus(Qt::TabFocusReason);
            QTest::keyClick(field, Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_EQ(pressed.join(','), row.enterPresses) << "Enter in " << row.field;
            EXPECT_EQ(sink->Texts().join('\n'), QString::fromUtf8(row.enterSays));
            // Staying open is checked only where Enter should press nothing. Where it presses a
            // button, that button may rightly close the dialog, as OK can.
            if (*row.enterPresses == '\0') {
                EXPECT_TRUE(widget->isVisible()) << "Enter in " << row.field;
            }

            if (row.altMenu) {
                // The Enter step may have moved the focus or the active window, so both are set
                // again before Alt+F.
                ASSERT_TRUE(ActivateWindow(window));
                field->setFocus(Qt::TabFocusReason);
                QTest::keyClick(field, Qt::Key_F, Qt::AltModifier);
                QApplication::processEvents();
                QWidget* menu = QApplication::activePopupWidget();
                EXPECT_EQ(menu != nullptr, *row.altMenu);
                // An open popup takes the keyboard, so it is closed before the next row sends its
                // keys.
                if (menu != nullptr) menu->close();
                QApplication::processEvents();
            }
            // Only windows of their own are hidden. A page is a child of the console, and hiding
            // it would change the console the later rows use.
            if (widget->isWindow()) widget->hide();
        });
    }

    // Declared first, so it is destroyed last: the console in frame uses its services, and sink
    // takes its first value from it.
    test::DomainTestBed bed;
    test::ScriptedMessageSink* sink = &bed.services.sink;  // where the widget tried shows its messages
    std::unique_ptr<CMainFrame> frame;
    COstrikKestranaView* view = nullptr;
    CDomainView* domainView = nullptr;
};

TEST_F(WindowKeys, EachDialogAndPageByItsOwnRule)
{
    const auto initTime = [](auto& d) { d.InitDialog(); };
    const auto customDays = [](QWidget* page) {
        FindChildOrFail<QComboBox>(page, "cmbDays")->setCurrentIndex(5);
        FindChildOrFail<QLineEdit>(page, "editCustomDays")->setText("10");
    };
    // Most forms are opened unfilled, so the expected message shows that the press reached the
    // button's own handling. "weekly", for instance, starts in startDate, stays open on Esc, and
    // Enter in hour presses OK, which asks for a week day; "daily" has nothing missing and expects
    // no message.
    const Row rows[] = {
        {"test mail",
         ThroughRunner<CProcess>(),
         "editRecipient",
         false,
         "",
         "editRecipient",
         "OK",
         "Please enter email address.",
         {}},
        {"add domain",
         DomainDialog(CDomainADSSettings::kModeAdd),
         "editDomain",
         false,
         "Configure",
         "editDomain",
         "Configure",
         "Please enter domain name.",
         {}},
        // "Apply" is a plain button; the only default one is hidden and disabled.
        {"edit domain", DomainDialog(CDomainADSSettings::kModeEdit), nullptr, false, "", "editPassword", "", "", {}},
        {"e-mail account",
         ThroughRunner<CEmailSetting_Add_Modify>(),
         "editServer",
         false,
         "OK",
         "editServer",
         "OK",
         "Please enter server name.",
         {}},
        {"report recipients",
         ThroughRunner<CEmailAddressRecipient>(),
         "editRecipients",
         false,
         "OK",
         "editRecipients",
         "OK",
         "Please enter email address.",
         {}},
        {"OU picker", OuPicker(), nullptr, false, "OK", "listOUs", "OK", "", {}},
        {"mail template",
         ThroughRunner<CTemplateAdd_Modify>(),
         "editTemplateName",
         false,
         "OK",
         "editTemplateName",
         "OK",
         "Please enter template name.",
         {}},
        {"wizard, report type",
         WizardPage(CScheduledReportSheet::ReportTypePage),
         "kind2",
         false,
         "Next >",
         "kind2",
         "Next >",
         "Please select report you want to schedule.",
         {}},
        {"wizard, entries",
         WizardPage(CScheduledReportSheet::EntriesPage),
         "scheduleName",
         false,
         "Next >",
         "scheduleName",
         "Next >",
         "Please enter schedule account name.",
         {}},
        {"wizard, e-mail",
         WizardPage(CScheduledReportSheet::EmailPage),
         "subject",
         false,
         "Finish",
         "subject",
         "Finish",
         "Please enter receiver\u2019s email address.",
         {}},
        {"daily", Shown<CScheduleDaily>(initTime), "startDate", false, "OK", "hour", "OK", "", {}},
        {"weekly",
         Shown<CScheduleWeekly>(initTime),
         "startDate",
         false,
         "OK",
         "hour",
         "OK",
         "Please select week day.",
         {}},
        {"monthly",
         Shown<CScheduleMonthly>(initTime),
         "startDate",
         false,
         "OK",
         "hour",
         "OK",
         "Please select date.",
         {}},
        // The months dialog and the About box keep Esc as Cancel.
        {"months", Shown<CSelectMonths>(initTime), nullptr, true, "OK", "all", "OK", "", {}},
        {"about", Shown<CAboutDlg>(), nullptr, true, "OK", "buttonOk", "OK", "", {}},
        // The pages: Esc never hides one.
        {"first-run page",
         FirstRunPage(),
         "buttonConfigure",
         false,
         "Configure",
         "editDomain",
         "Configure",
         "Please enter domain name.",
         {}},
        {"report page, day list", DomainPage(kPageSoonToExpire), nullptr, false, "Generate Report", "cmbDays",
         "Generate Report", "No Data Found.", true},
        {"report page, days", DomainPage(kPageExpired, customDays), nullptr, false, "Generate Report", "editCustomDays",
         "Generate Report", "No Data Found.", true},
        {"dashboard", DomainPage(kPageDashboard), nullptr, false, "", "chartExpiring", "", "", false},
    };
    // All rows share one console and one fixture; the row's name in the trace tells which one
    // failed.
    for (const Row& row : rows) Try(row);
}

// On every page but the dashboard, Enter on a focused push button presses it,
// as Space does; on the dashboard Enter presses nothing.
TEST_F(WindowKeys, EnterOnAPagesFocusedButtonPressesIt)
{
    // Counts the buttons actually pressed, so that the test cannot pass by skipping them all.
    int tried = 0;
    for (const DomainPageEntry& entry : DomainPageTable()) {
        if (entry.index == kNoPage) continue;
        // The page has to be showing before its buttons are looked at, since the buttons of a
        // hidden page are not visible and would be skipped.
        domainView->RightPage()->ShowPage(entry.index);
        QWidget* page = domainView->RightPage()->Page(entry.index);
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            const bool push = qobject_cast<QPushButton*>(button) != nullptr || qobject_cast<QToolButton*>(button);
            // The links take Enter by their own rule (they post their click).
            if (!push || button->inherits("ok::console::CGenLinkButtons") || button->isCheckable() ||
                !button->isVisible() || !button->isEnabled()) {
                continue;
            }
            // Repeated for each button, because the press before may have activated another window
            // or switched the page.
            ASSERT_TRUE(ActivateWindow(frame.get()));
            domainView->RightPage()->ShowPage(entry.index);
            button->setFocus(Qt::TabFocusReason);
            int presses = 0;
            const QMetaObject::Connection counted =
                QObject::connect(button, &QAbstractButton::clicked, [&presses] { ++presses; });
            QTest::keyClick(button, Qt::Key_Return);
            QApplication::processEvents();
            // The connection has no context object and writes to a local counter, while the button
            // lives on, so it must be cut before the counter goes out of scope.
            QObject::disconnect(counted);
            // The count must match exactly: a button that handled Enter twice would give 2 and
            // fail as well.
            EXPECT_EQ(presses, entry.index == kPageDashboard ? 0 : 1)
                << entry.objectName.toStdString() << " " << button->objectName().toStdString();
            ++tried;
        }
    }
    EXPECT_GE(tried, 12);
}

// A cell of a grid or tree reports the focus to accessibility tools only
// while its view has the focus: once Tab has left the view no cell says it
// is focused, and Shift+Tab comes back to the cell the keyboard was on.
TEST_F(WindowKeys, AGridCellReportsTheFocusOnlyWhileItsViewHasIt)
{
    // Puts three rows straight into the grid's model, so that there are cells to move between
    // without generating a report.
    const auto reportRows = [](QWidget* page) {
        auto* model = qobject_cast<ReportTableModel*>(FindChildOrFail<QTableView>(page, "wndGrid")->model());
        ASSERT_NE(model, nullptr);
        model->AddRows({{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}});
    };
    struct View {
        const char* what;
        Open open;
        const char* name;
    };
    const View views[] = {
        {"report grid", DomainPage(kPageSoonToExpire, reportRows), "wndGrid"},
        {"OU picker", OuPicker(), "listOUs"},
        {"schedule entries", WizardPage(CScheduledReportSheet::EntriesPage), "entries"},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.what);
        v.open(*this, [&](QWidget* widget) {
            ASSERT_TRUE(ActivateWindow(widget->window()));
            auto* grid = FindChildOrFail<QAbstractItemView>(widget, v.name);
            ASSERT_NE(grid, nullptr);
            // A tree with fewer than two rows gets two more, so that Down has a row to land on.
            // The tree takes ownership of the items.
            if (auto* tree = qobject_cast<QTreeWidget*>(grid); tree != nullptr && tree->topLevelItemCount() < 2) {
                for (const char* text : {"Daily", "Weekly"}) tree->addTopLevelItem(new QTreeWidgetItem({text, text}));
            }
            // Asks each accessible child for its state anew on every call, so one helper serves
            // before Tab, after it and after the return.
            const auto focusedCells = [grid] {
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(grid);
                QStringList focused;
                for (int i = 0; i < face->childCount(); ++i) {
                    if (face->child(i)->state().focused) focused << face->child(i)->text(QAccessible::Name);
                }
                return focused;
            };
            grid->setFocus(Qt::TabFocusReason);
            QTest::keyClick(grid, Qt::Key_Down);
            // A plain model index is enough to compare with later, as the test does not change the
            // model in between.
            const QModelIndex cell = grid->currentIndex();
            ASSERT_TRUE(cell.isValid());
            EXPECT_EQ(focusedCells().size(), 1);

            QTest::keyClick(grid, Qt::Key_Tab);
            // Fatal, because if Tab did not leave the view, the checks for no focused cell would
            // test nothing.
            ASSERT_FALSE(grid->hasFocus());
            EXPECT_EQ(focusedCells().join(", ").toStdString(), "");
            // The view must agree with its cells: asked directly for the focused child, it has
            // none either.
            EXPECT_EQ(QAccessible::queryAccessibleInterface(grid)->focusChild(), nullptr);

            // Sent to whichever widget Tab reached. Qt reports Shift+Tab as Key_Backtab with Shift
            // held, so the test sends that pair.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            ASSERT_TRUE(grid->hasFocus());
            // Coming back must not reset the position, for example to the first cell; the current
            // cell is the one Down had reached.
            EXPECT_EQ(grid->currentIndex(), cell);
            EXPECT_EQ(focusedCells().size(), 1);
            if (widget->isWindow()) widget->hide();
        });
    }
}

}  // namespace
}  // namespace ok::console
