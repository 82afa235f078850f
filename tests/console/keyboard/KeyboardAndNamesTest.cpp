// Every page, dialog and wizard page of the console as a keyboard user and
// an accessibility tool meet it: each control that takes the focus or
// offers an action has a name, Tab reaches each focusable control, and the
// first-run page opens with the focus on "Configure" and the dialogs with the
// focus in their first field, and
// Enter in a dialog presses the focused button (else the default one).
#include <gtest/gtest.h>

#include "DomainTestKit.h"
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
#include "OstrikKestrana/shell/CMainFrame.h"
#include "OstrikKestrana/shell/HelpWindow.h"
#include "support/BuiltPrograms.h"
#include "support/gui/AccessibleWalk.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace ok::console {
namespace {

using test::ControlsTabMisses;
using test::FirstTabStop;
using test::UnnamedControls;

void ExpectKeyboardReady(QWidget* root, const QString& what)
{
    ASSERT_NE(root, nullptr) << what.toStdString();
    EXPECT_EQ(UnnamedControls(root).join("; ").toStdString(), "") << what.toStdString();
    EXPECT_EQ(ControlsTabMisses(root).join("; ").toStdString(), "") << what.toStdString();
}

// Enter on each button of DIALOG presses that button, whichever is the
// default; with the focus in a field it presses the default button (OK in
// the dialog that has none, so its checks run). The
// buttons do what they do (the seams are scripted): one that ends the dialog
// leaves it hidden, and it is shown again for the next.
void ExpectEnterPressesTheFocusedButton(QDialog& dialog, const QString& what)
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
    if (field != nullptr) {
        if (defaultButton == nullptr) defaultButton = dialog.findChild<QPushButton*>(QStringLiteral("buttonOk"));
        ASSERT_NE(defaultButton, nullptr) << what.toStdString();
        EXPECT_EQ(enterOn(field), defaultButton->text().toStdString())
            << what.toStdString() << ": Enter in " << field->objectName().toStdString();
    }
    dialog.hide();
}

// A dialog as it opens: the focus in its first field, then the walk, then Enter on each button.
void ExpectDialogReady(QDialog& dialog, const QString& what)
{
    test::ActivateWindow(&dialog);
    EXPECT_EQ(QApplication::focusWidget(), FirstTabStop(&dialog)) << what.toStdString();
    ExpectKeyboardReady(&dialog, what);
    ExpectEnterPressesTheFocusedButton(dialog, what);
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
    ExpectDialogReady(edit, "edit domain");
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

}  // namespace
}  // namespace ok::console
