#pragma once
// What the schedule tests share: a console with one active domain on a fresh
// data root, and small drivers for the wizard's pages and the time dialogs
// as a user would work them (scripted through the dialog runner).

#include "OstrikKestrana/schedules/CScheduleAdd_Modify.h"
#include "OstrikKestrana/schedules/CSchedule_ReportType.h"
#include "OstrikKestrana/schedules/CScheduledEmailSettings.h"
#include "OstrikKestrana/schedules/CScheduledReportSheet.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "OstrikKestrana/core/FrameSeams.h"
#include "common/settingsfiles/ScheduleSettingFile.h"
#include "support/TestFiles.h"
#include "support/gui/ConsoleTestServices.h"
#include "support/gui/ScopedConfigHome.h"

#include <QDate>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace ok::test {

class FakeDomainTabs final : public ok::console::DomainTabsSeam {
public:
    int GetActiveTab() const override { return labels.isEmpty() ? -1 : 0; }
    QString GetTabLabel(int index) const override { return labels.value(index); }
    QStringList labels;
};

// A data root with DOMAIN's folder (ScheduleSetting, EmailSetting) and a main
// frame whose active tab names it.
class ScheduleConsole {
public:
    explicit ScheduleConsole(const QString& domain = QStringLiteral("OKTEST.LAN"), const QString& dataRoot = QString());
    ~ScheduleConsole();
    QString DomainFolder() const;
    QString ScheduleFolder() const;
    // Writes an e-mail account file (the add command asks for one first).
    void WriteEmailAccount() const;
    void WriteSchedule(const ok::ScheduleSettingFile& schedule, const QString& fileName = QString()) const;
    QStringList ScheduleFiles() const;

    ScopedConfigHome config;
    TempDir data;
    ConsoleTestServices t;
    QString dataRoot;
    FakeDomainTabs tabs;
    std::unique_ptr<ok::console::CMainFrame> frame;
};

// --- driving widgets by object name ----------------------------------------
void SetChecked(QWidget* parent, const QString& name, bool on);
void Click(QWidget* parent, const QString& name);
void Type(QWidget* parent, const QString& name, const QString& text);
void ChooseIndex(QWidget* parent, const QString& name, int index);

// --- the time dialogs, answered through the runner --------------------------
// Queues the answer to the next daily/weekly/monthly dialog: the fields set
// and OK pressed (the dialog's own checks run; a dialog that stays open
// answers Rejected).
void AnswerDaily(ScriptedDialogRunner& runner, int hour, int minute, const QDate& start);
void AnswerWeekly(ScriptedDialogRunner& runner, int hour, int minute, const QDate& start, const QStringList& days);
// MONTHS empty: "Select Months" is not used.
void AnswerMonthly(ScriptedDialogRunner& runner, int hour, int minute, const QDate& start, const QList<int>& days,
                   const QStringList& months = {});

// --- the wizard --------------------------------------------------------------
// Queues the answer to the next wizard run: shown on its first page, driven
// by DRIVE, answered with its result.
void AnswerWizard(ScriptedDialogRunner& runner, std::function<void(ok::console::CScheduledReportSheet&)> drive);
// Shows the wizard (as exec would) on its first page.
void StartWizard(ok::console::CScheduledReportSheet& sheet);
// Next or Finish; true when the wizard moved on (or finished).
bool NextPage(ok::console::CScheduledReportSheet& sheet);
bool Finish(ok::console::CScheduledReportSheet& sheet);

// Page 1: ticks KIND and, for a kind with a day window, chooses DAY_INDEX
// (and types CUSTOM for index 5).
void ChooseKind(ok::console::CScheduledReportSheet& sheet, ok::ReportKind kind, int dayIndex = 1,
                const QString& custom = QString());
// Page 2: name, description and the formats "CSV", "PDF", "HTML" named in FORMATS.
void FillEntriesPage(ok::console::CScheduledReportSheet& sheet, const QString& name, const QString& description,
                     const QStringList& formats);
// Page 3.
void FillEmailPage(ok::console::CScheduledReportSheet& sheet, const QString& subject, const QString& recipients);

}  // namespace ok::test
