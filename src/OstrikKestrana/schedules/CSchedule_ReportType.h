#pragma once

// The wizard's first page: which reports, their day windows, and the OUs.

#include "OstrikKestrana/schedules/CPropertyPageExGen.h"
#include "OstrikKestrana/schedules/ScheduleWizardRules.h"

#include <array>

class QCheckBox;
class QGridLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ok::console {

class CScheduledReportSheet;

class CSchedule_ReportType final : public CPropertyPageExGen {
    Q_OBJECT
public:
    explicit CSchedule_ReportType(CScheduledReportSheet& sheet);

    // Set by CScheduledReportSheet::PresetReportType.
    bool m_bPreset = false;
    int m_nReportType = -1;
    int m_nPresetDays = 0;

    void initializePage() override;
    bool validatePage() override;  // the checks on Next

    void OnSelectOUs();
    void UpdateDayControls();
    // The page's fields as the user left them.
    ReportTypeFields Fields() const;

private:
    struct KindRow {
        QCheckBox* box = nullptr;
        QComboBox* days = nullptr;  // kinds with a day window only
        QLineEdit* custom = nullptr;
        QLabel* customLabel = nullptr;
    };
    void AddKindRow(QGridLayout* grid, int row, ReportKind kind, const QString& text);
    void ShowFields(const ReportTypeFields& fields);

    CScheduledReportSheet& m_sheet;
    bool m_bInitialised = false;
    ReportTypeMode m_mode = ReportTypeMode::Add;
    std::array<KindRow, kReportKindCount> m_rows{};  // by code
    QLineEdit* m_pOUs = nullptr;
    QPushButton* m_pSelectOUs = nullptr;
};

}  // namespace ok::console
