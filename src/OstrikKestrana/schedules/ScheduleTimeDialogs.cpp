/*
 * Builds and runs the small dialogs in which the user sets when a schedule entry runs. A
 * constructor only creates the controls; InitDialog then fills and presets them from the public
 * members, so it has to be called after those are set and before the dialog is shown. OK copies
 * the controls back into the members, checks them and closes the dialog only if they pass. The
 * monthly dialog opens the months dialog on top of itself and keeps the month text and three
 * month-length flags it returns, which its own day check needs later.
 */
#include "OstrikKestrana/schedules/ScheduleTimeDialogs.h"

#include "OstrikKestrana/controls/ConsoleKeys.h"
#include "common/settingsfiles/ScheduleEntry.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ok::console {

namespace {

// Each text's index equals its number: a count of 24 gives "00" to "23", with "07" at index 7.
// InitDialog relies on the two digits when it looks up a stored hour or minute by text.
QStringList TwoDigitNumbers(int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i) items << QStringLiteral("%1").arg(i, 2, 10, QChar(u'0'));
    return items;
}

// The clock from the services wins over the system date, so whoever supplies one decides what
// counts as today.
QDate Today(const ConsoleServices& services)
{
    return services.clock != nullptr ? services.clock->Now().date() : QDate::currentDate();
}

// OK and Cancel at the bottom of DIALOG; OK runs ON_OK.
template <typename OnOk>
void AddOkCancel(QDialog* dialog, QVBoxLayout* layout, OnOk onOk)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    // Enter in the dialog then acts as OK.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, onOk);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

// The start date. Tab and Shift+Tab leave it as they leave every other
// field: a date edit's own Tab walks its parts (week day, month, day, year),
// so a time typed after Tab went into the date. The cursor keys and the
// calendar still reach each part.
class StartDateEdit final : public QDateEdit {
public:
    using QDateEdit::QDateEdit;

protected:
    // Calls QWidget's version directly, because the one inherited from the date edit would move to
    // the next date part first.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

// The position is the day's index in the weekly dialog's tick array, so Monday has to stay first;
// the first three letters also form the check box's object name.
const char* const kWeekDayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

}  // namespace

// Lays out date, time, an empty area and the buttons, in that order. The hour and minute lists
// stay empty until InitDialog. The services are held by reference and have to outlive the dialog.
CScheduleTimeDialog::CScheduleTimeDialog(const ConsoleServices& services, const QString& caption,
                                         const QString& objectName, const QString& dateLabel, QWidget* parent)
    : QDialog(parent), m_services(services)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);

    auto* form = new QGridLayout;
    m_pDate = new StartDateEdit(this);
    m_pDate->setObjectName(QStringLiteral("startDate"));
    m_pDate->setCalendarPopup(true);
    m_pDate->setDisplayFormat(QStringLiteral("dddd, MMMM d, yyyy"));
    m_pDate->setLocale(QLocale::c());
    auto* dateText = new QLabel(dateLabel, this);
    dateText->setBuddy(m_pDate);
    form->addWidget(dateText, 0, 0);
    form->addWidget(m_pDate, 0, 1, 1, 4);

    m_pHour = new QComboBox(this);
    m_pHour->setObjectName(QStringLiteral("hour"));
    m_pMinute = new QComboBox(this);
    m_pMinute->setObjectName(QStringLiteral("minute"));
    auto* timeText = new QLabel(QStringLiteral("Schedule Time :"), this);
    timeText->setBuddy(m_pHour);
    form->addWidget(timeText, 1, 0);
    form->addWidget(m_pHour, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Hrs."), this), 1, 2);
    form->addWidget(m_pMinute, 1, 3);
    auto* minuteText = new QLabel(QStringLiteral("Mins."), this);
    minuteText->setBuddy(m_pMinute);
    form->addWidget(minuteText, 1, 4);
    form->setColumnStretch(5, 1);
    layout->addLayout(form);

    // Added before the buttons to hold a place above them; derived constructors put their own
    // controls here afterwards.
    m_extra = new QVBoxLayout;
    layout->addLayout(m_extra);

    // The virtual call happens at the click, when the object is fully built, so it reaches the
    // derived dialog's handler.
    AddOkCancel(this, layout, [this] { OnBnClickedOk(); });
}

// Qt's default tab order follows creation, which would put the derived dialog's controls behind OK
// and Cancel. For the weekly dialog the chain becomes minutes, Monday, Tuesday and so on to
// Sunday, then the buttons.
void CScheduleTimeDialog::TabThroughAreaAfterTime(const QList<QWidget*>& controls)
{
    // Each goes right after the one before it, the first after the minutes;
    // the buttons keep their place behind them.
    QWidget* previous = m_pMinute;
    for (QWidget* control : controls) {
        setTabOrder(previous, control);
        previous = control;
    }
}

void CScheduleTimeDialog::InitDialog()
{
    // Emptied first so that a second call does not double the entries.
    m_pHour->clear();
    m_pHour->addItems(TwoDigitNumbers(24));
    m_pMinute->clear();
    m_pMinute->addItems(TwoDigitNumbers(60));
    const QDate today = Today(m_services);
    if (!m_bModify) {
        m_pHour->setCurrentIndex(0);
        m_pMinute->setCurrentIndex(0);
        m_pDate->setDate(today);
        return;
    }
    // findText gives -1 for a text that is not in the list, such as "24", and the maximum turns
    // that into index 0, "00", so the box never ends up without a choice.
    m_pHour->setCurrentIndex(std::max(0, m_pHour->findText(m_strHour)));
    m_pMinute->setCurrentIndex(std::max(0, m_pMinute->findText(m_strMinute)));
    m_pDate->setDate(PresetStartDate(m_strStartDate, today));
}

void CScheduleTimeDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would treat Esc as Cancel, so the key has to be caught before the event is passed
    // on.
    if (SwallowEscape(event)) return;
    QDialog::keyPressEvent(event);
}

// Runs before the derived dialogs check their input, so the hour and minute members can change
// even when OK is then refused.
void CScheduleTimeDialog::TakeTime()
{
    m_strHour = m_pHour->currentText();
    m_strMinute = m_pMinute->currentText();
}

// The last step of each OK handler, after its checks: the start date is taken only when the dialog
// really closes.
void CScheduleTimeDialog::Accept()
{
    m_dtStart = m_pDate->date();
    accept();
}

// --- daily -------------------------------------------------------------------

CScheduleDaily::CScheduleDaily(const ConsoleServices& services, QWidget* parent)
    : CScheduleTimeDialog(services, QStringLiteral("Schedule Daily"), QStringLiteral("CScheduleDaily"),
                          QStringLiteral("Start  Date :"), parent)
{}

void CScheduleDaily::OnBnClickedOk()
{
    TakeTime();
    Accept();
}

// --- weekly ------------------------------------------------------------------

CScheduleWeekly::CScheduleWeekly(const ConsoleServices& services, QWidget* parent)
    : CScheduleTimeDialog(services, QStringLiteral("Schedule Weekly"), QStringLiteral("CScheduleWeekly"),
                          QStringLiteral("Start Date :"), parent)
{
    auto* group = new QGroupBox(QStringLiteral("Schedule Day"), this);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 7; ++i) {
        m_days[i] = new QCheckBox(QString::fromLatin1(kWeekDayNames[i]), group);
        m_days[i]->setObjectName(QStringLiteral("day") + QString::fromLatin1(kWeekDayNames[i]).left(3));
        // Three boxes to a row: Sunday, index 6, lands in row 2, column 0.
        grid->addWidget(m_days[i], i / 3, i % 3);
    }
    ExtraArea()->addWidget(group);
    TabThroughAreaAfterTime(QList<QWidget*>(m_days.begin(), m_days.end()));
}

void CScheduleWeekly::InitDialog()
{
    CScheduleTimeDialog::InitDialog();
    // A new entry starts with no day ticked, whatever m_strDays holds.
    const std::array<bool, 7> ticked = m_bModify ? WeekDaysFromList(m_strDays) : std::array<bool, 7>{};
    for (int i = 0; i < 7; ++i) m_days[i]->setChecked(ticked[i]);
}

void CScheduleWeekly::OnBnClickedOk()
{
    TakeTime();
    std::array<bool, 7> ticked{};
    for (int i = 0; i < 7; ++i) ticked[i] = m_days[i]->isChecked();
    m_strDays = WeekDayList(ticked);
    // An empty list means that no box is ticked. Returning without Accept keeps the dialog open
    // for another try.
    if (m_strDays.isEmpty()) {
        m_services.messages->Error(this, QStringLiteral("Please select week day."));
        return;
    }
    Accept();
}

// --- monthly -----------------------------------------------------------------

CScheduleMonthly::CScheduleMonthly(const ConsoleServices& services, QWidget* parent)
    : CScheduleTimeDialog(services, QStringLiteral("Schedule Monthly"), QStringLiteral("CScheduleMonthly"),
                          QStringLiteral("Start Date :"), parent)
{
    auto* months = new QPushButton(QStringLiteral("Select Months"), this);
    months->setObjectName(QStringLiteral("selectMonths"));
    connect(months, &QPushButton::clicked, this, &CScheduleMonthly::OnSelectMonths);
    auto* row = new QHBoxLayout;
    row->addWidget(months);
    row->addStretch(1);
    ExtraArea()->addLayout(row);

    auto* group = new QGroupBox(QStringLiteral("Schedule Date"), this);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 31; ++i) {
        // Index i stands for day i + 1. With seven to a row, day 31 has index 30 and sits in row
        // 4, column 2.
        m_days[i] = new QCheckBox(QString::number(i + 1), group);
        m_days[i]->setObjectName(QStringLiteral("day%1").arg(i + 1));
        grid->addWidget(m_days[i], i / 7, i % 7);
    }
    ExtraArea()->addWidget(group);
    // The button stands above the days, so it comes first in the tab order too.
    QList<QWidget*> area{months};
    for (QCheckBox* day : m_days) area << day;
    TabThroughAreaAfterTime(area);
}

void CScheduleMonthly::InitDialog()
{
    CScheduleTimeDialog::InitDialog();
    std::array<bool, 31> ticked{};
    if (!m_bModify) {
        m_strMonths = QStringLiteral("every");
    } else {
        ticked = MonthDaysFromList(m_strDays);
        // The flags are worked out from the stored month text, so the day check on OK has them
        // even if the user never opens "Select Months".
        const MonthKinds kinds = MonthKindsOf(m_strMonths);
        m_bHas31DayMonth = kinds.has31;
        m_bHas30DayMonth = kinds.has30;
        m_bHasFebruary = kinds.hasFebruary;
    }
    for (int i = 0; i < 31; ++i) m_days[i]->setChecked(ticked[i]);
}

void CScheduleMonthly::OnBnClickedOk()
{
    m_strDays.clear();
    TakeTime();
    std::array<bool, 31> ticked{};
    for (int i = 0; i < 31; ++i) ticked[i] = m_days[i]->isChecked();
    m_strDays = MonthDayList(ticked);
    if (m_strDays.isEmpty()) {
        m_services.messages->Error(this, QStringLiteral("Please select date."));
        return;
    }
    // The ticked days are checked against the chosen months, using the flags that InitDialog or
    // OnSelectMonths left; an empty warning means that they fit together.
    const QString warning =
        MonthlyDayWarning(ticked, m_strMonths, {m_bHas31DayMonth, m_bHas30DayMonth, m_bHasFebruary});
    // From here on m_bModify also serves as the preset switch for OnSelectMonths, so after a
    // warning it no longer tells a new entry from a modified one.
    if (!warning.isEmpty()) {
        m_services.messages->Error(this, warning);
        // The next "Select Months" starts from the months already chosen.
        m_bModify = true;
        return;
    }
    Accept();
}

void CScheduleMonthly::OnSelectMonths()
{
    CSelectMonths months(m_services, this);
    // Without the preset the months dialog opens on "All".
    if (m_bModify) {
        months.m_bPreset = true;
        months.m_strMonths = m_strMonths;
    }
    months.InitDialog();
    if (m_services.dialogs->Run(months) == QDialog::Accepted) {
        // The text and the flags are taken together, since the day check reads both and they have
        // to describe the same months.
        m_strMonths = months.m_strMonths;
        m_bHas31DayMonth = months.m_bHas31DayMonth;
        m_bHas30DayMonth = months.m_bHas30DayMonth;
        m_bHasFebruary = months.m_bHasFebruary;
    } else if (!m_bModify) {
        m_strMonths = QStringLiteral("every");
    }
}

// --- select months -----------------------------------------------------------

CSelectMonths::CSelectMonths(const ConsoleServices& services, QWidget* parent) : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("CSelectMonths"));
    setWindowTitle(QStringLiteral("Select Months"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please select the months you would like the task to run."), this));
    m_pAll = new QRadioButton(QStringLiteral("All"), this);
    m_pAll->setObjectName(QStringLiteral("all"));
    m_pSelected = new QRadioButton(QStringLiteral("Selected"), this);
    m_pSelected->setObjectName(QStringLiteral("selected"));
    auto* radios = new QHBoxLayout;
    radios->addWidget(m_pAll);
    radios->addWidget(m_pSelected);
    radios->addStretch(1);
    layout->addLayout(radios);
    // The clicked signal comes from the user's click and not from setChecked. InitDialog can
    // therefore select a radio button without having its preset ticks wiped, and has to call
    // UpdateMonthBoxes itself where it wants them reset.
    connect(m_pAll, &QRadioButton::clicked, this, &CSelectMonths::UpdateMonthBoxes);
    connect(m_pSelected, &QRadioButton::clicked, this, &CSelectMonths::UpdateMonthBoxes);

    auto* grid = new QGridLayout;
    for (int i = 0; i < 12; ++i) {
        m_months[i] = new QCheckBox(QString::fromLatin1(kMonthNames[i]), this);
        // EntryMonthName counts months from 1 while the array counts from 0, hence i + 1 here and
        // in InitDialog.
        m_months[i]->setObjectName(QStringLiteral("month") + EntryMonthName(i + 1));
        grid->addWidget(m_months[i], i / 3, i % 3);
    }
    layout->addLayout(grid);

    AddOkCancel(this, layout, [this] { OnBnClickedOk(); });
}

void CSelectMonths::InitDialog()
{
    if (m_bPreset && m_strMonths != QLatin1String("every")) {
        const QStringList tokens = m_strMonths.split(QChar(u','));
        for (int i = 0; i < 12; ++i) {
            // Whole tokens are compared, ignoring case; a token that matches no month is passed
            // over, and its absence leaves the box unticked.
            m_months[i]->setChecked(tokens.contains(EntryMonthName(i + 1), Qt::CaseInsensitive));
            m_months[i]->setEnabled(true);
        }
        m_pSelected->setChecked(true);
        return;
    }
    // Reached for a new choice and for a preset of "every": both show twelve ticked, disabled
    // boxes.
    m_pAll->setChecked(true);
    UpdateMonthBoxes();
}

// Choosing "All" ticks and locks the boxes; choosing "Selected" clears and unlocks them, so the
// user starts from an empty set.
void CSelectMonths::UpdateMonthBoxes()
{
    const bool all = m_pAll->isChecked();
    for (QCheckBox* box : m_months) {
        box->setChecked(all);
        box->setEnabled(!all);
    }
}

void CSelectMonths::OnBnClickedOk()
{
    m_strMonths.clear();
    std::array<bool, 12> ticked{};
    bool any = false;
    for (int i = 0; i < 12; ++i) {
        ticked[i] = m_months[i]->isChecked();
        any = any || ticked[i];
    }
    // Only "Selected" can fail this way. The member has already been cleared by then, so its text
    // is meaningful only after the dialog was accepted.
    if (!m_pAll->isChecked() && !any) {
        m_services.messages->Error(this, QStringLiteral("Please select at least one month."));
        return;
    }
    // Makes the result for "All" depend on the radio button alone and not on the state of the
    // boxes.
    if (m_pAll->isChecked()) ticked.fill(true);
    m_strMonths = MonthList(ticked);
    // Computed from the same ticks as the text, so the two cannot disagree.
    const MonthKinds kinds = MonthKindsOf(ticked);
    m_bHas31DayMonth = kinds.has31;
    m_bHas30DayMonth = kinds.has30;
    m_bHasFebruary = kinds.hasFebruary;
    accept();
}

}  // namespace ok::console
