// The column-template editor: its checks in order, the bytes it writes, and
// the two modes.

#include "OstrikKestrana/controls/CGenericListCtrl.h"
#include "OstrikKestrana/settings/CTemplateAdd_Modify.h"
#include "OstrikKestrana/settings/TemplateChecks.h"
#include "SettingsTestSupport.h"
#include "common/settingsfiles/SettingsNames.h"
#include "common/settingsfiles/TemplateSettingFile.h"
#include "support/gui/FindChild.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace ok::console {
namespace {

using ok::test::FindChildOrFail;

// Each row isolates one step in the order of checks, because a name that breaks two rules must get
// the message of the earlier one. "a/b" with no column ticked still gets the character message,
// and "weekly" with none ticked gets the column message rather than the duplicate one.
TEST(TemplateChecks, TheFirstFailingCheckWins)
{
    struct Case {
        QString name;
        bool ticked;
        bool modify;
        QString message;
        MessageKind kind;
    };
    // "Weekly" is there for the rows that try "weekly": the duplicate check has to match ignoring
    // case. With modify set the same name passes, since a template being modified is expected to
    // exist already.
    const QStringList existing = {"SampleTemplate1", "SampleTemplate2", "Weekly"};
    // One character past the limit. The row with 100 of the same letter passes, so the two
    // together fix the boundary at 100, and the modify flag on the long row shows that modify mode
    // skips the duplicate check but not the length check.
    const QString long101(101, QChar('n'));
    // The last two rows separate characters from bytes: 100 of these characters make 300 bytes in
    // UTF-8 and are refused, while 85 make exactly 255 and pass.
    const QList<Case> cases = {
        {"", false, false, ok::kTemplateNameEmptyMessage, MessageKind::Error},
        {"a/b", false, false, ok::kTemplateNameCharactersMessage, MessageKind::Plain},
        {"a\"b", true, false, ok::kTemplateNameCharactersMessage, MessageKind::Plain},
        {"..", true, false, ok::kTemplateNameUnsafeMessage, MessageKind::Error},
        {"tab\there", true, false, ok::kTemplateNameUnsafeMessage, MessageKind::Error},
        {"weekly", false, false, kCheckOneColumnMessage, MessageKind::Error},
        {"weekly", true, false, ok::kTemplateNameExistsMessage, MessageKind::Error},
        {"weekly", true, true, "", MessageKind::Error},
        {long101, true, true, ok::kTemplateNameTooLongMessage, MessageKind::Error},
        {QString(100, QChar('n')), true, false, "", MessageKind::Error},
        {"v1.2 final", true, false, "", MessageKind::Error},
        // Within 100 characters but over a file name's 255 bytes (3 bytes each).
        {QString(100, QChar(0x6F22)), true, false, ok::kTemplateNameTooLongForFileMessage, MessageKind::Error},
        {QString(85, QChar(0x6F22)), true, false, "", MessageKind::Error},  // 255 bytes
    };
    for (const Case& c : cases) {
        const TemplateSaveCheck check = CheckTemplateSave(c.name, c.ticked, c.modify, existing);
        EXPECT_EQ(check.message, c.message) << c.name.toStdString();
        // An empty message means the save may go on. The kind then has no meaning, and the Error
        // in those rows only fills the field.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(check.kind, c.kind) << c.name.toStdString();
        }
        // Only the refusal for the file name's byte length asks for the name field to be focused.
        // Every other row, accepted or refused, must leave focusName false.
        EXPECT_EQ(check.focusName, c.message == ok::kTemplateNameTooLongForFileMessage);
    }
    EXPECT_EQ(ok::kTemplateNameTooLongForFileMessage, "Template name is too long.");
    EXPECT_EQ(ok::kTemplateNameCharactersMessage,
              "Template name can not contain any of the following Characters :\n  \\/:*?<>|\"");
}

class TemplateEditor : public ok::test::SettingsTest {
protected:
    // Runs the editor; SCRIPT drives it, the run's result is the dialog's.
    int Run(CTemplateAdd_Modify& editor, std::function<void(QDialog&)> script)
    {
        // The domain is scripted before DoModal, since the script below already runs inside that
        // call.
        t.ScriptActiveDomain(&ActiveDomain);
        // What this answer returns becomes the result of the run. A click on OK that is accepted
        // sets the dialog's result to Accepted, while a refused one leaves it as it was, so a test
        // can tell the two apart by the return value of Run alone.
        t.runner.Answer([script](QDialog& d) {
            script(d);
            return d.result();
        });
        return editor.DoModal();
    }
    static QList<bool> Ticks(CTemplateAdd_Modify& editor)
    {
        // One entry per top-level row, in row order, so a test can compare the whole list at once
        // and a missing or extra column shows up as a difference in length.
        QList<bool> ticks;
        for (int i = 0; i < editor.List()->topLevelItemCount(); ++i)
            ticks << (editor.List()->topLevelItem(i)->checkState(0) == Qt::Checked);
        return ticks;
    }
    // The template's name is the whole file name, with no extension added. Nothing is checked
    // here, so the path may name a file that does not exist.
    QString FileOf(const QString& name) const { return QDir(TemplateFolderPath(domainFolder)).filePath(name); }
};

// The name is typed with blanks around it and must come out trimmed both as the file's name and as
// its first line. The stored column names are not the displayed ones: the row shown as
// "PasswordExpiredIn(days)" is written as "passwordExpiredIn(days)". A semicolon follows every
// name, the last one included.
TEST_F(TemplateEditor, AddModeTicksEveryColumnAndWritesTheExactBytes)
{
    CTemplateAdd_Modify editor(t.Services());
    const int result = Run(editor, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Add Template Settings");
        EXPECT_EQ(Ticks(editor), QList<bool>(6, true));
        EXPECT_EQ(editor.List()->headerItem()->text(0), "Select Column Name");
        EXPECT_EQ(editor.List()->columnWidth(0), 390);
        EXPECT_EQ(editor.List()->topLevelItem(5)->text(0), "PasswordExpiredIn(days)");
        auto* name = FindChildOrFail<QLineEdit>(&d, "editTemplateName");
        // The field stops at 50 characters, well inside the 100 that CheckTemplateSave accepts, so
        // the longer limit is tested on the function directly.
        EXPECT_EQ(name->maxLength(), 50);
        name->setText("  All columns ");
        FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(ok::test::ReadFileBytes(FileOf("All columns")),
              ok::test::Utf16LeBytes("All columns\n<COLUMN NAMES><username;DistinguishedName;mail;passwordLastSet;"
                                     "passwordexpirydate;passwordExpiredIn(days);>"));
}

TEST_F(TemplateEditor, OnlyTheTickedRowsInRowOrder)
{
    CTemplateAdd_Modify editor(t.Services());
    Run(editor, [&](QDialog& d) {
        // Starting from all six ticked, this leaves rows 1 and 5, which are DistinguishedName and
        // passwordExpiredIn(days).
        for (int row : {0, 2, 3, 4}) editor.List()->topLevelItem(row)->setCheckState(0, Qt::Unchecked);
        FindChildOrFail<QLineEdit>(&d, "editTemplateName")->setText("Two");
        FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
    });
    EXPECT_EQ(ok::test::ReadFileBytes(FileOf("Two")),
              ok::test::Utf16LeBytes("Two\n<COLUMN NAMES><DistinguishedName;passwordExpiredIn(days);>"));
    // After a save the editor's own field holds the same line that went into the file, so a caller
    // can use it without reading the file back.
    EXPECT_EQ(editor.m_strColumnLine, "<COLUMN NAMES><DistinguishedName;passwordExpiredIn(days);>");
}

TEST_F(TemplateEditor, RefusalsKeepTheDialogOpenAndWriteNothing)
{
    struct Case {
        QString name;
        bool untickAll;
        QString message;
    };
    const QList<Case> cases = {
        {"   ", false, ok::kTemplateNameEmptyMessage},
        {"a:b", false, ok::kTemplateNameCharactersMessage},
        {"Fresh", true, kCheckOneColumnMessage},
        {"sampletemplate1", false, ok::kTemplateNameExistsMessage},
    };
    for (const Case& c : cases) {
        // The sink lives as long as the test, so without this the texts of earlier cases would be
        // compared as well.
        t.sink.Clear();
        CTemplateAdd_Modify editor(t.Services());
        const int result = Run(editor, [&](QDialog& d) {
            if (c.untickAll)
                for (int row = 0; row < 6; ++row) editor.List()->topLevelItem(row)->setCheckState(0, Qt::Unchecked);
            FindChildOrFail<QLineEdit>(&d, "editTemplateName")->setText(c.name);
            // Visibility is the evidence that OK did not close the dialog, so the dialog has to be
            // shown before the click. An accepted dialog would hide itself and fail the check
            // after it.
            d.show();
            FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
            EXPECT_TRUE(d.isVisible());
            d.hide();
        });
        EXPECT_NE(result, QDialog::Accepted) << c.name.toStdString();
        EXPECT_EQ(t.sink.Texts(), QStringList{c.message}) << c.name.toStdString();
    }
    // The two files are SampleTemplate1 and SampleTemplate2, which are there before any case runs.
    // A refused name that was written anyway would make a third.
    EXPECT_EQ(QDir(TemplateFolderPath(domainFolder)).entryList(QDir::Files).size(), 2);
    // The stored default is untouched by the refused duplicate.
    EXPECT_EQ(ReadTemplateSettingFile(FileOf("SampleTemplate1")), DefaultTemplate(1));
}

TEST_F(TemplateEditor, AFileThatCannotBeCreatedIsReported)
{
    // With the folder gone the name passes every check and the failure comes only at the writing.
    // The editor must report it and stay unaccepted, not create the folder anew.
    ASSERT_TRUE(QDir(TemplateFolderPath(domainFolder)).removeRecursively());
    CTemplateAdd_Modify editor(t.Services());
    const int result = Run(editor, [&](QDialog& d) {
        FindChildOrFail<QLineEdit>(&d, "editTemplateName")->setText("Nowhere");
        FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
    });
    EXPECT_NE(result, QDialog::Accepted);
    EXPECT_EQ(t.sink.Texts(), QStringList{kTemplateFileErrorMessage});
}

TEST_F(TemplateEditor, ModifyModeTicksTheStoredColumnsAndRewritesItsOwnFile)
{
    struct Case {
        QString line;
        QList<bool> ticks;
    };
    // The third row shows how forgiving the reading is: the tag and the names match ignoring case,
    // and the unknown and the empty entry are skipped, leaving rows 0 and 2. The fourth lacks the
    // closing bracket, and then no column is ticked at all.
    const QList<Case> cases = {
        {DefaultTemplate(1).m_strColumnLine, {true, true, true, true, false, true}},
        {DefaultTemplate(2).m_strColumnLine, {true, true, true, true, true, false}},
        {"<column names><MAIL;bogus;;username>", {true, false, true, false, false, false}},
        {"<COLUMN NAMES><mail;username", {false, false, false, false, false, false}},
        {"", {false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        CTemplateAdd_Modify editor(t.Services());
        // These three fields are the editor's input in modify mode and must be set before DoModal,
        // which fills the dialog from them.
        editor.m_bModify = true;
        editor.m_strTemplateName = "SampleTemplate1";
        editor.m_strColumnLine = c.line;
        Run(editor, [&](QDialog& d) {
            EXPECT_EQ(Ticks(editor), c.ticks) << c.line.toStdString();
            EXPECT_EQ(d.windowTitle(), "Modify Template Settings");
            EXPECT_EQ(FindChildOrFail<QPushButton>(&d, "buttonOk")->text(), "Modify");
            EXPECT_FALSE(FindChildOrFail<QLineEdit>(&d, "editTemplateName")->isEnabled());
        });
    }
    // Saving in modify mode writes over the file of that name, found ignoring case.
    CTemplateAdd_Modify editor(t.Services());
    editor.m_bModify = true;
    editor.m_strTemplateName = "sampletemplate2";
    editor.m_strColumnLine = DefaultTemplate(2).m_strColumnLine;
    EXPECT_EQ(Run(editor, [&](QDialog& d) { FindChildOrFail<QPushButton>(&d, "buttonOk")->click(); }),
              QDialog::Accepted);
    // Saving as "sampletemplate2" must leave the folder with the same two names in their old
    // spelling. A file found by exact case only would have added a third on a case-sensitive file
    // system.
    EXPECT_EQ(QDir(TemplateFolderPath(domainFolder)).entryList(QDir::Files),
              (QStringList{"SampleTemplate1", "SampleTemplate2"}));
    EXPECT_EQ(ReadTemplateSettingFile(FileOf("SampleTemplate2"))->m_strColumnLine,
              "<COLUMN NAMES><username;DistinguishedName;mail;passwordLastSet;passwordexpirydate;>");
}

}  // namespace
}  // namespace ok::console
