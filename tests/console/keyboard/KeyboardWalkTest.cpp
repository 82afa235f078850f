// The console as a keyboard user drives it: it starts on a domain with the
// focus on the navigation list, and every dialog opens by keys, takes Tab
// round named stops only, and ends by its Cancel button (Esc where its rule
// makes Esc cancel, else Esc leaves it open) and by Enter (its default
// button). The dialogs run through the dialog runner, which here shows each
// one, walks it and presses the keys a user would.
#include <gtest/gtest.h>

#include "DomainTestKit.h"
#include "OstrikKestrana/controls/ApplicationLooks.h"
#include "OstrikKestrana/controls/CGraph2DBar.h"
#include "OstrikKestrana/core/DesktopSeams.h"
#include "OstrikKestrana/domains/CDomainView.h"
#include "OstrikKestrana/domains/CGenricTaskPane.h"
#include "OstrikKestrana/domains/COstrikKestranaView.h"
#include "OstrikKestrana/domains/COstrikTabCtrl.h"
#include "OstrikKestrana/domains/CDomainLeftPage.h"
#include "OstrikKestrana/reports/CAnimation.h"
#include "OstrikKestrana/settings/CEmailAddressRecipient.h"
#include "OstrikKestrana/settings/CEnumOUs.h"
#include "OstrikKestrana/settings/CProcess.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "OstrikKestrana/shell/HelpWindow.h"
#include "common/directory/UserRowRules.h"
#include "support/BuiltPrograms.h"
#include "support/gui/AccessibleWalk.h"
#include "support/gui/Screenshots.h"

#include <QAccessible>
#include <QApplication>
#include <QChartView>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWizard>

#include <algorithm>

namespace ok::console {
namespace {

using test::ActivateWindow;
using test::SpokenName;
using test::TabRound;

// Presses KEY where it goes: an open menu, else the focused widget.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::activePopupWidget();
    if (target == nullptr) target = QApplication::focusWidget();
    if (target == nullptr) target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "no widget takes the key " << key << " active " << QApplication::activeWindow()
                               << " modal " << QApplication::activeModalWidget();
    QTest::keyClick(target, key, modifiers);
    QApplication::processEvents();
}

void Type(const QString& text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
    QApplication::processEvents();
}

// Tab from the focus until a widget named NAME has it; false when Tab never gets there.
bool TabTo(const QString& name)
{
    for (int i = 0; i < 80; ++i) {
        if (QApplication::focusWidget() != nullptr && QApplication::focusWidget()->objectName() == name) return true;
        Press(Qt::Key_Tab);
    }
    return false;
}

// The window system gives the opener's window the focus back when a dialog ends.
void BackToOpener(QDialog& dialog)
{
    if (dialog.parentWidget() != nullptr) ActivateWindow(dialog.parentWidget()->window());
}

// Fills the e-mail account editor's fields by keys with a sound account.
void TypeSoundAccount()
{
    const std::pair<const char*, const char*> fields[] = {{"editServer", "mail.sales.example.com"},
                                                          {"editPort", "25"},
                                                          {"editUser", "it"},
                                                          {"editPassword", "Secret1!"},
                                                          {"editSender", "it@sales.example.com"}};
    for (const auto& [name, text] : fields) {
        ASSERT_TRUE(TabTo(QString::fromLatin1(name))) << name;
        Type(QString::fromLatin1(text));
    }
}

QString Joined(const QStringList& list) { return list.join(QStringLiteral("\n")); }

// Tabs to DIALOG's Cancel button and presses it by Space.
void PressCancel(QDialog& dialog)
{
    QPushButton* cancel = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->isVisible() && button->text().remove(QLatin1Char('&')) == QLatin1String("Cancel")) cancel = button;
    }
    ASSERT_NE(cancel, nullptr) << dialog.objectName().toStdString();
    for (int i = 0; i < 80 && QApplication::focusWidget() != cancel; ++i) Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cancel) << dialog.objectName().toStdString();
    Press(Qt::Key_Space);
}

// How a dialog is ended: by Enter, by Esc (its rule makes Esc cancel), or
// by its Cancel button after Esc left it open.
enum class End { Enter, Escape, Cancel };

class KeyboardWalk : public ::testing::Test {
protected:
    // What the runner does with the next dialog: shows it, walks its Tab
    // stops, lets PREPARE type into it, ends it by END and records the end.
    void Expect(const QString& what, End end, int expectedResult, std::function<void(QDialog&)> prepare = {})
    {
        bed.services.runner.Answer([=, this](QDialog& dialog) {
            ++visits;
            EXPECT_TRUE(ActivateWindow(&dialog)) << what.toStdString();
            test::Screenshot(dialog, QStringLiteral("keyboard_") + dialog.objectName());
            const QStringList stops = TabRound(&dialog);
            EXPECT_FALSE(stops.isEmpty()) << what.toStdString();
            for (const QString& stop : stops) {
                EXPECT_FALSE(stop.endsWith(QLatin1String(": \"\"")))
                    << what.toStdString() << ": " << stop.toStdString();
            }
            if (prepare) prepare(dialog);
            bed.services.sink.Clear();
            const int shown = 0;
            const QWidget* focus = QApplication::focusWidget();
            if (end == End::Cancel) {
                Press(Qt::Key_Escape);
                EXPECT_TRUE(dialog.isVisible()) << what.toStdString() << " closed by Esc";
                PressCancel(dialog);
            } else {
                Press(end == End::Enter ? Qt::Key_Return : Qt::Key_Escape);
            }
            EXPECT_EQ(bed.services.sink.Shown().size(), shown)
                << what.toStdString() << ": " << Joined(bed.services.sink.Texts()).toStdString();
            EXPECT_FALSE(dialog.isVisible()) << what.toStdString() << " is still open after its end " << int(end)
                                             << " on " << (focus ? focus->objectName().toStdString() : "") << "\n"
                                             << Joined(stops).toStdString();
            EXPECT_EQ(dialog.result(), expectedResult) << what.toStdString() << " ended by " << int(end);
            BackToOpener(dialog);
            return dialog.result();
        });
    }
    void ExpectEscape(const QString& what) { Expect(what, End::Escape, QDialog::Rejected); }
    void ExpectCancel(const QString& what) { Expect(what, End::Cancel, QDialog::Rejected); }
    // Presses BUTTON (by Tab and Space) on the page shown; the dialog it opens is walked and cancelled.
    void OpenAndCancel(const QString& what, const QString& button)
    {
        ExpectCancel(what);
        PressButton(button);
        ExpectAllRun(what);
    }

    // The next dialog: Enter in its field runs OK, which refuses the empty
    // field with MESSAGE and leaves it open; Esc too leaves it open; Cancel
    // then ends it.
    void ExpectEnterRefused(const QString& what, const QString& message)
    {
        bed.services.runner.Answer([=, this](QDialog& dialog) {
            EXPECT_TRUE(ActivateWindow(&dialog)) << what.toStdString();
            bed.services.sink.Clear();
            Press(Qt::Key_Return);
            EXPECT_EQ(Joined(bed.services.sink.Texts()), message) << what.toStdString();
            EXPECT_TRUE(dialog.isVisible()) << what.toStdString();
            Press(Qt::Key_Escape);
            EXPECT_TRUE(dialog.isVisible()) << what.toStdString();
            PressCancel(dialog);
            EXPECT_FALSE(dialog.isVisible()) << what.toStdString();
            BackToOpener(dialog);
            return dialog.result();
        });
    }

    // Chooses the navigation entry TEXT by keys; the focus goes back to the list first.
    void Navigate(const QString& text)
    {
        CGenricTaskPane* pane = domainView->LeftPage()->TaskPane();
        pane->setFocus(Qt::ShortcutFocusReason);
        Press(Qt::Key_Home);
        for (int i = 0; i < pane->EntryCount() && pane->EntryText(pane->CurrentEntry()) != text; ++i) {
            Press(Qt::Key_Down);
        }
        ASSERT_EQ(pane->EntryText(pane->CurrentEntry()), text);
        Press(Qt::Key_Return);
        QApplication::processEvents();
    }

    // On the page shown, Tab to the button NAME and press it by Space.
    void PressButton(const QString& name)
    {
        ASSERT_TRUE(TabTo(name)) << name.toStdString();
        Press(Qt::Key_Space);
    }

    void ExpectAllRun(const QString& what)
    {
        EXPECT_EQ(bed.services.runner.Unanswered(), 0) << what.toStdString();
        ActivateWindow(frame.get());
    }

    test::DomainTestBed bed;
    std::unique_ptr<CMainFrame> frame;
    CDomainView* domainView = nullptr;
    int visits = 0;
};

TEST_F(KeyboardWalk, TheConsoleStartsOnTheNavigationListAndEveryDialogGoesByKeys)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    bed.directory.ous = {{"East", "OU=East,DC=sales"}, {"West", "OU=West,DC=sales"}};
    COstrikKestranaView* view = bed.OpenConsole(frame);
    ASSERT_TRUE(ActivateWindow(frame.get()));
    QApplication::processEvents();
    domainView = view->DomainViewAt(0);
    ASSERT_NE(domainView, nullptr);

    // The first focus: the navigation list, by its name.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), domainView->LeftPage()->TaskPane());
    EXPECT_EQ(SpokenName(QApplication::focusWidget()), "Reports and Settings");

    // About, from the Help menu by its mnemonics.
    ExpectEscape("about");
    Press(Qt::Key_H, Qt::AltModifier);
    Press(Qt::Key_A);
    // Enter presses the focused button: "Software Homepage" opens the page and
    // the dialog stays; on OK it ends the dialog.
    Expect("about", End::Enter, QDialog::Accepted, [this](QDialog& dialog) {
        ASSERT_TRUE(TabTo(QStringLiteral("buttonSoftwareHomepage")));
        bed.services.shell.opened.clear();
        Press(Qt::Key_Return);
        EXPECT_EQ(bed.services.shell.opened.size(), 1);
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_TRUE(TabTo(QStringLiteral("buttonOk")));
    });
    Press(Qt::Key_H, Qt::AltModifier);
    Press(Qt::Key_A);
    ExpectAllRun("about");

    // Add Domain, the first command of the File menu.
    ExpectCancel("add domain");
    Press(Qt::Key_F, Qt::AltModifier);
    Press(Qt::Key_Return);
    bed.directory.foundNetbios = QStringLiteral("EAST");
    Expect("add domain", End::Enter, QDialog::Accepted, [](QDialog&) {
        Type(QStringLiteral("east"));
        ASSERT_TRUE(TabTo(QStringLiteral("editUserName")));
        Type(QStringLiteral("EAST\\admin"));
        ASSERT_TRUE(TabTo(QStringLiteral("editPassword")));
        Type(QStringLiteral("Secret1!"));
    });
    Press(Qt::Key_F, Qt::AltModifier);
    Press(Qt::Key_Return);
    ExpectAllRun("add domain");
    EXPECT_EQ(view->TabCount(), 2);
    // The new domain's tab opens with the focus on its navigation list.
    ASSERT_NE(view->DomainViewAt(1), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), view->DomainViewAt(1)->LeftPage()->TaskPane())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    // Back to the first domain's tab for the pages below.
    view->TabCtrl()->SetActiveTab(0);
    QApplication::processEvents();
    ActivateWindow(frame.get());

    // The connection's edit dialog, from the Domain Configuration page.
    Navigate(QStringLiteral("Domain Configuration"));
    ExpectCancel("edit domain");
    PressButton(QStringLiteral("buttonSave"));
    Expect("edit domain", End::Enter, QDialog::Accepted, [](QDialog& dialog) {
        // Enter in a field presses nothing here; on the focused "Apply" it tests and saves.
        ASSERT_TRUE(TabTo(QStringLiteral("editPassword")));
        Press(Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_TRUE(TabTo(QStringLiteral("buttonSave")));
    });
    Navigate(QStringLiteral("Domain Configuration"));
    PressButton(QStringLiteral("buttonSave"));
    ExpectAllRun("edit domain");

    // The e-mail account editor and, from it, the test-mail dialog.
    Navigate(QStringLiteral("Email Configuration"));
    OpenAndCancel("e-mail account", QStringLiteral("buttonConfigure"));
    Expect("e-mail account", End::Cancel, QDialog::Rejected, [this](QDialog&) {
        // A sound account, so that "Send Test Mail" asks for the recipient.
        TypeSoundAccount();
        ExpectCancel("test mail");
        PressButton(QStringLiteral("buttonSendTestMail"));
        ASSERT_EQ(bed.services.runner.Ran().last(), "testMailDialog")
            << Joined(bed.services.sink.Texts()).toStdString();
        ExpectEnterRefused("test mail", "Please enter email address.");
        PressButton(QStringLiteral("buttonSendTestMail"));
        ASSERT_TRUE(TabTo(QStringLiteral("editServer")));
    });
    PressButton(QStringLiteral("buttonConfigure"));
    ExpectAllRun("test mail");
    // Enter stores the account (the schedules below need one).
    Expect("e-mail account", End::Enter, QDialog::Accepted, [](QDialog&) { TypeSoundAccount(); });
    PressButton(QStringLiteral("buttonConfigure"));
    ExpectAllRun("e-mail account");

    // The OU picker and the template editor, from the Alert Configuration page.
    Navigate(QStringLiteral("Alert Configuration"));
    ExpectCancel("OU picker");
    PressButton(QStringLiteral("buttonSelectOUs"));
    Expect("OU picker", End::Enter, QDialog::Accepted,
           [](QDialog& dialog) { ASSERT_TRUE(static_cast<CEnumOUs&>(dialog).WaitForOUs()); });
    PressButton(QStringLiteral("buttonSelectOUs"));
    ExpectAllRun("OU picker");
    OpenAndCancel("mail template", QStringLiteral("buttonAddTemplate"));

    // The scheduled-report wizard and its time dialogs, from the Schedule Reports page.
    Navigate(QStringLiteral("Schedule Reports"));
    OpenAndCancel("wizard", QStringLiteral("addSchedule"));
    Expect("wizard", End::Cancel, QDialog::Rejected, [this](QDialog& dialog) {
        auto& sheet = static_cast<QWizard&>(dialog);
        const int first = sheet.currentId();
        // Enter is the default button: Next.
        Press(Qt::Key_Space);  // the first report ticked
        Press(Qt::Key_Return);
        ASSERT_NE(sheet.currentId(), first) << Joined(bed.services.sink.Texts()).toStdString();
        ASSERT_TRUE(TabTo(QStringLiteral("scheduleName")));
        Type(QStringLiteral("Weekly mail"));
        for (const char* name : {"daily", "weekly", "monthly"}) {
            ExpectCancel(QString::fromLatin1(name));
            PressButton(QString::fromLatin1(name));
        }
        // Enter ends the entry dialogs as OK does.
        Expect("daily", End::Enter, QDialog::Accepted);
        PressButton(QStringLiteral("daily"));
        Expect("monthly", End::Cancel, QDialog::Rejected, [this](QDialog&) {
            ExpectEscape("months");
            PressButton(QStringLiteral("selectMonths"));
            Expect("months", End::Enter, QDialog::Accepted);
            PressButton(QStringLiteral("selectMonths"));
        });
        PressButton(QStringLiteral("monthly"));
        EXPECT_EQ(bed.services.runner.Unanswered(), 0);
    });
    PressButton(QStringLiteral("addSchedule"));
    ExpectAllRun("wizard");

    // The report recipients, from a report page's mail link once the report has rows.
    CSelDomainUsersInfo ann;
    ann.m_strName = QStringLiteral("Ann");
    ann.m_strPasswordExpiry = NeverExpiredText();
    bed.directory.users = {ann};
    Navigate(QStringLiteral("Users whose Password Never Expires"));
    PressButton(QStringLiteral("btnGenerate"));
    auto* count = domainView->findChild<QWidget*>(QStringLiteral("pageNeverExpire"))->findChild<QLabel*>("stcCount");
    ASSERT_NE(count, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count->text() == "1"; })) << count->text().toStdString();
    ExpectCancel("report recipients");
    ASSERT_TRUE(TabTo(QStringLiteral("lnkEmail")));
    Press(Qt::Key_Return);
    ExpectEnterRefused("report recipients", "Please enter email address.");
    ASSERT_TRUE(TabTo(QStringLiteral("lnkEmail")));
    Press(Qt::Key_Return);
    ExpectAllRun("report recipients");

    EXPECT_EQ(bed.services.runner.Ran().join(QLatin1Char(' ')).toStdString(),
              (QStringList{"aboutDialog",       "aboutDialog",       "domainADSSettings",     "domainADSSettings",
                           "domainADSSettings", "domainADSSettings", "emailSettingsDialog",   "emailSettingsDialog",
                           "testMailDialog",    "testMailDialog",    "emailSettingsDialog",   "ouPickerDialog",
                           "ouPickerDialog",    "templateDialog",    "CScheduledReportSheet", "CScheduledReportSheet",
                           "CScheduleDaily",    "CScheduleWeekly",   "CScheduleMonthly",      "CScheduleDaily",
                           "CScheduleMonthly",  "CSelectMonths",     "CSelectMonths",         "recipientDialog",
                           "recipientDialog"})
                  .join(QLatin1Char(' '))
                  .toStdString());

    EXPECT_EQ(bed.services.runner.Unanswered(), 0);
    EXPECT_GE(visits, 10);
}

// The test-mail dialog has no default button, yet Enter in the recipient
// field runs OK, which takes a sound address and ends it.
TEST_F(KeyboardWalk, EnterInTheTestMailDialogRunsOK)
{
    CProcess dialog(bed.Services(), nullptr);
    Expect("test mail", End::Enter, QDialog::Accepted,
           [](QDialog&) { Type(QStringLiteral("admin@sales.example.com")); });
    bed.services.ScriptActiveDomain(QStringLiteral("SALES"));
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_strRecipient, "admin@sales.example.com");
}

// Each chart of the dashboard is one Tab stop, named by its title and
// described by its counts; the chart view inside it is none.
TEST_F(KeyboardWalk, EachChartIsOneNamedTabStopWithItsCounts)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    COstrikKestranaView* view = bed.OpenConsole(frame);
    ASSERT_TRUE(ActivateWindow(frame.get()));
    domainView = view->DomainViewAt(0);
    ASSERT_NE(domainView, nullptr);
    const QList<CGraph2DBar*> charts = domainView->findChildren<CGraph2DBar*>();
    ASSERT_EQ(charts.size(), 4);
    // The counts are in (a domain without users: every chart has nothing to show).
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(charts.begin(), charts.end(),
                           [](CGraph2DBar* c) { return c->accessibleDescription() == "Data not available"; });
    }));

    domainView->LeftPage()->TaskPane()->setFocus(Qt::TabFocusReason);
    const QStringList stops = TabRound(frame.get());
    for (CGraph2DBar* chart : charts) {
        const QString stop =
            QStringLiteral("%1 (ok::console::CGraph2DBar): \"%2\"").arg(chart->objectName(), chart->m_strTitle);
        EXPECT_EQ(stops.count(stop), 1) << stop.toStdString() << "\n" << Joined(stops).toStdString();
        EXPECT_EQ(chart->GetChartCtrl()->focusPolicy(), Qt::NoFocus) << chart->objectName().toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(chart)->text(QAccessible::Description), chart->ValuesText());
    }
    for (const QString& stop : stops) {
        EXPECT_FALSE(stop.contains(QLatin1String("chartView"))) << stop.toStdString();
        EXPECT_FALSE(stop.endsWith(QLatin1String(": \"\""))) << stop.toStdString();
    }

    // A panel with counts tells them; the focused panel is marked.
    CGraph2DBar* first = charts.first();
    first->ClearSeriesData();
    for (int i = 0; i < first->m_lstSeries.size(); ++i) first->AddDataPoint(first->m_lstSeries.at(i), 4 + i, " ");
    first->ApplyChartType();
    first->ShowNoData(false);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(first)->text(QAccessible::Description),
              "Within 7 days: 4\nWithin 15 days: 5\nWithin 30 days: 6");
    first->clearFocus();
    const QImage plain = first->grab().toImage();
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage marked = first->grab().toImage();
    EXPECT_NE(plain, marked);
    test::Screenshot(*frame, QStringLiteral("keyboard_chart_focused"));
}

// Every look draws a frame round the focused push button, however it got the
// focus: a button focused by the program or by a click looks as it does when
// Tab brought the focus to it, and not as it looks without the focus; on a
// page as in a dialog. (In a dialog the focus also makes a button the default
// one, whose outline some looks draw as they draw the focus: so a page's
// button, which never becomes the default, is the telling case.)
TEST(KeyboardLooks, TheFocusedButtonShowsAFrameInEveryLook)
{
    const QString beforeStyle = QApplication::style()->name();
    const QPalette beforePalette = QApplication::palette();
    for (const ApplicationLook& look : ApplicationLooks()) {
        ApplyApplicationLook(look);
        for (const bool inDialog : {false, true}) {
            // A fresh window each time: once a key moved the focus in a
            // window, every focus there shows the frame.
            std::unique_ptr<QWidget> window(inDialog ? new QDialog : new QWidget);
            auto* generate = new QPushButton(QStringLiteral("Generate Report"), window.get());
            auto* button = new QPushButton(QStringLiteral("Select OUs"), window.get());
            generate->setDefault(true);
            generate->setGeometry(10, 10, 110, 28);
            button->setGeometry(130, 10, 110, 28);
            window->resize(250, 48);
            ASSERT_TRUE(ActivateWindow(window.get()));
            const std::string what = std::to_string(look.id) + (inDialog ? " dialog" : " page");
            generate->setFocus(Qt::MouseFocusReason);
            QApplication::processEvents();
            const QImage plain = button->grab().toImage();
            button->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            ASSERT_TRUE(button->hasFocus());
            const QImage byProgram = button->grab().toImage();
            if (!inDialog) test::Screenshot(*window, QStringLiteral("keyboard_focus_look%1").arg(look.id));
            generate->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(generate, Qt::Key_Tab);
            QApplication::processEvents();
            ASSERT_TRUE(button->hasFocus()) << what;
            EXPECT_EQ(byProgram, button->grab().toImage()) << what;
            EXPECT_NE(plain, byProgram) << what;
        }
    }
    QApplication::setStyle(beforeStyle);
    QApplication::setPalette(beforePalette);
}

// The program's own dialog runner and message boxes: once a dialog or a
// message box ends, the control that opened it has the focus again (the
// window system need not give it back; here none does).
TEST(KeyboardFocus, TheFocusGoesBackToTheOpenerWhenADialogOrAMessageEnds)
{
    QWidget window;
    auto* first = new QPushButton(QStringLiteral("First"), &window);
    auto* opener = new QPushButton(QStringLiteral("Open"), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(opener);
    // Esc ends the modal window as soon as it is up.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&closer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            closer.stop();
            QTest::keyClick(modal, Qt::Key_Escape);
        }
    });
    ExecDialogRunner runner;
    QMessageBoxSink messages;
    const std::pair<const char*, std::function<void()>> opens[] = {
        {"dialog",
         [&] {
             QDialog dialog(&window);
             new QLineEdit(&dialog);
             EXPECT_EQ(runner.Run(dialog), QDialog::Rejected);
         }},
        {"error message", [&] { messages.Error(&window, QStringLiteral("The report could not be mailed.")); }},
        {"plain message", [&] { messages.Plain(&window, QStringLiteral("Done.")); }},
    };
    for (const auto& [what, open] : opens) {
        ASSERT_TRUE(ActivateWindow(&window));
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Tab);
        ASSERT_TRUE(opener->hasFocus()) << what;
        closer.start();
        open();
        QApplication::processEvents();
        EXPECT_FALSE(closer.isActive()) << what;
        EXPECT_EQ(QApplication::focusWidget(), opener) << what;
        EXPECT_TRUE(window.isActiveWindow()) << what;
    }
}

// F1 opens the help at the topic of the page or dialog that has the focus.
TEST_F(KeyboardWalk, F1OpensTheHelpOfThePartThatHasTheFocus)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    bed.directory.ous = {{"East", "OU=East,DC=sales"}};
    COstrikKestranaView* view = bed.OpenConsole(frame);
    ASSERT_TRUE(ActivateWindow(frame.get()));
    domainView = view->DomainViewAt(0);
    ASSERT_NE(domainView, nullptr);
    QList<int>& topics = bed.services.help.topics;
    // A dialog the runner shows: F1 in it, then it ends.
    const auto pressF1 = [](QDialog& dialog) {
        ActivateWindow(&dialog);
        Press(Qt::Key_F1);
        dialog.reject();
        BackToOpener(dialog);
        return int(QDialog::Rejected);
    };

    Press(Qt::Key_F1);  // on the navigation list
    Navigate(QStringLiteral("Alert Configuration"));
    ASSERT_TRUE(TabTo(QStringLiteral("buttonSelectOUs")));
    Press(Qt::Key_F1);
    // In the OU picker, opened from that page: the page's topic.
    bed.services.runner.Answer(pressF1);
    Press(Qt::Key_Space);
    Navigate(QStringLiteral("Email Configuration"));
    ASSERT_TRUE(TabTo(QStringLiteral("buttonConfigure")));
    Press(Qt::Key_F1);
    Navigate(QStringLiteral("Dashboard"));
    Press(Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(
        domainView->findChild<QWidget*>(QStringLiteral("pageDashboard"))->isAncestorOf(QApplication::focusWidget()));
    Press(Qt::Key_F1);
    // Adding a schedule to a domain without a mail account opens the account
    // editor first: the editor's topic, not the page's.
    Navigate(QStringLiteral("Schedule Reports"));
    bed.services.runner.Answer(pressF1);
    ASSERT_TRUE(TabTo(QStringLiteral("addSchedule")));
    Press(Qt::Key_Space);
    EXPECT_EQ(topics, (QList<int>{kHelpTopicDomainPages, kHelpTopicAlertConfiguration, kHelpTopicAlertConfiguration,
                                  kHelpTopicEmailConfiguration, kHelpTopicDashboard, kHelpTopicEmailConfiguration}));

    // The wait dialog offers no help: F1 there does nothing.
    const QList<int> before = topics;
    CAnimation wait(QString(), frame.get());
    ASSERT_TRUE(ActivateWindow(&wait));
    QTest::keyClick(&wait, Qt::Key_F1);
    EXPECT_EQ(topics, before);
    EXPECT_TRUE(wait.isVisible());
    wait.Finish();
    // Nor does the help window itself open a second one.
    CHelpWindow help(HelpFolder(test::BuiltProgramFolder()) + "/index.html", frame.get());
    ASSERT_TRUE(ActivateWindow(&help));
    QTest::keyClick(help.findChild<QWidget*>(QStringLiteral("helpBrowser")), Qt::Key_F1);
    EXPECT_EQ(topics, before);
    help.hide();

    // Each topic has its page, and the pages differ.
    QSet<QString> pages;
    for (int topic : topics) pages.insert(HelpPageForTopic(topic));
    EXPECT_EQ(pages.size(), 4);
    for (const QString& page : pages) {
        EXPECT_TRUE(QFileInfo::exists(HelpFolder(test::BuiltProgramFolder()) + "/" + page)) << page.toStdString();
    }
}

}  // namespace
}  // namespace ok::console
