// The e-mail account page and the alert configuration page: what they show
// after a load, the enable rules, Apply's checks and the files it writes.

#include "OstrikKestrana/controls/CGenericListCtrl.h"
#include "OstrikKestrana/settings/CDomainEMailSettings.h"
#include "OstrikKestrana/settings/CDomainNotification.h"
#include "OstrikKestrana/settings/CEmailSetting_Add_Modify.h"
#include "OstrikKestrana/settings/CEnumOUs.h"
#include "OstrikKestrana/settings/CTemplateAdd_Modify.h"
#include "SettingsTestSupport.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "common/settingsfiles/NotificationFile.h"
#include "common/settingsfiles/SettingsNames.h"
#include "common/settingsfiles/TemplateSettingFile.h"
#include "support/gui/FindChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace ok::console {
namespace {

using ok::test::FindChildOrFail;
using ok::test::kTestDomain;

// Field order is server, port, authentication, user, password, SSL and sender, as the label and
// editor checks below show. Authentication is on and SSL off, so the two Yes/No labels must
// differ, and swapping them would be noticed.
const EmailSettingFile kAccount{"smtp.example.org", "587", "Yes", "mailer", "s3cret", "No", "alerts@example.org"};

// ---------------------------------------------------------------- page 7

class EmailPage : public ok::test::SettingsTest {
protected:
    // Returns the label's raw text, including whatever link markup it carries. That is why a
    // sender address in linkSender is tested with contains(), while plain values are compared
    // exactly.
    QString Text(QWidget& page, const char* name) { return FindChildOrFail<QLabel>(&page, name)->text(); }
};

// Goes from no account to a saved one in a single pass: the labels are checked first, then
// Configure opens the editor, the scripted answer fills it in, and the labels are read again after
// OK.
TEST_F(EmailPage, WithoutAnAccountEverythingReadsNA_AndConfigureStartsFromTheDefaults)
{
    CDomainEMailSettings page(t.Services());
    t.ScriptActiveDomain(&ActiveDomain);
    page.Load("sales.example");
    for (const char* name :
         {"staticServer", "staticPort", "staticAuthentication", "staticUser", "staticSsl", "linkSender"})
        EXPECT_EQ(Text(page, name), "N/A") << name;
    EXPECT_FALSE(FindChildOrFail<QLabel>(&page, "linkSender")->isEnabled());

    // The answer has to be queued before the click on buttonConfigure, because the dialog runs
    // inside that click. The lambda plays the user and its return value becomes the dialog's
    // result.
    t.runner.Answer([&](QDialog& d) {
        // Port 25 is what the editor shows when opened from this page. Opened from the alert page
        // without an account it starts with an empty port, so the two entry points must not be
        // assumed to prefill alike.
        EXPECT_EQ(FindChildOrFail<QLineEdit>(&d, "editPort")->text(), "25");
        EXPECT_EQ(FindChildOrFail<QLineEdit>(&d, "editServer")->text(), "");
        EXPECT_EQ(FindChildOrFail<QLineEdit>(&d, "editSender")->text(), "");
        EXPECT_TRUE(FindChildOrFail<QCheckBox>(&d, "checkAuthentication")->isChecked());
        EXPECT_FALSE(FindChildOrFail<QCheckBox>(&d, "checkSsl")->isChecked());
        FindChildOrFail<QLineEdit>(&d, "editServer")->setText("mx.example.org");
        // The box starts checked, so this click turns authentication off. User and password can
        // then stay empty and OK still succeeds, which later gives "No" and "N/A" on the page.
        FindChildOrFail<QCheckBox>(&d, "checkAuthentication")->click();
        // The address deliberately contains the placeholder text. The link must still become
        // enabled, so a rule that merely searched the label for "N/A" would fail here.
        FindChildOrFail<QLineEdit>(&d, "editSender")->setText("N/A@example.org");
        FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
        return d.result();
    });
    FindChildOrFail<QPushButton>(&page, "buttonConfigure")->click();
    // No message means the editor accepted the input; a refused OK would otherwise show up only as
    // stale labels further down.
    EXPECT_TRUE(t.sink.Shown().isEmpty()) << t.sink.Texts().join("|").toStdString();
    // Reloaded after OK.
    EXPECT_EQ(Text(page, "staticServer"), "mx.example.org");
    EXPECT_EQ(Text(page, "staticPort"), "25");
    EXPECT_EQ(Text(page, "staticAuthentication"), "No");
    EXPECT_EQ(Text(page, "staticUser"), "N/A");
    EXPECT_TRUE(Text(page, "linkSender").contains("N/A@example.org"));
    EXPECT_TRUE(FindChildOrFail<QLabel>(&page, "linkSender")->isEnabled());
}

// The page shows the stored account but keeps the password off its labels, while the editor
// receives the whole account, password included.
TEST_F(EmailPage, ShowsTheAccountAndPrefillsTheEditorWithIt)
{
    ASSERT_TRUE(WriteEmailSettingFile(EmailSettingFilePath(domainFolder), kAccount));
    CDomainEMailSettings page(t.Services());
    t.ScriptActiveDomain(&ActiveDomain);
    // Upper case and trailing blanks in the domain name must not keep the page from finding the
    // file written to domainFolder just above.
    page.Load("SALES.EXAMPLE     ");
    EXPECT_EQ(Text(page, "staticServer"), "smtp.example.org");
    EXPECT_EQ(Text(page, "staticPort"), "587");
    EXPECT_EQ(Text(page, "staticAuthentication"), "Yes");
    EXPECT_EQ(Text(page, "staticUser"), "mailer");
    EXPECT_EQ(Text(page, "staticSsl"), "No");
    // Guards the loop below: with no labels found, it would pass without having checked anything.
    EXPECT_FALSE(page.findChildren<QLabel*>().isEmpty());
    // Walks the labels instead of naming them, so a label added later that exposes the password is
    // caught as well.
    for (QLabel* label : page.findChildren<QLabel*>()) EXPECT_FALSE(label->text().contains("s3cret"));

    t.runner.Answer([&](QDialog& d) {
        EXPECT_EQ(FindChildOrFail<QLineEdit>(&d, "editPassword")->text(), "s3cret");
        EXPECT_EQ(FindChildOrFail<QLineEdit>(&d, "editUser")->text(), "mailer");
        EXPECT_EQ(FindChildOrFail<QLineEdit>(&d, "editSender")->text(), "alerts@example.org");
        // Cancelling must leave the account as loaded, which the comparison with kAccount after
        // OnConfigure confirms.
        return QDialog::Rejected;
    });
    page.OnConfigure();
    EXPECT_EQ(t.runner.Ran(), QStringList{"emailSettingsDialog"});
    EXPECT_EQ(page.Account(), kAccount);
    // A domain folder that does not exist leaves the page as it is.
    page.Load("OTHER.EXAMPLE");
    EXPECT_EQ(Text(page, "staticServer"), "smtp.example.org");
}

// ---------------------------------------------------------------- page 6: rules

TEST(AlertPageRules, EnableMatrix)
{
    struct Case {
        const char* what;
        bool on, admin, custom, users;
        ReminderRule rule;
        AlertEnables expected;
    };
    // Builds the expected flags from positional arguments, in the order switch-driven controls,
    // admin fields, custom days shown, custom days enabled, users, rules, the three rule fields,
    // user text. The arguments are all bool, so the compiler will not notice two that are swapped.
    auto E = [](bool ous, bool admin, bool customShown, bool custom, bool users, bool rules, bool every, bool three,
                bool only, bool text) {
        AlertEnables e;
        // These four depend on the notifier switch alone, so one argument sets them together.
        e.selectOus = e.alertTime = e.notifyAdmin = e.notifyUsers = ous;
        e.adminFields = admin;
        // Shown and enabled are separate flags: in the row "custom, admin off" the custom days
        // field stays visible but cannot be edited.
        e.customDaysShown = customShown;
        e.customDays = custom;
        e.rules = rules;
        e.everyDay = every;
        e.threeTimes = three;
        e.onlyWhen = only;
        e.userText = text;
        (void)users;
        return e;
    };
    using R = ReminderRule;
    // Two rows show what the switch does not govern. In "switched off" the custom days field is
    // still shown and the user text still enabled, because these follow the day choice and the
    // notify-users box. In "users off" the rule is ThreeTimes, yet its fields are disabled because
    // the whole rule group is.
    const QList<Case> cases = {
        {"all on, every day", true, true, false, true, R::EveryDay,
         E(true, true, false, false, true, true, true, false, false, true)},
        {"custom days", true, true, true, true, R::ThreeTimes,
         E(true, true, true, true, true, true, false, true, false, true)},
        {"custom, admin off", true, false, true, true, R::OnlyWhen,
         E(true, false, true, false, true, true, false, false, true, true)},
        {"users off", true, true, false, false, R::ThreeTimes,
         E(true, true, false, false, false, false, false, false, false, false)},
        {"switched off", false, true, true, true, R::EveryDay,
         E(false, false, true, false, false, false, false, false, false, true)},
        {"switched off, users off", false, false, false, false, R::EveryDay,
         E(false, false, false, false, false, false, false, false, false, false)},
    };
    for (const Case& c : cases) {
        AlertPageValues v;
        v.switchOn = c.on;
        v.notifyAdmin = c.admin;
        // Index 2 stands for an ordinary preset; what matters here is that it differs from
        // kCustomDayIndex.
        v.dayIndex = c.custom ? kCustomDayIndex : 2;
        v.notifyUsers = c.users;
        v.rule = c.rule;
        EXPECT_EQ(ComputeAlertEnables(v), c.expected) << c.what;
    }
}

// Several rows contain two mistakes at once, and the message expected tells which check has to run
// first. Reordering the checks in CheckAlertApply breaks those rows even if each check still works
// alone.
TEST(AlertPageRules, ApplyChecksInOrder)
{
    struct Case {
        const char* what;
        // Applied on top of the default values plus one valid address, so a row states only how it
        // departs from input that passes.
        std::function<void(AlertPageValues&)> change;
        QString message;
        // The address text after the check. CheckAlertApply rewrites it in place, and does so even
        // when it returns a message, as the "no address" row shows: two blanks become an empty
        // string.
        QString storedAddresses;
    };
    const QList<Case> cases = {
        {"defaults with an address", [](AlertPageValues&) {}, "", "a@example.org"},
        {"no address",
         [](AlertPageValues& v) {
             v.adminAddresses = "  ";
             // This is wrong as well, but the address message must win because the address is
             // checked before the reminder days.
             v.everyDay = "";
         },
         kEnterAdminAddressMessage, ""},
        {"comma and blank", [](AlertPageValues& v) { v.adminAddresses = " a@example.org, b@example.org "; }, "",
         "a@example.org; b@example.org"},
        {"line break is a separator", [](AlertPageValues& v) { v.adminAddresses = "a@example.org\nb@example.org"; }, "",
         "a@example.org;b@example.org"},
        {"two separators", [](AlertPageValues& v) { v.adminAddresses = "a@example.org;;b@example.org"; },
         kEnterValidEmailMessage, "a@example.org;;b@example.org"},
        {"admin off keeps commas",
         [](AlertPageValues& v) {
             // With the administrator off, the addresses are not validated and commas stay; the
             // text is still trimmed, so " x, y " becomes "x, y".
             v.notifyAdmin = false;
             v.adminAddresses = " x, y ";
         },
         "", "x, y"},
        {"custom empty",
         [](AlertPageValues& v) {
             v.dayIndex = kCustomDayIndex;
             // A blank counts as empty, so the answer is the request to enter days and not a
             // complaint about the number.
             v.customDays = " ";
         },
         kEnterDaysMessage, "a@example.org"},
        {"custom too large",
         [](AlertPageValues& v) {
             v.dayIndex = kCustomDayIndex;
             v.customDays = "100000";
             // The empty reminder field would give kEnterValidDaysMessage; getting the too-large
             // message proves that the day window is checked before the rules.
             v.everyDay = "";
         },
         kDayTooLargeMessage, "a@example.org"},
        {"custom 99999",
         [](AlertPageValues& v) {
             v.dayIndex = kCustomDayIndex;
             // The upper limit from inside: 99999 passes, while 100000 in the row above is
             // refused.
             v.customDays = "99999";
         },
         "", "a@example.org"},
        {"every day empty", [](AlertPageValues& v) { v.everyDay = ""; }, kEnterValidDaysMessage, "a@example.org"},
        {"every day too large", [](AlertPageValues& v) { v.everyDay = "123456"; }, kDayTooLargeMessage,
         "a@example.org"},
        {"users off skip rules",
         [](AlertPageValues& v) {
             v.notifyUsers = false;
             // An empty field of the chosen rule does not matter once users are not notified.
             v.everyDay = "";
         },
         "", "a@example.org"},
        {"three 14 7 3", [](AlertPageValues& v) { v.rule = ReminderRule::ThreeTimes; }, "", "a@example.org"},
        {"three 7 14 3",
         [](AlertPageValues& v) {
             v.rule = ReminderRule::ThreeTimes;
             // The three reminders must fall: the default 14, 7, 3 passes, but 7, 14, 3 rises at
             // the second value and is refused.
             v.first = "7";
             v.second = "14";
         },
         kEnterValidDaysMessage, "a@example.org"},
        {"three 14 7 7",
         [](AlertPageValues& v) {
             v.rule = ReminderRule::ThreeTimes;
             // Gives 14, 7, 7. Equal neighbours are refused, so the order is strictly falling.
             v.last = "7";
         },
         kEnterValidDaysMessage, "a@example.org"},
        {"three last empty",
         [](AlertPageValues& v) {
             v.rule = ReminderRule::ThreeTimes;
             v.last = "";
         },
         kEnterValidDaysMessage, "a@example.org"},
        {"three too large",
         [](AlertPageValues& v) {
             v.rule = ReminderRule::ThreeTimes;
             // 100000, 7, 3 still falls, so the size limit is the one rule broken here.
             v.first = "100000";
         },
         kDayTooLargeMessage, "a@example.org"},
        {"three too large, one empty",
         [](AlertPageValues& v) {
             v.rule = ReminderRule::ThreeTimes;
             v.first = "100000";
             // Now one field is too large and one is empty. The message for the empty field is
             // expected, so emptiness is tested before size.
             v.last = "";
         },
         kEnterValidDaysMessage, "a@example.org"},
        {"only when empty",
         [](AlertPageValues& v) {
             v.rule = ReminderRule::OnlyWhen;
             v.onlyWhen = "";
         },
         kEnterValidDaysMessage, "a@example.org"},
        {"only when too large",
         [](AlertPageValues& v) {
             v.rule = ReminderRule::OnlyWhen;
             v.onlyWhen = "100000";
         },
         kDayTooLargeMessage, "a@example.org"},
    };
    for (const Case& c : cases) {
        AlertPageValues v;
        // The administrator is notified by default, so without an address the rows would stop at
        // the address check before reaching the rule they are about.
        v.adminAddresses = "a@example.org";
        c.change(v);
        // Must come before the next line: this call is what normalizes v.adminAddresses.
        EXPECT_EQ(CheckAlertApply(v).message, c.message) << c.what;
        EXPECT_EQ(v.adminAddresses, c.storedAddresses) << c.what;
    }
}

// Converts a stored file into page values step by step, changing one field of the same file at a
// time. The second argument to ValuesFromFile supplies the day choice to fall back on.
TEST(AlertPageRules, LoadingPicksTheDayChoiceAndRule)
{
    NotificationFile file;
    // The flag decides how the stored days are read: with "Customtrue" 45 goes to the custom
    // field, with "Customfalse" the number has to match a preset.
    file.m_strCustomFlag = "Customtrue";
    file.m_strCustomDays = "45";
    file.m_strRuleType = "2";
    file.m_strOnlyWhenDays = "5";
    AlertPageValues previous;
    previous.dayIndex = 2;
    AlertPageValues v = ValuesFromFile(file, previous);
    EXPECT_EQ(v.dayIndex, kCustomDayIndex);
    EXPECT_EQ(v.DayWindow(), "45");
    EXPECT_EQ(v.rule, ReminderRule::OnlyWhen);
    file.m_strCustomFlag = "Customfalse";
    file.m_strCustomDays = "15";
    // 15 is the preset at index 2, which is also the previous choice. The later step with 7,
    // giving index 1, is what shows that the preset is really looked up.
    EXPECT_EQ(ValuesFromFile(file, previous).dayIndex, 2);
    file.m_strCustomDays = "45";  // no preset: the previous choice stays, with its preset
    v = ValuesFromFile(file, previous);
    EXPECT_EQ(v.dayIndex, 2);
    // The stored 45 is dropped: the day window comes from the preset that stayed selected.
    EXPECT_EQ(v.DayWindow(), "15");
    file.m_strCustomDays = "7";
    EXPECT_EQ(ValuesFromFile(file, previous).dayIndex, 1);
    file.m_strRuleType = "9";  // a damaged file: the every-day rule
    EXPECT_EQ(ValuesFromFile(file, previous).rule, ReminderRule::EveryDay);
}

// ---------------------------------------------------------------- page 6: widget

class AlertPage : public ok::test::SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The page is built from t.Services(), so the base SetUp has to run first.
        page = std::make_unique<CDomainNotification>(t.Services());
        t.ScriptActiveDomain(&ActiveDomain);
    }
    QString Alert() const { return NotificationFilePath(domainFolder); }
    QString Switch() const { return NotifierSwitchFilePath(domainFolder); }
    template <typename T>
    T* Child(const char* name)
    {
        // Looks in the current page on each call. A pointer obtained here dangles once a test
        // replaces the page.
        return FindChildOrFail<T>(page.get(), name);
    }
    // Apply on a switched-on page opens the account editor when no account exists, so tests about
    // other parts of Apply call this first. The ASSERT inside ends only this helper, not the
    // calling test.
    void WithAccount() { ASSERT_TRUE(WriteEmailSettingFile(EmailSettingFilePath(domainFolder), kAccount)); }
    // Applies and expects the success message.
    void ApplyOk()
    {
        // Without this, messages from earlier steps would be compared too and the exact match
        // below would fail.
        t.sink.Clear();
        page->OnApply();
        EXPECT_EQ(t.sink.Texts(), QStringList{kAlertConfiguredMessage});
    }
    // Tests assign a new page to imitate reopening it. The new page is constructed before the old
    // one is destroyed, so both exist for a moment.
    std::unique_ptr<CDomainNotification> page;
};

TEST_F(AlertPage, DefaultsWithoutAnAlertFile)
{
    page->Load(kTestDomain);
    // With no alert file the defaults themselves are unsaved, so Apply is available before any
    // edit.
    EXPECT_TRUE(page->IsApplyEnabled());
    EXPECT_EQ(Child<QComboBox>("comboHour")->currentText(), "10");
    EXPECT_EQ(Child<QComboBox>("comboMinute")->currentText(), "00");
    EXPECT_EQ(Child<QComboBox>("comboDays")->currentText(), "30 Days");
    EXPECT_EQ(Child<QLineEdit>("editCustomDays")->text(), "30");
    // isVisibleTo() asks whether the field would be visible if the page were. The page is not
    // shown in these tests, so isVisible() would be false for hidden and unhidden fields alike.
    EXPECT_FALSE(Child<QLineEdit>("editCustomDays")->isVisibleTo(page.get()));
    EXPECT_EQ(Child<QComboBox>("comboTemplate")->currentText(), "SampleTemplate1");
    EXPECT_EQ(Child<QComboBox>("comboTemplate")->count(), 2);
    EXPECT_TRUE(Child<QCheckBox>("checkNotifyAdmin")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>("checkNotifyUsers")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>("radioEveryDay")->isChecked());
    EXPECT_EQ(Child<QLineEdit>("editEveryDay")->text(), "14");
    EXPECT_EQ(Child<QLineEdit>("editOUs")->text(), "All");
    EXPECT_EQ(Child<QPlainTextEdit>("editUserText")->toPlainText(), "Thank You !\nThis Mail is from Ostrik Kestrana.");
    EXPECT_TRUE(Child<QCheckBox>("checkNotifierSwitch")->isVisibleTo(page.get()));
    EXPECT_TRUE(Child<QCheckBox>("checkNotifierSwitch")->isChecked());
}

// Saves a page, loads the file into a fresh one, saves again and compares bytes. A value that
// changes form on the way through, such as line breaks, addresses or the OU list, would make the
// second file differ.
TEST_F(AlertPage, WriteLoadWriteIsByteIdenticalForEachRuleAndOuForm)
{
    WithAccount();
    struct Case {
        const char* what;
        std::function<void(CDomainNotification&)> edit;
        // Despite the name, these are the lines at index 3 and 4 of the alert file: the custom
        // flag and the number of days.
        QStringList expectedTail;
    };
    const QList<Case> cases = {
        {"every day, all OUs, custom 45",
         [](CDomainNotification& p) {
             FindChildOrFail<QComboBox>(&p, "comboDays")->setCurrentIndex(kCustomDayIndex);
             FindChildOrFail<QLineEdit>(&p, "editCustomDays")->setText("45");
             // setText() does not emit textEdited, so the signal is sent by hand to reach whatever
             // the page does on typing.
             emit FindChildOrFail<QLineEdit>(&p, "editCustomDays")->textEdited("45");
         },
         {"Customtrue", "45"}},
        {"three reminders, 7 days",
         [](CDomainNotification& p) {
             FindChildOrFail<QComboBox>(&p, "comboDays")->setCurrentIndex(1);
             FindChildOrFail<QRadioButton>(&p, "radioThreeTimes")->setChecked(true);
         },
         {"Customfalse", "7"}},
        {"only when, two selected OUs",
         [](CDomainNotification& p) { FindChildOrFail<QRadioButton>(&p, "radioOnlyWhen")->setChecked(true); },
         {"Customfalse", "30"}},
    };
    t.Services().directory = &directory;
    // Three OUs, so that leaving out the middle one gives a selection that is neither all nor one
    // continuous run.
    directory.ous = {{"A", "OU=A,DC=x"}, {"B", "OU=B,DC=x"}, {"C", "OU=C,DC=x"}};
    for (const Case& c : cases) {
        // Otherwise the page would load the previous case's file, and rows that rely on defaults,
        // such as the 30 days of the third, would start from the wrong values.
        QFile::remove(Alert());
        page = std::make_unique<CDomainNotification>(t.Services());
        t.ScriptActiveDomain(&ActiveDomain);
        page->Load(kTestDomain);
        Child<QPlainTextEdit>("editAdminAddresses")->setPlainText("a@example.org, b@example.org");
        // The line break must be stored as <br>, while the angle brackets of "<two>" must go
        // through unchanged.
        Child<QPlainTextEdit>("editUserText")->setPlainText("Line one\nLine <two>");
        c.edit(*page);
        // The case is recognised by its description, here and again where the tail is chosen.
        // Rewording that row without changing both places would skip the picker.
        if (QString(c.what).contains("two selected")) {
            t.runner.Answer([](QDialog& d) {
                // The cast holds because the one dialog answered here is the one OnSelectOUs
                // opens.
                auto& picker = static_cast<CEnumOUs&>(d);
                // The rows are counted only after this wait, since before it the list may not be
                // filled yet.
                EXPECT_TRUE(picker.WaitForOUs());
                if (picker.List()->topLevelItemCount() != 3) {
                    ADD_FAILURE() << "the picker lists " << picker.List()->topLevelItemCount() << " rows";
                    // Leaves before item 1 is touched, which could be null in a short list. The
                    // int() gives both return statements the same type, as the lambda's deduced
                    // return type requires.
                    return int(QDialog::Rejected);
                }
                // Rows start checked: clearing B alone leaves "A;C".
                picker.List()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
                picker.OnBnClickedOk();
                return d.result();
            });
            page->OnSelectOUs();
            EXPECT_EQ(Child<QLineEdit>("editOUs")->text(), "A;C");
        }
        ApplyOk();
        EXPECT_FALSE(page->IsApplyEnabled()) << c.what;
        EXPECT_EQ(ok::test::ReadFileBytes(Switch()), ok::test::Utf16LeBytes("1"));
        const QByteArray first = ok::test::ReadFileBytes(Alert());
        // The file is UTF-16 without a terminator the code could rely on, so the length is passed
        // explicitly as bytes divided by two.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(first.constData()), first.size() / 2);
        const QStringList lines = text.split('\n');
        EXPECT_EQ(lines.mid(3, 2), c.expectedTail) << c.what;
        EXPECT_EQ(lines.value(5), "a@example.org; b@example.org") << c.what;
        EXPECT_EQ(lines.value(6), "Line one<br>Line <two>") << c.what;
        // The file ends in one of two forms: the word "All" with no line break after it, or a
        // [SELECTED] block holding name and path of each chosen OU between angle brackets.
        const QString tail = QString(c.what).contains("two selected")
                                 ? QStringLiteral("[SELECTED]\n<\nA\nOU=A,DC=x\n>\n<\nC\nOU=C,DC=x\n>\n")
                                 : QStringLiteral("\nAll");
        EXPECT_TRUE(text.endsWith(tail)) << c.what;

        // A fresh page loads it and writes the same bytes back.
        page = std::make_unique<CDomainNotification>(t.Services());
        t.ScriptActiveDomain(&ActiveDomain);
        page->Load(kTestDomain);
        // A page that has just loaded its file has nothing to save. ApplyOk calls OnApply
        // directly, so the second write happens despite the disabled button.
        EXPECT_FALSE(page->IsApplyEnabled()) << c.what;
        EXPECT_EQ(Child<QPlainTextEdit>("editUserText")->toPlainText(), "Line one\nLine <two>");
        ApplyOk();
        EXPECT_EQ(ok::test::ReadFileBytes(Alert()), first) << c.what;
    }
}

TEST_F(AlertPage, SwitchedOffDisablesEverythingAndApplyOnlyWritesTheSwitch)
{
    ASSERT_TRUE(WriteNotifierSwitch(Switch(), false));
    page->Load(kTestDomain);
    EXPECT_FALSE(Child<QCheckBox>("checkNotifierSwitch")->isChecked());
    EXPECT_FALSE(Child<QPushButton>("buttonSelectOUs")->isEnabled());
    EXPECT_FALSE(Child<QComboBox>("comboHour")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>("checkNotifyAdmin")->isEnabled());
    EXPECT_FALSE(Child<QToolButton>("buttonRemoveTemplate")->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>("checkNotifierSwitch")->isEnabled());
    // There is neither an account nor an address at this point. Apply raises no message because a
    // switched-off page skips those checks and writes just the switch.
    page->OnApply();
    EXPECT_TRUE(t.sink.Shown().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Alert()));
    EXPECT_EQ(ok::test::ReadFileBytes(Switch()), ok::test::Utf16LeBytes("0"));
    EXPECT_FALSE(page->IsApplyEnabled());

    // It can be switched on again.
    WithAccount();
    Child<QCheckBox>("checkNotifierSwitch")->click();
    EXPECT_TRUE(Child<QComboBox>("comboHour")->isEnabled());
    EXPECT_TRUE(page->IsApplyEnabled());
    Child<QPlainTextEdit>("editAdminAddresses")->setPlainText("a@example.org");
    ApplyOk();
    EXPECT_EQ(ok::test::ReadFileBytes(Switch()), ok::test::Utf16LeBytes("1"));
    EXPECT_TRUE(QFileInfo::exists(Alert()));
}

// Only the exact lines "1" and "0" count as a readable state. Everything else in the table, even
// "1" followed by a carriage return, is shown as off with the second flag set.
TEST(AlertPageRules, TheSwitchIsShownAsTheSchedulerReadsIt)
{
    struct Case {
        std::optional<QString> line;  // none: missing or unreadable
        NotifierSwitchShown shown;
    };
    const Case cases[] = {
        {QString("1"), {true, false}}, {QString("0"), {false, false}},  {std::nullopt, {false, true}},
        {QString(""), {false, true}},  {QString("1\r"), {false, true}}, {QString("yes"), {false, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowNotifierSwitch(c.line), c.shown) << c.line.value_or("(none)").toStdString();
}

// Covers a complete alert file beside a missing switch: the page must show off, not infer on from
// the settings it finds.
TEST_F(AlertPage, AMissingSwitchShowsOffAndApplyingSwitchedOnWritesIt)
{
    WithAccount();
    page->Load(kTestDomain);
    Child<QPlainTextEdit>("editAdminAddresses")->setPlainText("a@example.org");
    // Leaves both files on disk, so that removing the switch's folder afterwards takes away just
    // one of them.
    ApplyOk();
    // A tree restored without the switch's folder.
    ASSERT_TRUE(QDir(QFileInfo(Switch()).absolutePath()).removeRecursively());
    page = std::make_unique<CDomainNotification>(t.Services());
    t.ScriptActiveDomain(&ActiveDomain);
    page->Load(kTestDomain);
    EXPECT_FALSE(Child<QCheckBox>("checkNotifierSwitch")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>("checkNotifierSwitch")->isVisibleTo(page.get()));
    EXPECT_FALSE(Child<QComboBox>("comboHour")->isEnabled());
    // Nothing was edited, yet Apply is enabled. With an intact switch, a freshly loaded page has
    // it disabled.
    EXPECT_TRUE(page->IsApplyEnabled());

    Child<QCheckBox>("checkNotifierSwitch")->click();
    EXPECT_TRUE(Child<QComboBox>("comboHour")->isEnabled());
    // The address comes from the alert file loaded above, so the checks pass without entering it
    // again. Apply also has to recreate the folder that was removed.
    ApplyOk();
    EXPECT_EQ(ok::test::ReadFileBytes(Switch()), ok::test::Utf16LeBytes("1"));
}

// Tries two obstacles with the switch on and off. Each attempt must end in one error message, no
// success message and an Apply button that stays enabled for another try.
TEST_F(AlertPage, ASwitchThatCannotBeWrittenIsAnErrorAndNoSuccess)
{
    WithAccount();
    // The target of the planted link. Its content is compared at the end to show that nothing was
    // written through the link.
    const QString outside = data.FilePath("outside");
    ASSERT_TRUE(ok::test::WriteFileBytes(outside, "keep"));
    struct Case {
        const char* what;
        std::function<void()> plant;
        QString messageStart;
    };
    const QList<Case> cases = {
        {"the switch is a link", [&] { ASSERT_TRUE(QFile::link(outside, Switch())); }, kSettingsFileIsLinkMessage},
        {"its folder is a file",
         [&] {
             ASSERT_TRUE(QDir(QFileInfo(Switch()).absolutePath()).removeRecursively());
             ASSERT_TRUE(ok::test::WriteFileBytes(QFileInfo(Switch()).absolutePath(), "x"));
         },
         kSwitchNotWrittenMessage},
    };
    for (const Case& c : cases) {
        const QString folder = QFileInfo(Switch()).absolutePath();
        // remove() handles a plain file at this path and removeRecursively() a folder, so each
        // case starts from an empty folder whatever stood there before.
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        c.plant();
        for (bool on : {true, false}) {
            page = std::make_unique<CDomainNotification>(t.Services());
            t.ScriptActiveDomain(&ActiveDomain);
            page->Load(kTestDomain);
            // What a fresh page shows depends on the planted obstacle, so the box is clicked only
            // when it does not yet have the wanted state.
            if (Child<QCheckBox>("checkNotifierSwitch")->isChecked() != on)
                Child<QCheckBox>("checkNotifierSwitch")->click();
            // Needed for the switched-on pass, which would otherwise stop at the missing address
            // and never reach the switch.
            Child<QPlainTextEdit>("editAdminAddresses")->setPlainText("a@example.org");
            t.sink.Clear();
            page->OnApply();
            // A size of one also rules out a success message following the error.
            ASSERT_EQ(t.sink.Shown().size(), 1) << c.what;
            EXPECT_TRUE(t.sink.Texts().value(0).startsWith(c.messageStart)) << c.what << " " << on;
            EXPECT_EQ(t.sink.Shown().value(0).kind, MessageKind::Error) << c.what;
            EXPECT_TRUE(page->IsApplyEnabled()) << c.what;
        }
    }
    EXPECT_EQ(ok::test::ReadFileBytes(outside), "keep");
}

TEST_F(AlertPage, LinksInTheTemplateFolderAreNotListedAndALinkedAlertFileIsSaidToBeOne)
{
    WithAccount();
    const QString outside = data.FilePath("outside-template");
    ASSERT_TRUE(WriteTemplateSettingFile(outside, {"Outside", "<COLUMN NAMES><mail;>"}));
    const QString planted = QDir(TemplateFolderPath(domainFolder)).filePath("Planted");
    ASSERT_TRUE(QFile::link(outside, planted));
    // The reader itself refuses the link although its target is a valid template, so the refusal
    // does not depend on the page's listing.
    EXPECT_FALSE(ReadTemplateSettingFile(planted).has_value());
    page->Load(kTestDomain);
    EXPECT_EQ(Child<QComboBox>("comboTemplate")->count(), 2);
    EXPECT_EQ(Child<QComboBox>("comboTemplate")->findText("Planted"), -1);

    // The link points to a file that does not exist. Writing through it would create "elsewhere",
    // which the last check excludes.
    ASSERT_TRUE(QFile::link(data.FilePath("elsewhere"), Alert()));
    Child<QPlainTextEdit>("editAdminAddresses")->setPlainText("a@example.org");
    t.sink.Clear();
    page->OnApply();
    EXPECT_EQ(t.sink.Texts(), QStringList{kSettingsFileIsLinkMessage + "\n" + Alert()});
    EXPECT_FALSE(QFileInfo::exists(data.FilePath("elsewhere")));
}

// Applies twice on the same page: first the editor is cancelled and nothing is saved, then it is
// completed and the same Apply carries on to write the alert file.
TEST_F(AlertPage, WithoutAnAccountApplyOpensTheEditorFirst)
{
    page->Load(kTestDomain);
    Child<QPlainTextEdit>("editAdminAddresses")->setPlainText("a@example.org");
    t.runner.Answer(QDialog::Rejected);
    page->OnApply();
    EXPECT_EQ(t.sink.Texts(), QStringList{kEmailNotConfiguredMessage});
    EXPECT_EQ(t.runner.Ran(), QStringList{"emailSettingsDialog"});
    EXPECT_FALSE(QFileInfo::exists(Alert()));

    t.sink.Clear();
    t.runner.Answer([](QDialog& d) {
        FindChildOrFail<QLineEdit>(&d, "editServer")->setText("mx.example.org");
        EXPECT_EQ(FindChildOrFail<QLineEdit>(&d, "editPort")->text(), "");  // the editor's own defaults
        FindChildOrFail<QLineEdit>(&d, "editPort")->setText("25");
        // User and password are filled in here because authentication is left as the editor sets
        // it, unlike in the e-mail page test, which turns it off.
        FindChildOrFail<QLineEdit>(&d, "editUser")->setText("u");
        FindChildOrFail<QLineEdit>(&d, "editPassword")->setText("p");
        FindChildOrFail<QLineEdit>(&d, "editSender")->setText("s@example.org");
        FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
        return d.result();
    });
    page->OnApply();
    // Both messages come from one OnApply call, in this order: the notice that leads to the
    // editor, then the success.
    EXPECT_EQ(t.sink.Texts(), (QStringList{kEmailNotConfiguredMessage, kAlertConfiguredMessage}));
    EXPECT_TRUE(QFileInfo::exists(Alert()));
    EXPECT_TRUE(QFileInfo::exists(EmailSettingFilePath(domainFolder)));
}

TEST_F(AlertPage, ACheckFailureWritesNothing)
{
    WithAccount();
    page->Load(kTestDomain);
    // The default rule is every day, so this is the field Apply checks. No textEdited signal is
    // sent, which means Apply has to read the field itself.
    Child<QLineEdit>("editEveryDay")->setText("");
    Child<QPlainTextEdit>("editAdminAddresses")->setPlainText("a@example.org");
    page->OnApply();
    EXPECT_EQ(t.sink.Texts(), QStringList{kEnterValidDaysMessage});
    EXPECT_FALSE(QFileInfo::exists(Alert()));
    EXPECT_TRUE(page->IsApplyEnabled());
}

TEST_F(AlertPage, UnappliedChangesAreKeptUnlessTheAdministratorDropsThem)
{
    WithAccount();
    page->Load(kTestDomain);
    Child<QPlainTextEdit>("editAdminAddresses")->setPlainText("a@example.org");
    ApplyOk();
    t.Services().directory = &directory;  // an account that passes and no OUs
    t.runner.Answer(QDialog::Rejected);
    page->OnSelectOUs();      // a cancelled choice is no edit
    page->Load(kTestDomain);  // nothing changed: no question
    // ApplyOk left its success message in the sink. Finding just that one shows that neither the
    // cancelled picker nor the reload asked anything.
    EXPECT_EQ(t.sink.Texts(), QStringList{kAlertConfiguredMessage});
    Child<QLineEdit>("editEveryDay")->setText("9");
    // This signal is what marks the page as changed; setText() alone does not send it, and the
    // reload would then ask no question.
    emit Child<QLineEdit>("editEveryDay")->textEdited("9");
    t.sink.Clear();
    page->Load(kTestDomain);  // answered No
    EXPECT_EQ(t.sink.Texts(), QStringList{kDiscardChangesQuestion});
    EXPECT_EQ(Child<QLineEdit>("editEveryDay")->text(), "9");
    t.sink.Answer(QMessageBox::Yes);
    page->Load(kTestDomain);
    // The stored value is back, so answering Yes really reloads from the file and does not merely
    // silence the question.
    EXPECT_EQ(Child<QLineEdit>("editEveryDay")->text(), "14");
    EXPECT_FALSE(page->IsApplyEnabled());
}

TEST_F(AlertPage, StoredTextsSelectTheFirstComboEntryBeginningWithThemIgnoringCase)
{
    NotificationFile file = FileFromValues(AlertPageValues());
    // "2" selects "20": an entry such as "02" does not begin with it. Stored hours are therefore
    // matched as text, not as numbers.
    file.m_strAlertHour = "2";
    file.m_strAlertMinute = "45";
    file.m_strTemplateName = "sampletemplate2";
    ASSERT_TRUE(WriteNotificationFile(Alert(), file));
    page->Load(kTestDomain);
    EXPECT_EQ(Child<QComboBox>("comboHour")->currentText(), "20");
    EXPECT_EQ(Child<QComboBox>("comboMinute")->currentText(), "45");
    EXPECT_EQ(Child<QComboBox>("comboTemplate")->currentText(), "SampleTemplate2");
}

// Runs the refusals in turn (built-in template, template in use, question answered No, name unfit
// as a file name) around one real removal, reusing the same page throughout.
TEST_F(AlertPage, TemplateRemovalRefusalsAndRemoval)
{
    ASSERT_TRUE(WriteTemplateSettingFile(QDir(TemplateFolderPath(domainFolder)).filePath("Weekly"),
                                         {"Weekly", "<COLUMN NAMES><mail;>"}));
    WithAccount();
    page->Load(kTestDomain);
    auto* combo = Child<QComboBox>("comboTemplate");
    ASSERT_EQ(combo->count(), 3);
    combo->setCurrentText("SampleTemplate2");
    page->OnRemoveTemplate();
    page->OnModifyTemplate();
    // Neither attempt asks a question or opens the editor first; a built-in template is refused at
    // once.
    EXPECT_EQ(t.sink.Texts(), (QStringList{kDefaultTemplateDeleteMessage, kDefaultTemplateModifyMessage}));

    // In use (the stored name in another case).
    combo->setCurrentText("Weekly");
    Child<QPlainTextEdit>("editAdminAddresses")->setPlainText("a@example.org");
    ApplyOk();
    NotificationFile stored = *ReadNotificationFile(Alert());
    // Rewrites the file behind the page's back. The name must still match "Weekly", so the in-use
    // test ignores case.
    stored.m_strTemplateName = "WEEKLY";
    ASSERT_TRUE(WriteNotificationFile(Alert(), stored));
    t.sink.Clear();
    page->OnRemoveTemplate();
    EXPECT_EQ(t.sink.Texts(), QStringList{kTemplateInUseMessage});

    // The page is not reloaded and its combo box still shows "Weekly". That removal now gets as
    // far as the question proves that the in-use test reads the alert file and not the page's
    // fields.
    stored.m_strTemplateName = "SampleTemplate1";
    ASSERT_TRUE(WriteNotificationFile(Alert(), stored));
    t.sink.Clear();
    page->OnRemoveTemplate();  // answered No
    EXPECT_EQ(t.sink.Texts(), QStringList{kRemoveTemplateQuestion});
    EXPECT_EQ(combo->count(), 3);
    t.sink.Answer(QMessageBox::Yes);
    page->OnRemoveTemplate();
    EXPECT_EQ(combo->count(), 2);

    // A name that is not one safe file name deletes nothing.
    const QString odd = QDir(TemplateFolderPath(domainFolder)).filePath("odd\\name");
    ASSERT_TRUE(ok::test::WriteFileBytes(odd, ok::test::Utf16LeBytes("odd")));
    // The file was added after the page loaded, so the list has to be filled again before the name
    // can be selected.
    page->FillTemplateList(kTestDomain);
    combo->setCurrentText("odd\\name");
    // setCurrentText() on a non-editable combo box silently does nothing when the text is not
    // listed. Without this check the removal could act on another template.
    ASSERT_EQ(combo->currentText(), "odd\\name");
    t.sink.Clear();
    t.sink.Answer(QMessageBox::Yes);
    page->OnRemoveTemplate();
    // A Yes was ready, but the question does not appear among the messages: the name is refused
    // before anything is asked.
    EXPECT_EQ(t.sink.Texts(), QStringList{ok::kTemplateNameUnsafeMessage});
    EXPECT_TRUE(QFileInfo::exists(odd));
    EXPECT_FALSE(QFileInfo::exists(QDir(TemplateFolderPath(domainFolder)).filePath("Weekly")));
    EXPECT_TRUE(page->IsApplyEnabled());
}

// Modify and Add run the same dialog; the difference lies in what the page puts into it
// beforehand, with m_bModify set for the first.
TEST_F(AlertPage, TemplateButtonsRunTheEditorInItsModes)
{
    ASSERT_TRUE(WriteTemplateSettingFile(QDir(TemplateFolderPath(domainFolder)).filePath("Weekly"),
                                         {"Weekly", "<COLUMN NAMES><mail;>"}));
    page->Load(kTestDomain);
    Child<QComboBox>("comboTemplate")->setCurrentText("Weekly");
    t.runner.Answer([](QDialog& d) {
        auto& editor = static_cast<CTemplateAdd_Modify&>(d);
        // The page must have filled these members before the dialog runs, including the column
        // line read from the template file.
        EXPECT_TRUE(editor.m_bModify);
        EXPECT_EQ(editor.m_strTemplateName, "Weekly");
        EXPECT_EQ(editor.m_strColumnLine, "<COLUMN NAMES><mail;>");
        return QDialog::Rejected;
    });
    page->OnModifyTemplate();
    t.runner.Answer([](QDialog& d) {
        // Only the name is entered, so the editor's initial columns must be enough for OK to
        // accept the new template.
        FindChildOrFail<QLineEdit>(&d, "editTemplateName")->setText("Added");
        FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
        return d.result();
    });
    page->OnAddTemplate();
    EXPECT_EQ(t.runner.Ran(), (QStringList{"templateDialog", "templateDialog"}));
    // Two sample templates, "Weekly" and "Added" make four. The cancelled Modify added nothing,
    // and the new template becomes the selected one.
    EXPECT_EQ(Child<QComboBox>("comboTemplate")->count(), 4);
    EXPECT_EQ(Child<QComboBox>("comboTemplate")->currentText(), "Added");
}

}  // namespace
}  // namespace ok::console
