// Every page, dialog and wizard page of the console as a keyboard user and
// an accessibility tool meet it: each control that takes the focus or
// offers an action has a name, Tab reaches each focusable control, and the
// first-run page opens with the focus on "Configure" and the dialogs with the
// focus in their first field, Enter in a dialog presses the focused button
// (else the default one), a link is one Tab stop either way, no object the
// tools meet reports the focus without a name, and the flat picture buttons
// show the focus in every look.
#include <gtest/gtest.h>

#include "DomainTestKit.h"
#include "OstrikKestrana/controls/ApplicationLooks.h"
#include "OstrikKestrana/controls/CGenLinkButtons.h"
#include "OstrikKestrana/controls/CGraph2DBar.h"
#include "OstrikKestrana/domains/DomainPageTable.h"
#include "OstrikKestrana/domains/CDomainADSSettings.h"
#include "OstrikKestrana/domains/CDomainRightPage.h"
#include "OstrikKestrana/domains/CDomainView.h"
#include "OstrikKestrana/domains/COstrikKestranaView.h"
#include "OstrikKestrana/domains/NavigationTable.h"
#include "OstrikKestrana/schedules/CScheduledReportSheet.h"
#include "OstrikKestrana/schedules/ScheduleTimeDialogs.h"
#include "OstrikKestrana/settings/CEmailAddressRecipient.h"
#include "OstrikKestrana/settings/CEmailSetting_Add_Modify.h"
#include "OstrikKestrana/settings/CEnumOUs.h"
#include "OstrikKestrana/settings/CProcess.h"
#include "OstrikKestrana/settings/CTemplateAdd_Modify.h"
#include "OstrikKestrana/shell/CAboutDlg.h"
#include "OstrikKestrana/core/ProductAddresses.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "OstrikKestrana/shell/HelpWindow.h"
#include "support/BuiltPrograms.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "support/gui/AccessibleWalk.h"
#include "support/gui/FindChild.h"
#include "support/gui/Screenshots.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <algorithm>

namespace ok::console {
namespace {

using test::ActivateWindow;
using test::ControlsTabMisses;
using test::FindChildOrFail;
using test::FirstTabStop;
using test::FocusedNamelessObjects;
using test::UnnamedControls;

void ExpectKeyboardReady(QWidget* root, const QString& what)
{
    ASSERT_NE(root, nullptr) << what.toStdString();
    EXPECT_EQ(UnnamedControls(root).join("; ").toStdString(), "") << what.toStdString();
    EXPECT_EQ(ControlsTabMisses(root).join("; ").toStdString(), "") << what.toStdString();
}

// Enter on each button of DIALOG presses that button, whichever is the
// default; with the focus in a field it presses the default button (OK in
// the dialog that has none, so its checks run), or nothing where the dialog's
// rule hides and disables its only default button (FIELD_ENTER_PRESSES false). The
// buttons do what they do (the seams are scripted): one that ends the dialog
// leaves it hidden, and it is shown again for the next.
void ExpectEnterPressesTheFocusedButton(QDialog& dialog, const QString& what, bool fieldEnterPresses = true)
{
    test::ActivateWindow(&dialog);
    QList<QPushButton*> buttons;
    QPushButton* defaultButton = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->window() != &dialog || !button->isVisibleTo(&dialog) || !button->isEnabled()) continue;
        buttons << button;
        if (button->isDefault()) defaultButton = button;
    }
    ASSERT_GE(buttons.size(), 2) << what.toStdString();
    QLineEdit* field = nullptr;
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        if (edit->isVisibleTo(&dialog) && edit->isEnabled() && !edit->isReadOnly() &&
            qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) == nullptr) {
            field = edit;
            break;
        }
    }
    QStringList pressed;
    for (QPushButton* button : buttons) {
        QObject::connect(button, &QPushButton::clicked, &dialog, [&pressed, button] { pressed << button->text(); });
    }
    const auto enterOn = [&](QWidget* target) {
        if (!dialog.isVisible()) test::ActivateWindow(&dialog);
        target->setFocus(Qt::TabFocusReason);
        pressed.clear();
        QTest::keyClick(target, Qt::Key_Return);
        QApplication::processEvents();
        return pressed.join(QLatin1Char(',')).toStdString();
    };
    for (QPushButton* button : buttons) {
        EXPECT_EQ(enterOn(button), button->text().toStdString()) << what.toStdString();
    }
    if (field != nullptr && !fieldEnterPresses) {
        EXPECT_EQ(enterOn(field), "") << what.toStdString() << ": Enter in " << field->objectName().toStdString();
        EXPECT_TRUE(dialog.isVisible()) << what.toStdString();
    } else if (field != nullptr) {
        if (defaultButton == nullptr) defaultButton = dialog.findChild<QPushButton*>(QStringLiteral("buttonOk"));
        ASSERT_NE(defaultButton, nullptr) << what.toStdString();
        EXPECT_EQ(enterOn(field), defaultButton->text().toStdString())
            << what.toStdString() << ": Enter in " << field->objectName().toStdString();
    }
    dialog.hide();
}

// A dialog as it opens: the focus in its first field, then the walk, then Enter on each button.
void ExpectDialogReady(QDialog& dialog, const QString& what, bool fieldEnterPresses = true)
{
    test::ActivateWindow(&dialog);
    EXPECT_EQ(QApplication::focusWidget(), FirstTabStop(&dialog)) << what.toStdString();
    ExpectKeyboardReady(&dialog, what);
    ExpectEnterPressesTheFocusedButton(dialog, what, fieldEnterPresses);
}

class KeyboardAndNames : public ::testing::Test {
protected:
    test::DomainTestBed bed;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(KeyboardAndNames, FirstStartNamesTheWindowAndStartsOnConfigure)
{
    COstrikKestranaView* view = bed.OpenConsole(frame);
    ASSERT_TRUE(test::ActivateWindow(frame.get()));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(frame.get())->text(QAccessible::Name), "Kestrana");
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "buttonConfigure");
    ExpectKeyboardReady(view->findChild<QWidget*>("firstRunPage"), "first-run page");
    ExpectKeyboardReady(frame.get(), "main window");
}

TEST_F(KeyboardAndNames, TheFirstRunPageComesBackWithTheFocusOnConfigure)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    bed.OpenConsole(frame);
    ASSERT_TRUE(test::ActivateWindow(frame.get()));
    bed.services.sink.Answer(QMessageBox::Yes);
    frame->OnRemoveDomain();
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "buttonConfigure");
}

TEST_F(KeyboardAndNames, EveryPageOfADomainTab)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    COstrikKestranaView* view = bed.OpenConsole(frame);
    CDomainView* domain = view->DomainViewAt(0);
    ASSERT_NE(domain, nullptr);
    for (const NavigationGroup& group : NavigationGroups()) {
        for (const NavigationGroup::Entry& entry : group.entries) {
            if (entry.command == 0) continue;
            domain->RightPage()->ShowPage(entry.page);
            QApplication::processEvents();
            ExpectKeyboardReady(domain->RightPage()->Page(entry.page), entry.text);
        }
    }
    ExpectKeyboardReady(frame.get(), "main window with a domain tab");
}

TEST_F(KeyboardAndNames, EveryDialog)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    bed.OpenConsole(frame);
    const std::function<QString()> sales = [] { return QStringLiteral("SALES"); };

    CDomainADSSettings add(bed.Services(), frame.get(), CDomainADSSettings::kModeAdd);
    ExpectDialogReady(add, "add domain");
    CDomainADSSettings edit(bed.Services(), frame.get(), CDomainADSSettings::kModeEdit);
    edit.SetFields("SALES", "SALES\\admin", "Secret1!");
    ExpectDialogReady(edit, "edit domain", false);
    CAboutDlg about(bed.Services(), frame.get());
    ExpectDialogReady(about, "about");
    CHelpWindow help(HelpFolder(test::BuiltProgramFolder()) + "/" + HelpPageForTopic(100));
    test::ActivateWindow(&help);
    ExpectKeyboardReady(&help, "help window");
    help.hide();

    // The settings dialogs open through the dialog runner, as they do in use.
    auto runThrough = [&](SettingsDialog& dialog, const QString& what) {
        bed.services.ScriptActiveDomain(sales);
        bed.services.runner.Answer([&](QDialog& d) {
            ExpectDialogReady(d, what);
            return int(QDialog::Rejected);
        });
        dialog.DoModal();
    };
    CEmailSetting_Add_Modify account(bed.Services(), frame.get());
    runThrough(account, "e-mail account");
    CProcess testMail(bed.Services(), frame.get());
    runThrough(testMail, "test mail");
    CEmailAddressRecipient recipients(bed.Services(), frame.get());
    runThrough(recipients, "report recipients");
    CTemplateAdd_Modify templateEditor(bed.Services(), frame.get());
    runThrough(templateEditor, "mail template");
    CEnumOUs picker(bed.Services(), frame.get());
    bed.directory.ous = {{"East", "OU=East,DC=sales"}, {"West", "OU=West,DC=sales"}};
    bed.services.runner.Answer([&](QDialog& d) {
        EXPECT_TRUE(picker.WaitForOUs());
        ExpectDialogReady(d, "OU picker");
        return int(QDialog::Rejected);
    });
    bed.services.ScriptActiveDomain(sales);
    picker.DoModal();

    std::unique_ptr<CScheduleTimeDialog> timeDialogs[] = {
        std::make_unique<CScheduleDaily>(bed.Services(), frame.get()),
        std::make_unique<CScheduleWeekly>(bed.Services(), frame.get()),
        std::make_unique<CScheduleMonthly>(bed.Services(), frame.get())};
    for (const auto& dialog : timeDialogs) {
        dialog->InitDialog();
        ExpectDialogReady(*dialog, dialog->objectName());
    }
    CSelectMonths months(bed.Services(), frame.get());
    months.InitDialog();
    ExpectDialogReady(months, "months");
}

TEST_F(KeyboardAndNames, EveryWizardPage)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    bed.OpenConsole(frame);
    CScheduledReportSheet sheet(bed.Services(), frame.get());
    // The wizard opens with the focus in its first page's first field (the
    // first report's check box), not on a button.
    test::ActivateWindow(&sheet);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "kind2");
    for (const int id : sheet.pageIds()) {
        sheet.setStartId(id);
        sheet.restart();
        test::ActivateWindow(&sheet);
        ExpectKeyboardReady(sheet.page(id), QStringLiteral("wizard page %1").arg(id));
    }
    EXPECT_EQ(UnnamedControls(&sheet).join("; ").toStdString(), "");
}

// A link is one Tab stop either way (a label with links used to keep
// Shift+Tab for good and take two Tabs to leave), and Enter opens it however
// the focus came: the e-mail page's sender and the About box's addresses.
TEST_F(KeyboardAndNames, ALinkIsOneTabStopEitherWay)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    COstrikKestranaView* view = bed.OpenConsole(frame);
    ASSERT_TRUE(
        WriteEmailSettingFile(EmailSettingFilePath(DomainSettingsFolder(bed.DataRoot(), "sales")),
                              {"smtp.sales.example.com", "25", "No", "", "", "No", "alerts@sales.example.com"}));
    view->DomainViewAt(0)->RightPage()->ShowPage(kPageEmailConfiguration);
    CAboutDlg about(bed.Services(), frame.get());
    const struct {
        QWidget* window;
        const char* link;
        const char* opens;
    } links[] = {
        {frame.get(), "linkSender", "mailto:alerts@sales.example.com"},
        {&about, "linkCompanyWebsite", kCompanyWebsite},
        {&about, "linkSalesEmail", "mailto:"},
        {&about, "linkSupportEmail", "mailto:"},
    };
    for (const auto& l : links) {
        ASSERT_TRUE(ActivateWindow(l.window)) << l.link;
        auto* label = FindChildOrFail<QLabel>(l.window, l.link);
        ASSERT_NE(label, nullptr);
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            const std::string what = std::string(l.link) + (key == Qt::Key_Tab ? " by Tab" : " by Shift+Tab");
            label->setFocus(key == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            QApplication::processEvents();
            ASSERT_TRUE(label->hasFocus()) << what;
            bed.services.shell.opened.clear();
            QTest::keyClick(label, Qt::Key_Return);
            QApplication::processEvents();
            ASSERT_EQ(bed.services.shell.opened.size(), 1) << what;
            EXPECT_TRUE(bed.services.shell.opened.first().toString().startsWith(QLatin1String(l.opens)))
                << what << ": " << bed.services.shell.opened.first().toString().toStdString();
            // One key away, the other key back.
            const auto press = [](Qt::Key k) {
                QTest::keyClick(QApplication::focusWidget(), k,
                                k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                QApplication::processEvents();
            };
            press(key);
            EXPECT_NE(QApplication::focusWidget(), label) << what << ": the key stays in the link";
            press(key == Qt::Key_Tab ? Qt::Key_Backtab : Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), label) << what << ": one key does not come back";
        }
    }
    about.hide();
}

// No object that accessibility tools meet reports the focus without a name:
// the multi-line edits of the alert page and of the wizard (whose viewports
// report their focus) and a dashboard whose charts show counts. A click on a
// chart's drawing area gives its view no focus either.
TEST_F(KeyboardAndNames, NoObjectReportsTheFocusWithoutAName)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    COstrikKestranaView* view = bed.OpenConsole(frame);
    ASSERT_TRUE(ActivateWindow(frame.get()));
    CDomainRightPage* pages = view->DomainViewAt(0)->RightPage();
    const QList<CGraph2DBar*> charts = pages->Page(kPageDashboard)->findChildren<CGraph2DBar*>();
    ASSERT_EQ(charts.size(), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(charts.begin(), charts.end(),
                           [](CGraph2DBar* c) { return c->accessibleDescription() == "Data not available"; });
    }));
    for (CGraph2DBar* chart : charts) {
        chart->ClearSeriesData();
        for (int i = 0; i < chart->m_lstSeries.size(); ++i) chart->AddDataPoint(chart->m_lstSeries.at(i), 3 + i, " ");
        chart->ApplyChartType();
        chart->ShowNoData(false);
    }
    QApplication::processEvents();
    ExpectKeyboardReady(pages->Page(kPageDashboard), "dashboard with counts");
    for (CGraph2DBar* chart : charts) {
        QWidget* drawing = chart->GetChartCtrl()->viewport();
        ASSERT_TRUE(drawing->isVisible());
        QTest::mouseClick(drawing, Qt::LeftButton, Qt::NoModifier, drawing->rect().center());
        EXPECT_NE(QApplication::focusWidget(), chart->GetChartCtrl()) << chart->m_strTitle.toStdString();
        chart->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(FocusedNamelessObjects(frame.get()).join("; ").toStdString(), "") << chart->m_strTitle.toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(drawing)->text(QAccessible::Name), chart->m_strTitle);
    }
    // The navigation list, where the focus is after a page is chosen: the
    // domain's view passes the focus on to it and so reports it too.
    QWidget* navigation = view->DomainViewAt(0)->focusProxy();
    ASSERT_NE(navigation, nullptr);
    navigation->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(navigation->hasFocus());
    EXPECT_EQ(FocusedNamelessObjects(frame.get()).join("; ").toStdString(), "") << "navigation";

    pages->ShowPage(kPageAlertConfiguration);
    QApplication::processEvents();
    for (const char* name : {"editAdminAddresses", "editUserText"}) {
        auto* edit = FindChildOrFail<QPlainTextEdit>(pages->Page(kPageAlertConfiguration), name);
        ASSERT_NE(edit, nullptr);
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit->hasFocus()) << name;
        EXPECT_EQ(FocusedNamelessObjects(frame.get()).join("; ").toStdString(), "") << name;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(edit->viewport())->text(QAccessible::Name),
                  test::SpokenName(edit))
            << name;
    }

    CScheduledReportSheet sheet(bed.Services(), frame.get());
    sheet.setStartId(sheet.pageIds().last());
    sheet.restart();
    ASSERT_TRUE(ActivateWindow(&sheet));
    auto* recipients = FindChildOrFail<QPlainTextEdit>(&sheet, "recipients");
    ASSERT_NE(recipients, nullptr);
    recipients->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(recipients->hasFocus());
    EXPECT_EQ(FocusedNamelessObjects(&sheet).join("; ").toStdString(), "");
    sheet.hide();
}

// The flat picture buttons, a report page's "Save Report" and "EMail Report"
// and a chart's "Refresh", show the focus in every look as the other buttons
// do, however they got it.
TEST(KeyboardAndNamesLooks, TheFlatPictureButtonsShowTheFocusInEveryLook)
{
    const QString beforeStyle = QApplication::style()->name();
    const QPalette beforePalette = QApplication::palette();
    for (const ApplicationLook& look : ApplicationLooks()) {
        ApplyApplicationLook(look);
        QWidget window;
        window.setPalette(Qt::white);
        auto* generate = new QPushButton(QStringLiteral("Generate Report"), &window);
        generate->setGeometry(10, 10, 110, 28);
        auto* save = new CGenLinkButtons(1171, QString(), &window);
        save->setObjectName(QStringLiteral("lnkSave"));
        save->SetLinkBitmap(QStringLiteral(":/kestrana/savereport.png"));
        save->SetFaceColor(Qt::white);
        save->setGeometry(130, 14, 20, 20);
        auto* email = new CGenLinkButtons(1172, QString(), &window);
        email->setObjectName(QStringLiteral("lnkEmail"));
        email->SetLinkBitmap(QStringLiteral(":/kestrana/sendreport.png"));
        email->SetFaceColor(Qt::white);
        email->setGeometry(155, 14, 20, 20);
        auto* chart = new CGraph2DBar(&window);
        chart->SetTitle(QStringLiteral("Soon To Expire Users"));
        chart->setGeometry(185, 0, 300, 120);
        chart->RefreshButton()->setEnabled(true);
        window.resize(490, 120);
        ASSERT_TRUE(ActivateWindow(&window));
        for (QWidget* button : {static_cast<QWidget*>(save), static_cast<QWidget*>(email),
                                static_cast<QWidget*>(chart->RefreshButton())}) {
            const std::string what = std::to_string(look.id) + " " + button->objectName().toStdString();
            generate->setFocus(Qt::MouseFocusReason);
            QApplication::processEvents();
            const QImage plain = button->grab().toImage();
            button->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            ASSERT_TRUE(button->hasFocus()) << what;
            EXPECT_NE(plain, button->grab().toImage()) << what;
            if (button == save) test::Screenshot(window, QStringLiteral("keyboard_flat_focus_look%1").arg(look.id));
        }
        chart->RefreshButton()->setFocus(Qt::TabFocusReason);
        test::Screenshot(window, QStringLiteral("keyboard_flat_focus_refresh_look%1").arg(look.id));
    }
    QApplication::setStyle(beforeStyle);
    QApplication::setPalette(beforePalette);
}

}  // namespace
}  // namespace ok::console
