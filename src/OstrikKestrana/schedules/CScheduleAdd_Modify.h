#pragma once

// The wizard's second page: the schedule's name and description, its entries
// (each row keeps its entry line and shows it as a sentence) and formats.

#include "OstrikKestrana/schedules/CPropertyPageExGen.h"
#include "common/settingsfiles/ScheduleEntry.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ok::console {

class CScheduledReportSheet;
class CScheduleTimeDialog;

class CScheduleAdd_Modify final : public CPropertyPageExGen {
    Q_OBJECT
public:
    explicit CScheduleAdd_Modify(CScheduledReportSheet& sheet);

    void initializePage() override;
    bool validatePage() override;  // the checks on Next

    void OnDaily();
    void OnWeekly();
    void OnMonthly();
    void OnModifyEntry();
    void OnRemoveEntry();

    // The entry lines of the rows, top row first.
    QStringList EntryLines() const;
    QTreeWidget* List() const { return m_pList; }

private:
    // Runs DIALOG and, after OK, the entry it composed of TYPE.
    std::optional<EntryLine> RunTimeDialog(CScheduleTimeDialog& dialog, ScheduleType type);
    // Composes a new entry of TYPE and adds its row at the end.
    void AppendEntry(ScheduleType type);
    std::optional<EntryLine> ComposeEntry(ScheduleType type, const EntryLine* preset);
    QTreeWidgetItem* TopmostSelectedRow() const;
    static void ShowEntry(QTreeWidgetItem* row, const EntryLine& entry, SentenceFamily family);

    CScheduledReportSheet& m_sheet;
    bool m_bInitialised = false;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pDescription = nullptr;
    QTreeWidget* m_pList = nullptr;
    QCheckBox* m_pCSV = nullptr;
    QCheckBox* m_pPDF = nullptr;
    QCheckBox* m_pHTML = nullptr;
};

}  // namespace ok::console
