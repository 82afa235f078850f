// A directory that refused the TLS session is said as such wherever an
// account test or a domain search fails: the message keeps its own text and
// gains a line naming the cause, which also goes to standard error. A domain
// search that no server answered gains a line of its own.
#include <gtest/gtest.h>

#include "DomainTestKit.h"
#include "OstrikKestrana/domains/CDomainADSSettings.h"
#include "OstrikKestrana/domains/CDomainLeftPage.h"
#include "OstrikKestrana/domains/CDomainRightPage.h"
#include "OstrikKestrana/domains/CDomainView.h"
#include "OstrikKestrana/domains/CInitialADSSettingDlg.h"
#include "OstrikKestrana/domains/COstrikKestranaView.h"
#include "OstrikKestrana/core/ConnectionFields.h"
#include "OstrikKestrana/domains/NavigationTable.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "support/gui/FindChild.h"

#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace ok::console {
namespace {

using test::FindChildOrFail;

// The phrase of each cause that must reach the administrator; empty: the
// message stays one line and nothing goes to standard error.
struct Cause {
    // Passed straight to the message functions, or scripted into the fake directory as the reason
    // for its refusal.
    BindFailureKind kind;
    // A fragment looked for with contains, not the whole sentence. It must point to a string even
    // when there is nothing to say, because the tests read its first character.
    const char* phrase;
};
// Every loop over causes in these tests runs on this table, so a kind without a row here is not
// exercised by them.
const Cause kCauses[] = {
    {BindFailureKind::CertificateUntrusted, "is not trusted"},
    {BindFailureKind::CertificateNameMismatch, "made out for another host name"},
    {BindFailureKind::TlsRefused, "refused a TLS session"},
    {BindFailureKind::TlsUnexamined, "could not be examined"},
    {BindFailureKind::TlsStartTimedOut, "did not finish the TLS start in time"},
    {BindFailureKind::Unreachable, ""},
    {BindFailureKind::RefusedCredentials, ""},
    {BindFailureKind::Other, ""},
};

// Checks the two functions that build the text directly, without a dialog: one makes the message
// for the user, the other the line for standard error.
TEST(ConnectionCause, OnlyARefusedTlsSessionAddsALineAndThePartsTextStays)
{
    for (const Cause& c : kCauses) {
        // The server's name differs from the domain's, so finding it quoted in the second line
        // shows that it was taken from the failure and not from the domain argument.
        const BindFailure failure{c.kind, QStringLiteral("dc1.sales.example.com"), -11, QStringLiteral("x")};
        const QStringList lines =
            ConnectionFailureMessage("sales", kDomainNotContactedError, failure).split(QLatin1Char('\n'));
        const QString cause = ConnectionCauseLine("sales", failure);
        // Checked before the causes part ways: the first line is the same for each of them.
        EXPECT_EQ(lines[0], "\"sales\" Domain either does not exist or could not be contacted !");
        // An empty phrase starts with the terminating zero, which marks a cause that adds nothing.
        if (!*c.phrase) {
            EXPECT_EQ(lines.size(), 1) << int(c.kind);
            EXPECT_TRUE(cause.isEmpty()) << cause.toStdString();
            continue;
        }
        // Fatal on a mismatch, since the checks below index the second line.
        ASSERT_EQ(lines.size(), 2) << int(c.kind);
        EXPECT_TRUE(lines[1].contains(c.phrase)) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains("\"dc1.sales.example.com\"")) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].front().isUpper() && lines[1].endsWith('.')) << lines[1].toStdString();
        // The line for standard error has to name the program and the domain itself, as it is read
        // without the message box around it.
        EXPECT_TRUE(cause.startsWith("OstrikKestrana: warning: domain \"sales\": ") && cause.contains(c.phrase))
            << cause.toStdString();
    }
}

// Runs FAIL once for each cause and checks what was said: the message (of
// KIND) with its error text first, the cause line, and the journal. A
// domain search that no server answered has the second line UNANSWERED
// (none for an account test), which is not written to the journal.
void ExpectCausesSaid(test::DomainTestBed& bed, const QString& firstLine, MessageKind kind,
                      const std::function<void(BindFailureKind)>& fail, const QString& unanswered = QString())
{
    for (const Cause& c : kCauses) {
        SCOPED_TRACE(c.phrase);
        // Sink and journal are emptied for each cause, because the checks below count exactly one
        // message and at most one journal line per round.
        bed.services.sink.Clear();
        bed.services.journal.clear();
        // The callback has to script the cause, trigger the failure and leave exactly one message
        // in the sink.
        fail(c.kind);
        ASSERT_EQ(bed.services.sink.Shown().size(), 1);
        EXPECT_EQ(bed.services.sink.Shown()[0].kind, kind);
        const QStringList lines = bed.services.sink.Texts()[0].split(QLatin1Char('\n'));
        EXPECT_EQ(lines[0], firstLine);
        if (!*c.phrase) {
            // Of the causes without a phrase only Unreachable can gain a line, and only when the
            // caller passed one; refused credentials and Other stay at one line even after a
            // domain search.
            if (c.kind == BindFailureKind::Unreachable && !unanswered.isEmpty()) {
                // Compares everything after the first line, so a third line would fail as well.
                EXPECT_EQ(lines.mid(1), QStringList{unanswered});
            } else {
                EXPECT_EQ(lines.size(), 1);
            }
            EXPECT_TRUE(bed.services.journal.isEmpty()) << bed.services.journal.join('|').toStdString();
            continue;
        }
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[1].contains(c.phrase)) << lines[1].toStdString();
        ASSERT_EQ(bed.services.journal.size(), 1);
        EXPECT_TRUE(bed.services.journal[0].contains(c.phrase)) << bed.services.journal[0].toStdString();
    }
}

// A domain search that no server answered: a name without DNS records is
// better typed as a domain controller's name or address, any other server is
// named; every other cause reads as after an account test.
TEST(ConnectionCause, ADomainSearchNoServerAnsweredSaysWhatToTypeOrNamesTheServer)
{
    // Builds the message for the domain "sales" and varies only what matters here: the server that
    // was tried, the kind of failure and whether DNS had no records.
    const auto message = [](const char* server, BindFailureKind kind, bool noDnsRecords) {
        return DomainSearchFailureMessage("sales", kDomainNotContactedError,
                                          {kind, QString::fromLatin1(server), -1, QStringLiteral("x"), noDnsRecords});
    };
    const QString first = "\"sales\"" + kDomainNotContactedError;
    EXPECT_EQ(message("sales", BindFailureKind::Unreachable, true),
              first + "\nNo DNS records were found for \"sales\": type a domain controller's name or address instead.");
    EXPECT_EQ(message("dc1.sales.example.com", BindFailureKind::Unreachable, false),
              first + "\nServer \"dc1.sales.example.com\" does not answer.");
    for (const Cause& c : kCauses) {
        // Unreachable is the one kind for which the two message functions differ, and it is
        // covered above.
        if (c.kind == BindFailureKind::Unreachable) continue;
        const BindFailure failure{c.kind, QStringLiteral("dc1"), -1, QStringLiteral("x")};
        EXPECT_EQ(message("dc1", c.kind, false), ConnectionFailureMessage("sales", kDomainNotContactedError, failure))
            << int(c.kind);
    }
}

// Drives the first-run page through its button, so field reading, search, message and focus are
// covered together.
TEST(ConnectionCause, TheFirstRunPageSaysTheCauseAndStillMovesTheFocusToTheDomain)
{
    test::DomainTestBed bed;
    std::unique_ptr<CMainFrame> frame;
    COstrikKestranaView* view = bed.OpenConsole(frame);
    CInitialADSSettingDlg* page = view->FirstRunPage();
    ASSERT_TRUE(page->isVisible());
    auto* configure = FindChildOrFail<QPushButton>(page, "buttonConfigure");
    // The error text stays fixed for all rounds; only the cause changes, so a difference in the
    // second line can come from nothing else.
    bed.directory.connectError = kDomainNotContactedError;
    ExpectCausesSaid(
        bed, "\"sales\"" + kDomainNotContactedError, MessageKind::Error,
        [&](BindFailureKind kind) {
            bed.directory.connectCause = kind;
            // The fields are filled again in each round, so no round depends on what the failure
            // before it left in them.
            FindChildOrFail<QLineEdit>(page, "editDomain")->setText("sales");
            FindChildOrFail<QLineEdit>(page, "editUserName")->setText("SALES\\admin");
            FindChildOrFail<QLineEdit>(page, "editPassword")->setText("pw");
            // Focus is put on the button first. Otherwise it could still be in the domain field
            // from the previous round and the check below would prove nothing.
            configure->setFocus();
            configure->click();
            EXPECT_EQ(frame->focusWidget()->objectName(), "editDomain");
            EXPECT_TRUE(page->m_strLastError.isEmpty());
        },
        "Server \"sales\" does not answer.");

    // A name that DNS does not know at all.
    bed.services.sink.Clear();
    bed.directory.connectCause = BindFailureKind::Unreachable;
    bed.directory.connectNoDnsRecords = true;
    // The fields still hold the values of the last round, so another click repeats the same
    // search.
    configure->setFocus();
    configure->click();
    EXPECT_EQ(bed.services.sink.Texts(),
              QStringList{"\"sales\"" + kDomainNotContactedError +
                          "\nNo DNS records were found for \"sales\": type a domain controller's name or address "
                          "instead."});
    EXPECT_EQ(frame->focusWidget()->objectName(), "editDomain");
}

// Add mode searches for the domain while edit mode tests an account, so the two are scripted
// through different members of the fake: connectError and connectCause for the search, refusal and
// refusalCause for the test.
TEST(ConnectionCause, TheAddAndEditDialogsSayTheCause)
{
    test::DomainTestBed bed;
    ASSERT_TRUE(bed.AddDomain("sales", "SALES\\admin", "Old pass", "dc1.sales.example.com"));
    CDomainADSSettings add(bed.Services(), nullptr, CDomainADSSettings::kModeAdd);
    bed.directory.connectError = kDomainNotContactedError;
    ExpectCausesSaid(
        bed, "\"sales\"" + kDomainNotContactedError, MessageKind::Error,
        [&](BindFailureKind kind) {
            bed.directory.connectCause = kind;
            add.SetFields("sales", "SALES\\admin", "pw");
            add.OnConnectDomain();
            // The result stays 0, so the dialog was not accepted and its values are not taken
            // over.
            EXPECT_EQ(add.result(), 0);
        },
        "Server \"sales\" does not answer.");

    CDomainADSSettings edit(bed.Services(), nullptr, CDomainADSSettings::kModeEdit);
    // The typed "new pass" is not the good password, so the fake refuses the account with the text
    // and cause set here.
    bed.directory.goodPassword = "right";
    bed.directory.refusal = kDomainNotContactedError;
    const QByteArray before = test::ReadFileBytes(bed.AdsSettingFile("sales"));
    // No line for an unanswered search is passed: an account test keeps to one line even when the
    // server is unreachable.
    ExpectCausesSaid(bed, "\"sales\"" + kDomainNotContactedError, MessageKind::Error, [&](BindFailureKind kind) {
        bed.directory.refusalCause = kind;
        edit.SetFields("sales", "SALES\\admin", "new pass");
        edit.OnSaveSettings();
        EXPECT_EQ(edit.result(), 0);
    });
    // Compared after all eight failures: none of them may have touched the stored connection file.
    EXPECT_EQ(test::ReadFileBytes(bed.AdsSettingFile("sales")), before);
}

// Two ways lead to the same account test, a navigation command and the activation of a domain tab.
// Both must report the cause and end on the connection page.
TEST(ConnectionCause, NavigationAndTabActivationSayTheCause)
{
    test::DomainTestBed bed;
    ASSERT_TRUE(bed.AddDomain("sales", "SALES\\admin", "Secret1!", "dc1"));
    CDomainView view(bed.Services());
    // The active domain comes padded with blanks, yet the message below quotes "SALES" without
    // them.
    bed.services.ScriptActiveDomain([] { return QStringLiteral("SALES     "); });
    view.resize(1000, 600);
    view.show();
    // Differs from the stored "Secret1!", so the account read from the settings file is refused.
    bed.directory.goodPassword = "changed";
    bed.directory.refusal = kDomainNotContactedError;
    const QString first = "\"SALES\"" + kDomainNotContactedError;
    ExpectCausesSaid(bed, first, MessageKind::Plain, [&](BindFailureKind kind) {
        bed.directory.refusalCause = kind;
        view.LeftPage()->OnCommand(ID_NAV_DASHBOARD);
        // The dashboard was asked for, but page 9, the connection settings, is shown because the
        // account failed.
        EXPECT_EQ(view.RightPage()->CurrentPage(), 9);
    });
    ExpectCausesSaid(bed, first, MessageKind::Plain, [&](BindFailureKind kind) {
        bed.directory.refusalCause = kind;
        view.OnDomainTabActivated("SALES     ");
        // Page 9 is already current from the first half, so this shows that a failed activation
        // does not leave it.
        EXPECT_EQ(view.RightPage()->CurrentPage(), 9);
    });
}

}  // namespace
}  // namespace ok::console
