/*
 * Collects a schedule's name, description, timed entries and output formats, and moves them
 * between the widgets and the sheet. The sheet is read once, in initializePage, and written in
 * validatePage after the check has passed. Each row stores its entry as a line of text, and
 * modifying or saving goes by that line, not by the sentence on show. New and modified entries
 * share one path: ComposeEntry presets a dialog, RunTimeDialog turns an accepted one into an
 * EntryLine, and ShowEntry writes it to a row.
 */
#include "OstrikKestrana/schedules/CScheduleAdd_Modify.h"

#include "OstrikKestrana/controls/CellFocus.h"
#include "OstrikKestrana/core/ConsoleTexts.h"
#include "OstrikKestrana/schedules/CScheduledReportSheet.h"
#include "OstrikKestrana/schedules/ScheduleTimeDialogs.h"
#include "OstrikKestrana/schedules/ScheduleWizardRules.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace ok::console {

namespace {

// The entry line is kept under this role on column 0; ShowEntry writes it, and OnModifyEntry and
// EntryLines read it back.
constexpr int kEntryRole = Qt::UserRole;

// The entries. An arrow key selects the row it reaches, also the row the
// keyboard already stands on (the first one after Tab, the top or the bottom
// one, the only one), where the view itself would leave the selection as it
// was: Modify Schedule and Remove Schedule act on the selected row.
class EntryList final : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // The view handles the key first, so currentIndex() below is already the row the key has
    // reached.
    void keyPressEvent(QKeyEvent* event) override
    {
        QTreeWidget::keyPressEvent(event);
        // With Shift or Ctrl the user is extending the selection or moving without selecting, so
        // the view's own result stands. The keypad bit is masked out because it only tells where
        // the key sits.
        if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return;
        switch (event->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: break;
            default: return;
        }
        const QModelIndex current = currentIndex();
        // selectedRows() gives column 0 indexes, hence the sibling in column 0. If rows 1 to 3 are
        // selected and the current row is 2, only row 2 stays selected; if it is already the only
        // one, nothing is sent to the selection model.
        if (current.isValid() && selectionModel()->selectedRows() != QModelIndexList{current.siblingAtColumn(0)})
            selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

// The parent owns the button; it is returned so that the caller can connect its click in the same
// statement.
QPushButton* AddButton(QWidget* parent, QBoxLayout* layout, const QString& text, const QString& name)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    layout->addWidget(button);
    return button;
}

}  // namespace

CScheduleAdd_Modify::CScheduleAdd_Modify(CScheduledReportSheet& sheet) : CPropertyPageExGen(&sheet), m_sheet(sheet)
{
    setObjectName(QStringLiteral("CScheduleAdd_Modify"));
    // This is only the starting caption: PresetReportType on the sheet may replace it later.
    m_strCaption = sheet.m_strTitle;

    AddHeading(QStringLiteral("Enter report details."));

    auto* form = new QGridLayout;
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QStringLiteral("scheduleName"));
    auto* nameLabel = new QLabel(QStringLiteral("Schedule Name:"), this);
    nameLabel->setBuddy(m_pName);
    m_pDescription = new QLineEdit(this);
    m_pDescription->setObjectName(QStringLiteral("description"));
    auto* descriptionLabel = new QLabel(kDescriptionLabel, this);
    descriptionLabel->setBuddy(m_pDescription);
    form->addWidget(nameLabel, 0, 0);
    form->addWidget(m_pName, 0, 1);
    form->addWidget(descriptionLabel, 1, 0);
    form->addWidget(m_pDescription, 1, 1);
    Body()->addLayout(form);

    auto* types = new QGroupBox(QStringLiteral("Schedule type :"), this);
    auto* typeRow = new QHBoxLayout(types);
    connect(AddButton(types, typeRow, QStringLiteral("Daily"), QStringLiteral("daily")), &QPushButton::clicked, this,
            &CScheduleAdd_Modify::OnDaily);
    connect(AddButton(types, typeRow, QStringLiteral("Weekly"), QStringLiteral("weekly")), &QPushButton::clicked, this,
            &CScheduleAdd_Modify::OnWeekly);
    connect(AddButton(types, typeRow, QStringLiteral("Monthly"), QStringLiteral("monthly")), &QPushButton::clicked,
            this, &CScheduleAdd_Modify::OnMonthly);
    typeRow->addStretch(1);
    Body()->addWidget(types);

    m_pList = new EntryList(this);
    m_pList->setObjectName(QStringLiteral("entries"));
    m_pList->setRootIsDecorated(false);
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({QStringLiteral("Schedule Type"), QStringLiteral("Schedule Time")});
    m_pList->setColumnWidth(0, 120);
    m_pList->setColumnWidth(1, 350);
    // Several rows can be selected at once, but Modify Schedule and Remove Schedule act on the
    // topmost of them.
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pList->setMinimumHeight(110);
    CellFocusOnlyWhileViewFocused(m_pList);
    Body()->addWidget(m_pList, 1);

    auto* rowButtons = new QHBoxLayout;
    rowButtons->addStretch(1);
    connect(AddButton(this, rowButtons, QStringLiteral("Modify Schedule"), QStringLiteral("modifyEntry")),
            &QPushButton::clicked, this, &CScheduleAdd_Modify::OnModifyEntry);
    connect(AddButton(this, rowButtons, QStringLiteral("Remove Schedule "), QStringLiteral("removeEntry")),
            &QPushButton::clicked, this, &CScheduleAdd_Modify::OnRemoveEntry);
    Body()->addLayout(rowButtons);

    auto* formats = new QGroupBox(kReportFormatLabel, this);
    auto* formatRow = new QHBoxLayout(formats);
    m_pCSV = new QCheckBox(QStringLiteral("CSV"), formats);
    m_pCSV->setObjectName(QStringLiteral("formatCSV"));
    m_pPDF = new QCheckBox(QStringLiteral("PDF"), formats);
    m_pPDF->setObjectName(QStringLiteral("formatPDF"));
    m_pHTML = new QCheckBox(QStringLiteral("HTML"), formats);
    m_pHTML->setObjectName(QStringLiteral("formatHTML"));
    formatRow->addWidget(m_pCSV);
    formatRow->addWidget(m_pPDF);
    formatRow->addWidget(m_pHTML);
    formatRow->addStretch(1);
    Body()->addWidget(formats);
}

void CScheduleAdd_Modify::initializePage()
{
    // A second run would insert the stored entries again and overwrite what the user has typed.
    if (m_bInitialised) return;
    m_bInitialised = true;
    SetUpHeader(m_sheet.m_strTitle, QStringLiteral("Set the parameters to schedule report."));
    // A new schedule starts with empty fields, no rows and no format ticked by this page.
    if (!m_sheet.m_bModify) return;
    m_pName->setText(m_sheet.m_strScheduleName);
    // An existing schedule keeps its name: the field is locked, though validatePage still reads
    // its text.
    m_pName->setEnabled(false);
    m_pDescription->setText(m_sheet.m_strDescription);
    m_pCSV->setChecked(m_sheet.m_bCSV);
    m_pPDF->setChecked(m_sheet.m_bPDF);
    m_pHTML->setChecked(m_sheet.m_bHTML);
    // Each stored entry goes in at the top, so the list shows them reversed
    // and Finish writes them back in that order.
    for (const QString& line : m_sheet.m_arrEntries) {
        // An empty line makes no row, so it is also missing from what EntryLines returns. Stored
        // lines A, B, C become the rows C, B, A.
        if (line.isEmpty()) continue;
        auto* row = new QTreeWidgetItem;
        ShowEntry(row, EntryLine::Parse(line), SentenceFamily::EntriesPageRestored);
        m_pList->insertTopLevelItem(0, row);
    }
}

// The sentence and the stored line come from the same entry and must be written together, or the
// list would show one time and save another. The family only picks the wording: a restored row
// changes to the new-entry wording once it has been modified.
void CScheduleAdd_Modify::ShowEntry(QTreeWidgetItem* row, const EntryLine& entry, SentenceFamily family)
{
    row->setText(0, entry.m_strType);
    row->setText(1, EntrySentence(entry, family));
    row->setData(0, kEntryRole, entry.ToString());
}

std::optional<EntryLine> CScheduleAdd_Modify::RunTimeDialog(CScheduleTimeDialog& dialog, ScheduleType type)
{
    // ComposeEntry has put any preset into the dialog's members before this call.
    dialog.InitDialog();
    // Without a value the callers leave the list as it was, so Cancel neither adds nor changes a
    // row.
    if (m_sheet.Services().dialogs->Run(dialog) != QDialog::Accepted) return std::nullopt;
    QString days;
    QString months;
    // The days and months exist only in the derived dialogs. A daily entry passes both as empty
    // strings, a weekly one only its days.
    if (auto* weekly = qobject_cast<CScheduleWeekly*>(&dialog)) days = weekly->m_strDays;
    if (auto* monthly = qobject_cast<CScheduleMonthly*>(&dialog)) {
        days = monthly->m_strDays;
        months = monthly->m_strMonths;
    }
    // The dialog holds the hour and minute as text: "09" and "30" become 9 and 30, and text that
    // is no number becomes 0.
    return EntryLine::Make(type, dialog.m_strHour.toInt(), dialog.m_strMinute.toInt(), dialog.m_dtStart, days, months);
}

// A null preset means a new entry; otherwise the dialog opens with the values of the stored one.
// Each dialog lives only inside its case, so RunTimeDialog must copy the results out before it
// returns.
std::optional<EntryLine> CScheduleAdd_Modify::ComposeEntry(ScheduleType type, const EntryLine* preset)
{
    const ConsoleServices& services = m_sheet.Services();
    auto presetCommon = [preset](CScheduleTimeDialog& dialog) {
        if (preset == nullptr) return;
        // The first two and last two characters are taken, whatever stands between them: 09:30
        // gives "09" and "30". This relies on two-digit hours and minutes.
        dialog.m_strHour = preset->m_strTime.left(2);
        dialog.m_strMinute = preset->m_strTime.right(2);
        dialog.m_strStartDate = preset->m_strStartDate;
        dialog.m_bModify = true;
    };
    switch (type) {
        case ScheduleType::Daily: {
            CScheduleDaily dialog(services, this);
            presetCommon(dialog);
            return RunTimeDialog(dialog, type);
        }
        case ScheduleType::Weekly: {
            CScheduleWeekly dialog(services, this);
            presetCommon(dialog);
            if (preset != nullptr) dialog.m_strDays = preset->m_strDays;
            return RunTimeDialog(dialog, type);
        }
        case ScheduleType::Monthly: {
            CScheduleMonthly dialog(services, this);
            presetCommon(dialog);
            if (preset != nullptr) {
                dialog.m_strDays = preset->m_strDays;
                dialog.m_strMonths = preset->m_strMonths;
            }
            return RunTimeDialog(dialog, type);
        }
    }
    // Reached only for a value outside the three types; the callers treat it like a cancelled
    // dialog.
    return std::nullopt;
}

void CScheduleAdd_Modify::OnDaily() { AppendEntry(ScheduleType::Daily); }
void CScheduleAdd_Modify::OnWeekly() { AppendEntry(ScheduleType::Weekly); }
void CScheduleAdd_Modify::OnMonthly() { AppendEntry(ScheduleType::Monthly); }

void CScheduleAdd_Modify::AppendEntry(ScheduleType type)
{
    if (const auto entry = ComposeEntry(type, nullptr)) {
        // Building the item with the list as its parent appends it and gives the list ownership,
        // so a new entry goes to the bottom while restored ones are inserted at the top.
        auto* row = new QTreeWidgetItem(m_pList);
        ShowEntry(row, *entry, SentenceFamily::EntriesPageNew);
    }
}

// Goes by position in the list, not by the order of the clicks: with the third and fifth rows
// selected it returns the third. Null means that no row is selected.
QTreeWidgetItem* CScheduleAdd_Modify::TopmostSelectedRow() const
{
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_pList->topLevelItem(i);
        if (row->isSelected()) return row;
    }
    return nullptr;
}

void CScheduleAdd_Modify::OnModifyEntry()
{
    QTreeWidgetItem* row = TopmostSelectedRow();
    if (row == nullptr) {
        m_sheet.Services().messages->Error(this, QStringLiteral("Please select schedule you want to modify."));
        return;
    }
    const EntryLine stored = EntryLine::Parse(row->data(0, kEntryRole).toString());
    const auto type = stored.Type();
    // The type decides which dialog opens, so a line without a recognised type opens none and the
    // row stays unchanged.
    if (!type) return;
    // The row is rewritten in place, so the entry keeps its position in the saved order.
    if (const auto entry = ComposeEntry(*type, &stored)) ShowEntry(row, *entry, SentenceFamily::EntriesPageNew);
}

void CScheduleAdd_Modify::OnRemoveEntry()
{
    QTreeWidgetItem* row = TopmostSelectedRow();
    if (row == nullptr) {
        m_sheet.Services().messages->Error(this, QStringLiteral("Please select schedule you want to remove."));
        return;
    }
    // Deleting the item also takes it out of the list. Only this one row goes, even when more are
    // selected.
    if (m_sheet.Services().messages->AskYesNo(this, QStringLiteral("Do you want to remove selected schedule?")))
        delete row;
}

// A restored row returns the line that ToString built from the parsed entry, not the text the
// sheet held.
QStringList CScheduleAdd_Modify::EntryLines() const
{
    QStringList lines;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        lines << m_pList->topLevelItem(i)->data(0, kEntryRole).toString();
    return lines;
}

bool CScheduleAdd_Modify::validatePage()
{
    QString name = m_pName->text();
    QString description = m_pDescription->text();
    // The name and description go in by pointer, so the check can alter them; the sheet then
    // receives these copies, not the raw field text.
    const PageCheck check = CheckEntriesPage(&name, &description, m_pList->topLevelItemCount(), m_pCSV->isChecked(),
                                             m_pPDF->isChecked(), m_pHTML->isChecked());
    // A failed check leaves the sheet untouched and, by returning false, keeps the wizard on this
    // page.
    if (!Passes(*m_sheet.Services().messages, check)) return false;
    m_sheet.m_strScheduleName = name;
    m_sheet.m_strDescription = description;
    m_sheet.m_bCSV = m_pCSV->isChecked();
    m_sheet.m_bPDF = m_pPDF->isChecked();
    m_sheet.m_bHTML = m_pHTML->isChecked();
    m_sheet.m_arrEntries = EntryLines();
    return true;
}

}  // namespace ok::console
