#pragma once

// The scheduled-report wizard: three pages (report kinds and OUs; name,
// entries and formats; mail subject and recipients), the last of which
// writes the schedule file. Callers fill the members before running it
// through the dialog runner and read them after it was accepted.

#include "OstrikKestrana/schedules/ScheduleSheetValues.h"
#include "OstrikKestrana/core/ConsoleServices.h"

#include <QWizard>

namespace ok::console {

class CSchedule_ReportType;
class CScheduleAdd_Modify;
class CScheduledEmailSettings;

class CScheduledReportSheet final : public QWizard, public ScheduleSheetValues {
    Q_OBJECT
public:
    enum PageId { ReportTypePage = 0, EntriesPage = 1, EmailPage = 2 };

    explicit CScheduledReportSheet(const ConsoleServices& services, QWidget* parent = nullptr);
    ~CScheduledReportSheet() override;

    // Presets the wizard to one report kind (code 0..5): page 1 shows it fixed
    // and marked; the page captions name it. Set m_nPresetDays (and, for
    // "Custom", m_strPresetCustomDays) first.
    void PresetReportType(int code);

    // The wizard's Help button: help topic 101.
    void OnHelp();

    const ConsoleServices& Services() const { return m_services; }

    CSchedule_ReportType* m_pageReportType = nullptr;
    CScheduleAdd_Modify* m_pageEntries = nullptr;
    CScheduledEmailSettings* m_pageEmail = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowPageCaption(int id);
    const ConsoleServices& m_services;
};

}  // namespace ok::console
