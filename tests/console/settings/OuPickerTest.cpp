// The OU picker with a fake directory: the rows that open ticked, what OK
// hands back, and the chain when the stored account is refused. The real
// domain controller is in SettingsPeersTest.

#include "OstrikKestrana/controls/CGenericListCtrl.h"
#include "OstrikKestrana/settings/CEnumOUs.h"
#include "SettingsTestSupport.h"
#include "support/gui/FindChild.h"

#include <QPushButton>
#include <QTest>

namespace ok::console {
namespace {

using ok::test::FindChildOrFail;

// Each entry is a name and its DN. Night lies below East, so a case that ticks East alone also
// shows that a child is not ticked along with its parent.
const QList<CDomainOUsData> kOus = {
    {"sales", "DC=sales,DC=example"},
    {"Users", "CN=Users,DC=sales,DC=example"},
    {"East", "OU=East,DC=sales,DC=example"},
    {"Night", "OU=Night,OU=East,DC=sales,DC=example"},
};

// Keeps the order of kOus, so an index into this list, into a list of ticks and into the picker's
// rows means the same OU.
QStringList Dns()
{
    QStringList dns;
    for (const CDomainOUsData& ou : kOus) dns << ou.m_strDN;
    return dns;
}

TEST(OuChoice, RowsThatOpenTicked)
{
    struct Case {
        const char* what;
        QString current;
        QStringList selected;
        QList<bool> ticked;
    };
    // Only the exact word "All" ticks by name; otherwise the DNs decide and the names are not
    // matched. No DNs at all ticks every row, so "East" with an empty list gives four ticks, while
    // a list whose one DN is gone gives none. The order of the DNs does not matter: Night before
    // East still ticks rows 2 and 3.
    const QList<Case> cases = {
        {"All ticks every row whatever the list says",
         "All",
         {"OU=East,DC=sales,DC=example"},
         {true, true, true, true}},
        {"lower-case all is a list", "all", {"OU=East,DC=sales,DC=example"}, {false, false, true, false}},
        {"no DNs ticks every row", "East", {}, {true, true, true, true}},
        {"DNs match ignoring case",
         "East;Night",
         {"ou=night,ou=east,dc=SALES,dc=example", "OU=East,DC=sales,DC=example"},
         {false, false, true, true}},
        {"a DN that is gone ticks nothing", "Gone", {"OU=Gone,DC=sales,DC=example"}, {false, false, false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(PrecheckedRows(Dns(), c.current, c.selected), c.ticked) << c.what;
}

TEST(OuChoice, OkHandsBackTheRowsInListOrder)
{
    // With nothing ticked there is no choice at all, rather than a choice with empty lists, so a
    // caller has to test the result before using it. An empty listing ends the same way.
    EXPECT_FALSE(CollectOuChoice(kOus, {false, false, false, false}));
    EXPECT_FALSE(CollectOuChoice({}, {}));
    auto all = CollectOuChoice(kOus, {true, true, true, true});
    ASSERT_TRUE(all);
    EXPECT_EQ(all->selectedNames, (QStringList{"sales", "Users", "East", "Night"}));
    EXPECT_EQ(all->selectedDNs, Dns());
    EXPECT_TRUE(all->unselectedNames.isEmpty());
    // Each row lands on one side: row 0 is left out, so "sales" goes to the unselected names and
    // the DNs are those of rows 1 to 3.
    auto some = CollectOuChoice(kOus, {false, true, true, true});
    ASSERT_TRUE(some);
    EXPECT_EQ(some->unselectedNames, QStringList{"sales"});
    EXPECT_EQ(some->selectedDNs, Dns().mid(1));
}

class OuPicker : public ok::test::SettingsTest {
protected:
    // The domain as the picker will read it: the account test's outcome and
    // the OUs listed.
    void Prepare(const OuLoadResult& result)
    {
        t.ScriptActiveDomain(&ActiveDomain);
        t.Services().directory = &directory;
        // The text and the kind of failure are handed over together, since the picker's message
        // can depend on both.
        if (!result.accountAccepted) directory.Refuse(result.errorText, result.failure.kind);
        directory.ous = result.ous;
    }
    static OuLoadResult Listed() { return {true, {}, kOus}; }
    // Reads the boxes back from column 0, one entry per row from the top; a partly checked box
    // would count as not ticked.
    static QList<bool> Ticks(const CEnumOUs& picker)
    {
        QList<bool> ticks;
        for (int i = 0; i < picker.List()->topLevelItemCount(); ++i)
            ticks << (picker.List()->topLevelItem(i)->checkState(0) == Qt::Checked);
        return ticks;
    }
};

TEST_F(OuPicker, ListsTheDomainWithThePreTicksAndTheHeaderBox)
{
    CEnumOUs picker(t.Services());
    Prepare(Listed());
    picker.m_strCurrentOUs = "East";
    picker.m_arrSelectedDNs = {"ou=east,dc=sales,dc=example"};
    t.runner.Answer([&](QDialog& d) {
        // The rows come with the listing, so the script waits for it before it looks at or ticks
        // anything.
        EXPECT_TRUE(picker.WaitForOUs());
        EXPECT_EQ(picker.List()->headerItem()->text(1), "OU DN");
        EXPECT_TRUE(picker.List()->headerItem()->text(0).endsWith("OU Name"));
        EXPECT_EQ(picker.List()->columnWidth(0), 250);
        EXPECT_EQ(picker.List()->columnWidth(1), 392);
        EXPECT_EQ(Ticks(picker), (QList<bool>{false, false, true, false}));
        EXPECT_FALSE(picker.List()->IsHeaderChecked());
        // Adds Night by hand to the ticked East, so OK has to collect the boxes as they stand now
        // and not as they opened.
        picker.List()->topLevelItem(3)->setCheckState(0, Qt::Checked);
        FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
        return d.result();
    });
    EXPECT_EQ(picker.DoModal(), QDialog::Accepted);
    EXPECT_FALSE(picker.m_bConnectionFailed);
    EXPECT_EQ(directory.lastAccount, (DomainConnectionSettings{"SALES.EXAMPLE", "admin", "pw", "dc.sales.example"}));
    EXPECT_EQ(picker.m_arrSelectedNames, (QStringList{"East", "Night"}));
    // The DNs come back in the directory's spelling: "ou=east,dc=sales,dc=example" went in and
    // "OU=East,DC=sales,DC=example" comes out.
    EXPECT_EQ(picker.m_arrSelectedDNs, Dns().mid(2));
    EXPECT_EQ(picker.m_arrUnselectedNames, (QStringList{"sales", "Users"}));
}

TEST_F(OuPicker, NothingTickedIsRefusedAndCancelKeepsTheCallersValues)
{
    CEnumOUs picker(t.Services());
    Prepare(Listed());
    picker.m_strCurrentOUs = "Gone";
    picker.m_arrSelectedDNs = {"OU=Gone,DC=sales,DC=example"};
    t.runner.Answer([&](QDialog& d) {
        EXPECT_TRUE(picker.WaitForOUs());
        EXPECT_EQ(Ticks(picker), (QList<bool>{false, false, false, false}));
        // Needed for the check after OK: in a dialog that was never shown, isVisible would be
        // false whether or not OK had closed it.
        d.show();
        FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
        EXPECT_TRUE(d.isVisible());
        FindChildOrFail<QPushButton>(&d, "buttonCancel")->click();
        return d.result();
    });
    EXPECT_EQ(picker.DoModal(), QDialog::Rejected);
    EXPECT_EQ(t.sink.Texts(), QStringList{kSelectOneOuMessage});
    // Cancel leaves the caller's DN in place, although it matched no row in the list.
    EXPECT_EQ(picker.m_arrSelectedDNs, QStringList{"OU=Gone,DC=sales,DC=example"});
    EXPECT_TRUE(picker.m_arrSelectedNames.isEmpty());
}

TEST_F(OuPicker, AnEmptyListingRefusesOkWithoutAnyOtherMessage)
{
    CEnumOUs picker(t.Services());
    Prepare({true, {}, {}});
    picker.m_strCurrentOUs = "All";
    t.runner.Answer([&](QDialog& d) {
        EXPECT_TRUE(picker.WaitForOUs());
        FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
        return d.result();
    });
    // No click closed the dialog, so its result is still the Rejected that a new QDialog starts
    // with.
    EXPECT_EQ(picker.DoModal(), QDialog::Rejected);
    EXPECT_EQ(t.sink.Texts(), QStringList{kSelectOneOuMessage});
}

TEST_F(OuPicker, HeaderBoxTicksAndClearsEveryRow)
{
    CEnumOUs picker(t.Services());
    Prepare(Listed());
    picker.m_strCurrentOUs = "All";
    picker.resize(700, 530);
    t.runner.Answer([&](QDialog& d) {
        EXPECT_TRUE(picker.WaitForOUs());
        d.show();
        EXPECT_TRUE(picker.List()->IsHeaderChecked());
        QWidget* header = picker.List()->header()->viewport();
        // BoxRect is measured from the left edge of the section, so the section's own position is
        // added to get a point in the viewport, where the header receives its mouse events.
        const QPoint box =
            CheckAllHeader::BoxRect().center() + QPoint(picker.List()->header()->sectionViewportPosition(0), 0);
        // "All" opened with each row ticked and the header box with them, so the first click
        // clears and the second ticks again.
        QTest::mouseClick(header, Qt::LeftButton, {}, box);
        EXPECT_EQ(Ticks(picker), (QList<bool>{false, false, false, false}));
        QTest::mouseClick(header, Qt::LeftButton, {}, box);
        EXPECT_EQ(Ticks(picker), (QList<bool>{true, true, true, true}));
        return QDialog::Rejected;
    });
    picker.DoModal();
}

TEST_F(OuPicker, ARefusedAccountShowsWhyOpensTheConnectionSettingsAndReturnsOkWithNothing)
{
    QStringList edited;
    t.Services().editConnectionSettings = [&](QWidget*, const QString& domain, const QString& user,
                                              const QString& password) { edited << domain << user << password; };
    CEnumOUs picker(t.Services());
    Prepare({false, " Invalid credential !", {}});
    picker.m_strCurrentOUs = "East";
    picker.m_arrSelectedNames = {"stale"};
    picker.m_arrSelectedDNs = {"OU=East,DC=sales,DC=example"};
    // No button is clicked here: after the refusal the picker ends by itself, and the script only
    // passes its result on.
    t.runner.Answer([&](QDialog& d) {
        EXPECT_TRUE(picker.WaitForOUs());
        return d.result();
    });
    // Accepted does not mean that something was chosen. The caller has to look at
    // m_bConnectionFailed to tell a refused account from a real choice.
    EXPECT_EQ(picker.DoModal(), QDialog::Accepted);
    EXPECT_TRUE(picker.m_bConnectionFailed);
    // The quoted domain name is put straight before the error text, which brings its own leading
    // blank.
    EXPECT_EQ(t.sink.Texts(), QStringList{"\"SALES.EXAMPLE\" Invalid credential !"});
    EXPECT_EQ(t.sink.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(edited, (QStringList{"SALES.EXAMPLE", "admin", "pw"}));
    // The names are emptied, "stale" included, while the DNs further down keep what the caller
    // passed in.
    EXPECT_TRUE(picker.m_arrSelectedNames.isEmpty());
    EXPECT_TRUE(picker.m_arrUnselectedNames.isEmpty());
    EXPECT_EQ(picker.m_arrSelectedDNs, QStringList{"OU=East,DC=sales,DC=example"});
}

TEST_F(OuPicker, ACertificateTheMachineDoesNotTrustIsNamedUnderTheAccountTestsText)
{
    CEnumOUs picker(t.Services());
    OuLoadResult refused{false, " Domain either does not exist or could not be contacted !", {}};
    refused.failure = {BindFailureKind::CertificateUntrusted, {}, 0, {}};
    Prepare(refused);
    t.runner.Answer([&](QDialog& d) {
        EXPECT_TRUE(picker.WaitForOUs());
        return d.result();
    });
    EXPECT_EQ(picker.DoModal(), QDialog::Accepted);
    // value(0) yields an empty string when no message was shown, so that case fails at the size
    // check below instead of reading past the end of the list.
    const QStringList lines = t.sink.Texts().value(0).split('\n');
    ASSERT_EQ(lines.size(), 2) << t.sink.Texts().join('|').toStdString();
    EXPECT_EQ(lines[0], "\"SALES.EXAMPLE\" Domain either does not exist or could not be contacted !");
    // The first line names the domain, the second the server whose certificate was refused.
    EXPECT_TRUE(lines[1].contains("\"dc.sales.example\" is not trusted")) << lines[1].toStdString();
    ASSERT_EQ(t.journal.size(), 1);
    EXPECT_TRUE(t.journal[0].contains("is not trusted")) << t.journal[0].toStdString();
}

}  // namespace
}  // namespace ok::console
