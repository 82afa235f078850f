/*
 * Builds a console on a data root for the schedule tests and works its widgets the way a user
 * would. The console's services, tab labels and main frame share that root, and the folder helpers
 * ask the frame for the active domain. The widget drivers find controls by object name; the page
 * fillers and dialog answers are built on them. Dialog answers are queued as functions that run
 * later, when the dialog opens, so a test queues the answer first and then clicks.
 */
#include "ScheduleTestKit.h"

#include "OstrikKestrana/domains/TabLabels.h"
#include "OstrikKestrana/schedules/ScheduleTimeDialogs.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "platform/CaseInsensitivePath.h"
#include "support/gui/FindChild.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace ok::test {

using ok::console::CScheduledReportSheet;

// An empty root means the object's own temporary folder. The header declares data before dataRoot,
// so the folder exists by the time its path is read here.
ScheduleConsole::ScheduleConsole(const QString& domain, const QString& root)
    : dataRoot(root.isEmpty() ? data.Path() : root)
{
    // Set before the frame is made from the same services, so the frame starts out with this root.
    t.Services().dataRoot = dataRoot;
    // Built from the domain argument because DomainFolder() asks the frame, which does not exist
    // yet.
    const QString folder = QDir(InfoFolderPath(dataRoot)).filePath(domain);
    for (const char* sub : {"ScheduleSetting", "EmailSetting"}) QDir().mkpath(QDir(folder).filePath(sub));
    tabs.labels = {ok::TabLabelForDomain(domain)};
    frame = std::make_unique<ok::console::CMainFrame>(t.Services());
    // The frame gets a pointer to tabs. Tabs is declared before frame, so it is destroyed after it
    // and the pointer stays valid for the frame's whole life.
    frame->LinkMainView(nullptr, &tabs);
}

ScheduleConsole::~ScheduleConsole() = default;

QString ScheduleConsole::DomainFolder() const { return DomainSettingsFolder(dataRoot, frame->ActiveDomain()); }

QString ScheduleConsole::ScheduleFolder() const { return ScheduleFolderPath(DomainFolder()); }

// A failed ASSERT here returns from this function alone; the calling test goes on with the failure
// recorded.
void ScheduleConsole::WriteEmailAccount() const
{
    EmailSettingFile email{"smtp.oktest.lan", "25", "No", "", "", "No", "reports@oktest.lan"};
    ASSERT_TRUE(WriteEmailSettingFile(EmailSettingFilePath(DomainFolder()), email));
}

// The file name may differ from the name stored inside: a schedule called "Nightly" can be written
// to a file "nightly", which lets a test tell the two apart.
void ScheduleConsole::WriteSchedule(const ScheduleSettingFile& schedule, const QString& fileName) const
{
    const QString name = fileName.isEmpty() ? schedule.m_strScheduleName : fileName;
    QString error;
    ASSERT_TRUE(WriteScheduleSettingFile(QDir(ScheduleFolder()).filePath(name), schedule, &error))
        << error.toStdString();
}

QStringList ScheduleConsole::ScheduleFiles() const { return ListEntriesSorted(ScheduleFolder(), EntryKind::Files); }

// Clicks instead of setting the state, so that the handlers of a user's click run. A disabled box
// is a test failure even when it already has the wanted state, since a user could not have changed
// it.
void SetChecked(QWidget* parent, const QString& name, bool on)
{
    auto* box = FindChildOrFail<QAbstractButton>(parent, name);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled()) << name.toStdString();
    if (box->isChecked() != on) box->click();
}

// click() does nothing on a disabled button, and when it opens a dialog it returns after the
// dialog has been answered.
void Click(QWidget* parent, const QString& name)
{
    auto* button = FindChildOrFail<QAbstractButton>(parent, name);
    ASSERT_NE(button, nullptr);
    button->click();
}

void Type(QWidget* parent, const QString& name, const QString& text)
{
    // A plain findChild, because finding no multi-line field is no failure here; the name is then
    // looked up as a line edit.
    if (auto* edit = parent->findChild<QPlainTextEdit*>(name)) {
        edit->setPlainText(text);
        return;
    }
    auto* line = FindChildOrFail<QLineEdit>(parent, name);
    ASSERT_NE(line, nullptr);
    // setText replaces the old text and bypasses a validator, unlike typed keys.
    line->setText(text);
}

void ChooseIndex(QWidget* parent, const QString& name, int index)
{
    auto* combo = FindChildOrFail<QComboBox>(parent, name);
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(index);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so it is sent by hand
    // for handlers that listen to it.
    emit combo->activated(index);
}

namespace {

void SetTime(QDialog& dialog, int hour, int minute, const QDate& start)
{
    // Hour and minute serve as list positions: 9 and 30 pick the rows that read 09 and 30, as both
    // lists start at 00.
    ChooseIndex(&dialog, "hour", hour);
    ChooseIndex(&dialog, "minute", minute);
    FindChildOrFail<QDateEdit>(&dialog, "startDate")->setDate(start);
}

int PressOk(QDialog& dialog)
{
    // Reset first, so that a dialog which refuses OK and stays open reads as Rejected and not as
    // an earlier result.
    dialog.setResult(QDialog::Rejected);
    Click(&dialog, "ok");
    return dialog.result();
}

}  // namespace

void AnswerDaily(ScriptedDialogRunner& runner, int hour, int minute, const QDate& start)
{
    // Captures by copy, since the function runs after this one has returned and its arguments are
    // gone.
    runner.Answer([=](QDialog& dialog) {
        SetTime(dialog, hour, minute, start);
        return PressOk(dialog);
    });
}

void AnswerWeekly(ScriptedDialogRunner& runner, int hour, int minute, const QDate& start, const QStringList& days)
{
    runner.Answer([=](QDialog& dialog) {
        SetTime(dialog, hour, minute, start);
        // Goes through the whole week, so days already ticked by a preset but not named in the
        // argument are cleared.
        for (const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})
            SetChecked(&dialog, QStringLiteral("day") + day, days.contains(QLatin1String(day)));
        return PressOk(dialog);
    });
}

void AnswerMonthly(ScriptedDialogRunner& runner, int hour, int minute, const QDate& start, const QList<int>& days,
                   const QStringList& months)
{
    // The runner is captured by reference to queue a second answer from inside the first; it must
    // outlive the queued function.
    runner.Answer([=, &runner](QDialog& dialog) {
        SetTime(dialog, hour, minute, start);
        for (int day = 1; day <= 31; ++day) SetChecked(&dialog, QStringLiteral("day%1").arg(day), days.contains(day));
        if (!months.isEmpty()) {
            runner.Answer([months](QDialog& select) {
                // Comes before the ticks because SetChecked fails on a disabled month box.
                Click(&select, "selected");
                for (const char* month :
                     {"Jan", "Feb", "Mar", "Apr", "May", "June", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
                    SetChecked(&select, QStringLiteral("month") + month, months.contains(QLatin1String(month)));
                return PressOk(select);
            });
            Click(&dialog, "selectMonths");
        }
        return PressOk(dialog);
    });
}

void AnswerWizard(ScriptedDialogRunner& runner, std::function<void(CScheduledReportSheet&)> drive)
{
    runner.Answer([drive = std::move(drive)](QDialog& dialog) {
        // A reference cast throws std::bad_cast when some other dialog has opened, so a wrong
        // order of answers shows up at once.
        auto& sheet = dynamic_cast<CScheduledReportSheet&>(dialog);
        StartWizard(sheet);
        drive(sheet);
        return sheet.result();
    });
}

void StartWizard(CScheduledReportSheet& sheet)
{
    sheet.show();
    QApplication::processEvents();
}

// A page that refuses to be left keeps its id, so comparing ids tells a refusal from a move.
bool NextPage(CScheduledReportSheet& sheet)
{
    const int before = sheet.currentId();
    sheet.next();
    QApplication::processEvents();
    return sheet.currentId() != before;
}

bool Finish(CScheduledReportSheet& sheet)
{
    // Cleared so that the comparison below reflects this press of Finish alone.
    sheet.setResult(QDialog::Rejected);
    sheet.button(QWizard::FinishButton)->click();
    QApplication::processEvents();
    return sheet.result() == QDialog::Accepted;
}

// The kind is ticked first, as that enables its day list. For a kind without a day window the last
// two arguments are ignored; for index 5 the custom field is filled after the list has been
// switched to it.
void ChooseKind(CScheduledReportSheet& sheet, ReportKind kind, int dayIndex, const QString& custom)
{
    QWidget* page = sheet.page(CScheduledReportSheet::ReportTypePage);
    const int code = static_cast<int>(kind);
    SetChecked(page, QStringLiteral("kind%1").arg(code), true);
    if (!ReportKindInfoOf(kind).hasDayLine) return;
    ChooseIndex(page, QStringLiteral("days%1").arg(code), dayIndex);
    if (dayIndex == 5) Type(page, QStringLiteral("customDays%1").arg(code), custom);
}

void FillEntriesPage(CScheduledReportSheet& sheet, const QString& name, const QString& description,
                     const QStringList& formats)
{
    QWidget* page = sheet.page(CScheduledReportSheet::EntriesPage);
    Type(page, "scheduleName", name);
    Type(page, "description", description);
    // Formats not named are unticked, so ones restored from a stored schedule do not linger.
    for (const char* format : {"CSV", "PDF", "HTML"})
        SetChecked(page, QStringLiteral("format") + format, formats.contains(QLatin1String(format)));
}

void FillEmailPage(CScheduledReportSheet& sheet, const QString& subject, const QString& recipients)
{
    QWidget* page = sheet.page(CScheduledReportSheet::EmailPage);
    Type(page, "subject", subject);
    Type(page, "recipients", recipients);
}

}  // namespace ok::test
