/*
 * Shows a domain's scheduled reports and keeps three things in step: the schedule files in the
 * domain's folder, the record list and the names in the combo box. Loading fills list and combo
 * from the files; choosing a name looks its record up in the list and spreads it over the fields.
 * Adding and modifying go through the wizard sheet, and the list takes over the sheet's account
 * only after an accepted run. Removing deals with the file first and with list and combo after
 * that. The three button handlers end a successful change by calling OnScheduleSelChange to
 * refresh the fields.
 */
#include "OstrikKestrana/schedules/CDomainSchedule.h"

#include "OstrikKestrana/controls/AccessibleNames.h"
#include "OstrikKestrana/controls/PageLook.h"
#include "OstrikKestrana/core/ConsoleTexts.h"
#include "OstrikKestrana/resources/KestranaResources.h"
#include "OstrikKestrana/schedules/BorrowedDialogs.h"
#include "OstrikKestrana/schedules/CScheduledReportSheet.h"
#include "OstrikKestrana/schedules/ScheduleCommands.h"
#include "OstrikKestrana/core/ActiveDomain.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "platform/SafeFiles.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace ok::console {

namespace {

QToolButton* MakeButton(QWidget* parent, const QString& name, const QIcon& icon, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setToolTip(tip);
    button->setAccessibleName(tip);  // an icon only: its tooltip names it
    button->setAutoRaise(false);
    return button;
}

QPlainTextEdit* MakeText(QWidget* parent, const QString& name, int lines)
{
    auto* text = new QPlainTextEdit(parent);
    text->setObjectName(name);
    text->setReadOnly(true);
    // Room for the given number of text lines plus 12 pixels for frame and margins: with a line
    // spacing of 15, 3 lines give 57 pixels.
    text->setFixedHeight(text->fontMetrics().lineSpacing() * lines + 12);
    return text;
}

QLabel* AddLabelled(QGridLayout* grid, int row, QWidget* parent, const QString& label, QWidget* field)
{
    auto* text = new QLabel(label, parent);
    // The buddy ties the label to its field, so a mnemonic in the label would move the focus there
    // and accessibility tools can name the field by it.
    text->setBuddy(field);
    grid->addWidget(text, row, 0, Qt::AlignTop);
    grid->addWidget(field, row, 1);
    return text;
}

}  // namespace

CDomainSchedule::CDomainSchedule(const ConsoleServices& services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    // Must run before the buttons are built: their icons are loaded from resource paths that exist
    // only once the pictures are registered.
    EnsureKestranaResources();
    setObjectName(QStringLiteral("CDomainSchedule"));
    MakeWhite(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pScroll = new QScrollArea(this);
    m_pScroll->setObjectName(QStringLiteral("scrollArea"));
    // A container: Tab goes to the fields in it, which it scrolls into view.
    m_pScroll->setFocusPolicy(Qt::NoFocus);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width and height of the view, but not below its minimum of 620 by
    // 440; in a smaller view the scroll bars take over.
    m_pScroll->setWidgetResizable(true);
    outer->addWidget(m_pScroll);
    auto* content = new QWidget(m_pScroll);
    content->setObjectName(QStringLiteral("scheduleContent"));
    MakeWhite(content);
    content->setMinimumSize(620, 440);
    m_pScroll->setWidget(content);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* title = new QLabel(QStringLiteral("Scheduled Reports"), content);
    title->setObjectName(QStringLiteral("title"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto* about = new QLabel(
        QStringLiteral(
            "The software queries the active directory to generate comprehensive reports on account status for a list "
            "of users and sends report to the email account specified."),
        content);
    about->setWordWrap(true);
    layout->addWidget(about);
    auto* subtitle = new QLabel(QStringLiteral("Set the parameters to configure scheduled reports :"), content);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    QFont subtitleFont(QStringLiteral("Verdana"));
    subtitleFont.setPixelSize(16);
    subtitleFont.setBold(true);
    subtitle->setFont(subtitleFont);
    layout->addWidget(subtitle);

    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    auto* nameRow = new QHBoxLayout;
    m_comboSchedules = new QComboBox(content);
    m_comboSchedules->setObjectName(QStringLiteral("scheduleNames"));
    m_comboSchedules->setMinimumWidth(260);
    m_btnAddSchedule =
        MakeButton(content, QStringLiteral("addSchedule"), QIcon(kAddPicture), QStringLiteral("Add new schedule"));
    m_btnModifySchedule =
        MakeButton(content, QStringLiteral("modifySchedule"), style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                   QStringLiteral("Modify schedule"));
    m_btnRemoveSchedule =
        MakeButton(content, QStringLiteral("removeSchedule"), QIcon(kRemovePicture), QStringLiteral("Remove schedule"));
    nameRow->addWidget(m_comboSchedules, 1);
    nameRow->addWidget(m_btnAddSchedule);
    nameRow->addWidget(m_btnModifySchedule);
    nameRow->addWidget(m_btnRemoveSchedule);
    // AddLabelled takes a widget as the field, not a layout, so the row of combo and buttons is
    // wrapped in a plain holder.
    auto* nameHolder = new QWidget(content);
    nameHolder->setLayout(nameRow);
    nameRow->setContentsMargins(0, 0, 0, 0);
    const QLabel* nameLabel = AddLabelled(grid, 0, content, QStringLiteral("Schedule Name : "), nameHolder);
    // The label stands beside the row that holds the combo, not beside the combo.
    NameAfter(m_comboSchedules, nameLabel->text());

    m_pDescription = new QLabel(QStringLiteral("-"), content);
    m_pDescription->setObjectName(QStringLiteral("description"));
    m_pDescription->setEnabled(false);
    AddLabelled(grid, 1, content, kDescriptionLabel, m_pDescription);
    m_pOUs = new QLineEdit(content);
    m_pOUs->setObjectName(QStringLiteral("selectedOUs"));
    m_pOUs->setReadOnly(true);
    m_pOUs->setEnabled(false);
    AddLabelled(grid, 2, content, QStringLiteral("Selected OUs : "), m_pOUs);
    m_pTimes = MakeText(content, QStringLiteral("scheduleTimes"), 3);
    m_pTimes->setEnabled(false);
    AddLabelled(grid, 3, content, QStringLiteral("Schedule Start Time :"), m_pTimes);
    m_pReports = MakeText(content, QStringLiteral("selectedReports"), 4);
    AddLabelled(grid, 4, content, QStringLiteral("Selected Report(s) : "), m_pReports);
    m_pFormats = new QLabel(content);
    m_pFormats->setObjectName(QStringLiteral("selectedFormats"));
    AddLabelled(grid, 5, content, QStringLiteral("Selected Format :"), m_pFormats);
    m_pRecipients = MakeText(content, QStringLiteral("recipients"), 2);
    m_pRecipients->setLineWrapMode(QPlainTextEdit::NoWrap);
    AddLabelled(grid, 6, content, QStringLiteral("Recipient(s) :"), m_pRecipients);
    layout->addLayout(grid);
    layout->addStretch(1);

    // The shown schedule's name and subject are kept but not shown.
    m_pName = new QLabel(QStringLiteral("Schedule_1"), content);
    m_pName->setObjectName(QStringLiteral("shownName"));
    m_pName->hide();
    m_pSubject = new QLabel(QStringLiteral("Static"), content);
    m_pSubject->setObjectName(QStringLiteral("shownSubject"));
    m_pSubject->hide();

    // The activated signal comes from a choice by the user, not from setCurrentIndex. Loading can
    // therefore fill and select without running the handler, and code that selects an entry has to
    // refresh the fields itself.
    connect(m_comboSchedules, &QComboBox::activated, this, &CDomainSchedule::OnScheduleSelChange);
    connect(m_btnAddSchedule, &QToolButton::clicked, this, &CDomainSchedule::OnAddSchedule);
    connect(m_btnModifySchedule, &QToolButton::clicked, this, &CDomainSchedule::OnModifySchedule);
    connect(m_btnRemoveSchedule, &QToolButton::clicked, this, &CDomainSchedule::OnRemoveSchedule);
}

CDomainSchedule::~CDomainSchedule() = default;

void CDomainSchedule::OnMouseWheel(int angleDelta) { m_wheel.Scroll(m_pScroll->verticalScrollBar(), angleDelta); }

// Reads the schedule files of the domain's folder into the list and the combo, in the same order,
// and shows the last one. A missing folder returns before anything is cleared, so the page keeps
// what it showed; a folder without schedules counts as success and leaves the list empty.
bool CDomainSchedule::LoadDomainSchedules(const QString& domain)
{
    const QString folder = ExistingDomainFolder(m_services, domain.trimmed());
    if (folder.isEmpty()) return false;
    // Nothing of an earlier load survives: the list is always read afresh.
    m_listSchedules.clear();
    m_comboSchedules->clear();
    const std::vector<ListedSchedule> listed = ReadScheduleFiles(folder);
    for (const ListedSchedule& schedule : listed) {
        m_listSchedules.push_back(schedule.account);
        // The combo shows file names, while the record carries its own schedule name; the searches
        // below match the combo's text against that name.
        m_comboSchedules->addItem(schedule.fileName);
    }
    if (listed.empty()) {
        // Placeholder texts, the same ones the constructor gives the name, description and subject
        // labels.
        ShowTexts(QStringLiteral("Schedule_1"), QStringLiteral("-"), {}, {}, {}, {}, {}, QStringLiteral("Static"));
        return true;
    }
    const ScheduleAccountStruct& last = m_listSchedules.back();
    ShowRecord(last);
    // Selects the first entry whose text equals the shown record's name, ignoring case: with the
    // entries "Daily" and "weekly" and a last record named "Weekly", the index is 1. Without a
    // match it stays -1, and the combo shows no selection although the record's fields are filled.
    int selected = -1;
    for (int i = 0; i < m_comboSchedules->count() && selected < 0; ++i)
        if (m_comboSchedules->itemText(i).compare(last.m_strName, Qt::CaseInsensitive) == 0) selected = i;
    m_comboSchedules->setCurrentIndex(selected);
    return true;
}

void CDomainSchedule::ShowTexts(const QString& name, const QString& description, const QString& ous,
                                const QString& times, const QString& formats, const QString& reports,
                                const QString& recipients, const QString& subject)
{
    m_pName->setText(name);
    m_pDescription->setText(description);
    m_pOUs->setText(ous);
    m_pTimes->setPlainText(times);
    m_pFormats->setText(formats);
    m_pReports->setPlainText(reports);
    m_pRecipients->setPlainText(recipients);
    m_pSubject->setText(subject);
}

// Works on copies of the texts, so the record in the list keeps its stored form. Commas between
// the report titles become line breaks, then each CR LF is reduced to LF: "A,B" turns into "A", CR
// LF, "B" and ends as two lines in the field.
void CDomainSchedule::ShowRecord(const ScheduleAccountStruct& record)
{
    QString reports = record.m_strReportTitles;
    reports.replace(QChar(u','), QStringLiteral("\r\n"));
    // Every sentence ends with CR LF; the fields show them as lines.
    QString times = record.m_strScheduleText;
    times.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    reports.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ShowTexts(record.m_strName, record.m_strDescription, record.m_strOUs, times, record.m_strFormats, reports,
              record.m_strRecipients, record.m_strSubject);
}

void CDomainSchedule::OnScheduleSelChange()
{
    m_strSelectedSchedule = m_comboSchedules->currentText();
    // After the last schedule is removed the fields go blank here, unlike a load of an empty
    // folder, which shows the placeholders.
    if (m_listSchedules.empty()) {
        ShowTexts({}, {}, {}, {}, {}, {}, {}, {});
        return;
    }
    // With two equal names the later record wins; with none the fields stay.
    const ScheduleAccountStruct* shown = nullptr;
    for (const ScheduleAccountStruct& record : m_listSchedules)
        if (record.m_strName == m_strSelectedSchedule) shown = &record;
    if (shown != nullptr) ShowRecord(*shown);
}

// Adds a schedule in two stages. A schedule mails its reports, so the domain needs its e-mail
// settings file first; when that is missing the account editor runs, and only OK there leads on to
// the wizard. Cancelling either dialog leaves list and combo as they were.
void CDomainSchedule::OnAddSchedule()
{
    const QString folder = ExistingDomainFolder(m_services, ActiveDomainOf(m_services).Name());
    // The folder is tested first, so the settings path is built only from a folder that exists.
    if (folder.isEmpty() || !IsRegularFileNoFollow(EmailSettingFilePath(folder))) {
        m_services.messages->Error(this, kEmailNotConfiguredMessage);
        if (!RunEmailAccountEditor(m_services, this)) return;
    }
    CScheduledReportSheet sheet(m_services, this);
    if (m_services.dialogs->Run(sheet) != QDialog::Accepted) {
        update();
        return;
    }
    // Record and combo entry are appended together, so both end with the new schedule, which is
    // then selected and shown.
    m_listSchedules.push_back(sheet.ToAccount());
    m_comboSchedules->addItem(sheet.m_strScheduleName);
    m_comboSchedules->setCurrentIndex(m_comboSchedules->count() - 1);
    OnScheduleSelChange();
}

// Opens the wizard on the chosen schedule, filled from its stored file rather than from the list,
// and puts the accepted result back into the list. The combo's entries and selection are not
// touched.
void CDomainSchedule::OnModifySchedule()
{
    if (m_comboSchedules->count() == 0) {
        m_services.messages->Error(this, QStringLiteral("No schedule available please add and then modify."));
        return;
    }
    const QString selected = m_comboSchedules->currentText();
    CScheduledReportSheet sheet(m_services, this);
    sheet.m_bModify = true;
    const QString folder = ExistingDomainFolder(m_services, ActiveDomainOf(m_services).Name());
    // When no stored schedule is found, the sheet opens in modify mode with the values it was
    // constructed with.
    if (const auto stored = ReadStoredSchedule(folder, selected)) {
        sheet.FillFromFile(stored->file);
        sheet.m_strStoredFileName = stored->fileName;
    }
    if (m_services.dialogs->Run(sheet) != QDialog::Accepted) {
        update();
        return;
    }
    const ScheduleAccountStruct changed = sheet.ToAccount();
    // Every record with the sheet's schedule name is replaced, so equal names end up with the same
    // content. The account is built once, before the loop.
    for (ScheduleAccountStruct& record : m_listSchedules)
        if (record.m_strName == sheet.m_strScheduleName) record = changed;
    OnScheduleSelChange();
}

// Removes the chosen schedule after a confirmation. The file goes first, and list and combo follow
// only when that succeeded, so a failed removal leaves the schedule on the page.
void CDomainSchedule::OnRemoveSchedule()
{
    if (m_comboSchedules->count() == 0) {
        m_services.messages->Error(this, QStringLiteral("No schedule account available."));
        return;
    }
    if (!m_services.messages->AskYesNo(this, QStringLiteral("Do you want to remove selected schedule account ?"))) {
        update();
        return;
    }
    // Name and index are both taken before the removal, because removeItem shifts the entries and
    // may move the current selection.
    const QString selected = m_comboSchedules->currentText();
    const int index = m_comboSchedules->currentIndex();
    const QString folder = ExistingDomainFolder(m_services, ActiveDomainOf(m_services).Name());
    QString error;
    switch (RemoveScheduleFile(folder, selected, &error)) {
        case RemoveOutcome::Removed:
            RemoveScheduleRecord(selected);
            m_comboSchedules->removeItem(index);
            // An emptied combo gets -1, no selection; otherwise SelectionAfterRemove derives the
            // next index from the removed one.
            m_comboSchedules->setCurrentIndex(m_comboSchedules->count() == 0 ? -1 : SelectionAfterRemove(index));
            OnScheduleSelChange();
            break;
        case RemoveOutcome::Failed: m_services.messages->Error(this, error); break;
        // Nothing is reported here and list and combo stay as they are.
        case RemoveOutcome::NotFound: break;
    }
    update();
}

void CDomainSchedule::RemoveScheduleRecord(const QString& name)
{
    if (m_listSchedules.size() == 1) {
        m_listSchedules.clear();
        return;
    }
    for (auto it = m_listSchedules.begin(); it != m_listSchedules.end(); ++it) {
        if (it->m_strName == name) {
            // Only the first record of that name goes. Erasing invalidates the iterator, so the
            // loop must end here.
            m_listSchedules.erase(it);
            return;
        }
    }
}

}  // namespace ok::console
