/*
 * Qt page that edits one domain's password expiration alerts and stores them in a notification
 * file plus a separate on/off switch file. AlertPageValues carries the data both ways: Values()
 * gathers it from the widgets and members, Show() puts it back, and free functions convert it to
 * and from the file form and compute which controls are enabled. Loading reads both files and then
 * calls Show(), while applying checks the values, writes the notification file and writes the
 * switch last. m_bLoading must be set around any programmatic refill, or the widget signals would
 * count as user edits. m_bEdited together with the Apply button's state decides whether a reload
 * first asks about discarding changes.
 */
#include "OstrikKestrana/settings/CDomainNotification.h"

#include "OstrikKestrana/controls/AccessibleNames.h"
#include "OstrikKestrana/core/ConsoleTexts.h"
#include "OstrikKestrana/settings/CEmailSetting_Add_Modify.h"
#include "OstrikKestrana/settings/CEnumOUs.h"
#include "OstrikKestrana/settings/CTemplateAdd_Modify.h"
#include "OstrikKestrana/settings/SettingsWidgets.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "common/settingsfiles/SettingsNames.h"
#include "common/settingsfiles/TemplateSettingFile.h"
#include "platform/CaseInsensitivePath.h"
#include "platform/Folders.h"
#include "platform/SafeFiles.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace ok::console {

namespace {

// The pattern admits digits only and also an empty text, so neither a missing number nor its range
// is caught here. The validator restrains typing, not setText(), so values put in by Show() bypass
// it. The edit owns the validator and deletes it.
QLineEdit* DaysEdit(const QString& name, QWidget* parent)
{
    QLineEdit* edit = NamedLineEdit(name, parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setMaximumWidth(70);
    return edit;
}

// Items are zero-padded to two digits and start at 0, so an item's index equals its number: a
// count of 24 gives "00" to "23", and index 7 reads "07". Values() passes these texts on as hour
// and minute, padding included.
QComboBox* NumberCombo(const QString& name, int count, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (int i = 0; i < count; ++i) combo->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    return combo;
}

// The returned button belongs to the parent, whose style also supplies the icon.
QToolButton* TemplateButton(const QString& name, QStyle::StandardPixmap icon, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(tip);
    button->setAccessibleName(tip);  // an icon only: its tooltip names it
    button->setAutoRaise(true);
    return button;
}

// Turns the stored CRLF line ends into the single line feeds the text editor works with;
// FromEditorText() is the inverse used on the way back.
QString ToEditorText(const QString& crlfText)
{
    QString text = crlfText;
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Expects text with bare line feeds, which is what toPlainText() returns: "a\nb" becomes "a\r\nb".
// Text that already holds CRLF would end up with a doubled carriage return, so run it only once on
// editor text.
QString FromEditorText(const QString& editorText)
{
    QString text = editorText;
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

// The buddy ties the label to its field, which lets Qt's accessibility support relate the two.
// Pass null for text that merely follows a field, such as a unit.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    if (buddy != nullptr) label->setBuddy(buddy);
    return label;
}

// True when PATH, or a folder on its way below the data root, is a symbolic link.
bool IsLinked(const QString& path) { return QFileInfo(path).isSymLink() || !FollowsNoLinkBelowDataRoot(path); }

}  // namespace

// Builds the widgets, lays them out, connects the signals and finally shows default values. No
// domain is read here, so the page holds defaults until LoadDomainSettings() runs.
CDomainNotification::CDomainNotification(const ConsoleServices& services, QWidget* parent)
    : SettingsPage(services, parent)
{
    setObjectName(QStringLiteral("alertSettingsPage"));
    QWidget* page = Content();

    auto* title = HeadingLabel(QStringLiteral("Automated password expiration notifier for active users"),
                               QStringLiteral("staticTitle"), QStringLiteral("Arial"), 20, page);
    auto* subtitle = new QLabel(QStringLiteral("Notifies Active Directory users whose password are soon to expire "
                                               "by sending email notifications."),
                                page);
    subtitle->setWordWrap(true);

    m_checkSwitch = new QCheckBox(QStringLiteral(" Enable Password Expiration Notifier"), page);
    m_checkSwitch->setObjectName(QStringLiteral("checkNotifierSwitch"));
    QFont bold(QStringLiteral("Verdana"));
    bold.setPixelSize(13);
    bold.setBold(true);
    m_checkSwitch->setFont(bold);
    // Set before any signal is connected, so this runs no enable rules and marks no change.
    m_checkSwitch->setChecked(true);

    m_editOUs = NamedLineEdit(QStringLiteral("editOUs"), page);
    m_editOUs->setReadOnly(true);
    // The box is read-only and only mirrors m_strOUs; the selection itself lives in the members,
    // and Show() overwrites this text at the end of the constructor.
    m_editOUs->setText(QStringLiteral("All"));
    m_buttonSelectOUs = NamedButton(kSelectOUsText, QStringLiteral("buttonSelectOUs"), page);
    m_buttonSelectOUs->setToolTip(kSelectOUsText);

    m_comboHour = NumberCombo(QStringLiteral("comboHour"), 24, page);
    m_comboMinute = NumberCombo(QStringLiteral("comboMinute"), 60, page);

    m_checkNotifyAdmin = new QCheckBox(QStringLiteral("Notify Administrator"), page);
    m_checkNotifyAdmin->setObjectName(QStringLiteral("checkNotifyAdmin"));
    m_comboDays = new QComboBox(page);
    m_comboDays->setObjectName(QStringLiteral("comboDays"));
    // The item order matters: the index is handed to DayChoicePreset() and compared with
    // kCustomDayIndex, and the last text names the custom field further down.
    m_comboDays->addItems(DayChoiceTexts());
    m_editCustomDays = DaysEdit(QStringLiteral("editCustomDays"), page);
    m_editAdminAddresses = new QPlainTextEdit(page);
    m_editAdminAddresses->setObjectName(QStringLiteral("editAdminAddresses"));
    m_editAdminAddresses->setMaximumHeight(56);
    m_editAdminAddresses->setTabChangesFocus(true);  // Tab goes on to the next field
    auto* addressHint = new QLabel(page);
    addressHint->setObjectName(QStringLiteral("staticAddressHint"));
    addressHint->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    addressHint->setToolTip(QStringLiteral("Multiple mail addresses is separated by , or ;"));
    m_comboTemplate = new QComboBox(page);
    m_comboTemplate->setObjectName(QStringLiteral("comboTemplate"));
    m_comboTemplate->setMinimumWidth(180);
    m_buttonAddTemplate = TemplateButton(QStringLiteral("buttonAddTemplate"), QStyle::SP_FileDialogNewFolder,
                                         QStringLiteral("Add new template"), page);
    m_buttonModifyTemplate = TemplateButton(QStringLiteral("buttonModifyTemplate"), QStyle::SP_FileDialogDetailedView,
                                            QStringLiteral("Modify template"), page);
    m_buttonRemoveTemplate = TemplateButton(QStringLiteral("buttonRemoveTemplate"), QStyle::SP_TrashIcon,
                                            QStringLiteral("Remove template"), page);

    m_checkNotifyUsers = new QCheckBox(QStringLiteral("Notify Users"), page);
    m_checkNotifyUsers->setObjectName(QStringLiteral("checkNotifyUsers"));
    m_radioEveryDay = new QRadioButton(QStringLiteral("Every day if password expires in :"), page);
    m_radioEveryDay->setObjectName(QStringLiteral("radioEveryDay"));
    m_radioThreeTimes = new QRadioButton(QStringLiteral("First time when password expires in :"), page);
    m_radioThreeTimes->setObjectName(QStringLiteral("radioThreeTimes"));
    m_radioOnlyWhen = new QRadioButton(QStringLiteral("Only when password expires in:"), page);
    m_radioOnlyWhen->setObjectName(QStringLiteral("radioOnlyWhen"));
    // A button group is exclusive by default, so checking one rule unchecks the others. Show() and
    // Values() both rely on that.
    auto* rules = new QButtonGroup(page);
    rules->addButton(m_radioEveryDay);
    rules->addButton(m_radioThreeTimes);
    rules->addButton(m_radioOnlyWhen);
    m_editEveryDay = DaysEdit(QStringLiteral("editEveryDay"), page);
    m_editFirst = DaysEdit(QStringLiteral("editFirst"), page);
    m_editSecond = DaysEdit(QStringLiteral("editSecond"), page);
    m_editLast = DaysEdit(QStringLiteral("editLast"), page);
    m_editOnlyWhen = DaysEdit(QStringLiteral("editOnlyWhen"), page);
    m_editUserText = new QPlainTextEdit(page);
    m_editUserText->setObjectName(QStringLiteral("editUserText"));
    m_editUserText->setPlaceholderText(QStringLiteral(" This text will appear at the bottom of the mail"));
    m_editUserText->setMaximumHeight(70);
    m_editUserText->setTabChangesFocus(true);

    m_buttonApply = NamedButton(QStringLiteral("Apply"), QStringLiteral("buttonApply"), page);
    m_buttonApply->setToolTip(QStringLiteral("Save alert settings"));
    // Inside a QDialog an auto-default button can be triggered by the Enter key; Apply should run
    // only when it is pressed on purpose.
    m_buttonApply->setAutoDefault(false);

    // Layout --------------------------------------------------------------
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    int row = 0;
    // Places an optional caption in column 0 and the fields in column 1, then moves to the next
    // row. All grid helpers share the one row counter, so the order of the calls is the order on
    // the page.
    auto addRow = [&](QWidget* caption, QLayout* fields) {
        if (caption != nullptr) grid->addWidget(caption, row, 0);
        grid->addLayout(fields, row, 1);
        ++row;
    };
    // The returned layout has no owner until it is added to another layout, so each result must go
    // straight into addLayout(). Pass false for stretch when a field should fill the whole width
    // instead of staying packed to the left.
    auto hbox = [](std::initializer_list<QWidget*> widgets, bool stretch = true) {
        auto* box = new QHBoxLayout;
        for (QWidget* w : widgets) box->addWidget(w);
        if (stretch) box->addStretch(1);
        return box;
    };
    addRow(Caption(QStringLiteral("Selected OUs: "), m_editOUs, page), hbox({m_editOUs, m_buttonSelectOUs}, false));
    addRow(Caption(QStringLiteral("Generate Alert At: "), m_comboHour, page),
           hbox({m_comboHour, new QLabel(QStringLiteral("Hrs."), page), m_comboMinute,
                 Caption(QStringLiteral("Mins."), m_comboMinute, page)}));
    grid->addWidget(m_checkNotifyAdmin, row++, 0, 1, 2);
    addRow(Caption(QStringLiteral("Notify about users whose "), m_comboDays, page),
           hbox({new QLabel(QStringLiteral(" password expires in:"), page), m_comboDays, m_editCustomDays,
                 new QLabel(QStringLiteral("or less"), page)}));
    addRow(Caption(QStringLiteral("Send Alert to Administrator :"), m_editAdminAddresses, page),
           hbox({m_editAdminAddresses, addressHint}, false));
    addRow(Caption(QStringLiteral("Select Template:"), m_comboTemplate, page),
           hbox({m_comboTemplate, m_buttonAddTemplate, m_buttonModifyTemplate, m_buttonRemoveTemplate}));
    grid->addWidget(m_checkNotifyUsers, row++, 0, 1, 2);
    // With a null radio button column 0 is left free: the caller puts its own caption there first,
    // in the same row, because this helper advances the counter when it is done.
    auto daysRow = [&](QRadioButton* radio, QLineEdit* edit, const QString& after) {
        if (radio != nullptr) {
            grid->addWidget(radio, row, 0);
        }
        grid->addLayout(hbox({edit, Caption(after, nullptr, page)}), row, 1);
        ++row;
    };
    // A days field is known by the choice it belongs to.
    for (const auto& [field, choice] : {std::pair<QLineEdit*, QRadioButton*>{m_editEveryDay, m_radioEveryDay},
                                        {m_editFirst, m_radioThreeTimes},
                                        {m_editOnlyWhen, m_radioOnlyWhen}}) {
        NameAfter(field, choice->text());
    }
    NameAfter(m_editCustomDays, DayChoiceTexts().constLast());  // the days of the choice "Custom"
    daysRow(m_radioEveryDay, m_editEveryDay, QStringLiteral("days or less"));
    daysRow(m_radioThreeTimes, m_editFirst, QStringLiteral("days"));
    // Uses the current row without advancing it; the daysRow() call that follows fills column 1 of
    // the same row and then steps on.
    grid->addWidget(Caption(QStringLiteral("      Second time when password expires in :"), m_editSecond, page), row,
                    0);
    daysRow(nullptr, m_editSecond, QStringLiteral("days"));
    grid->addWidget(Caption(QStringLiteral("      Last time when password expires in :"), m_editLast, page), row, 0);
    daysRow(nullptr, m_editLast, QStringLiteral("days"));
    daysRow(m_radioOnlyWhen, m_editOnlyWhen, QStringLiteral("day[s]"));
    grid->addWidget(Caption(QStringLiteral("User Notification Text :"), m_editUserText, page), row, 0, Qt::AlignTop);
    grid->addWidget(m_editUserText, row++, 1);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addSpacing(8);
    layout->addWidget(m_checkSwitch);
    layout->addLayout(grid);
    layout->addLayout(hbox({m_buttonApply}));
    layout->addStretch(1);
    SetMinimumContentSize(QSize(680, 640));

    // Commands and change marks --------------------------------------------
    connect(m_buttonApply, &QPushButton::clicked, this, &CDomainNotification::OnApply);
    connect(m_buttonSelectOUs, &QPushButton::clicked, this, &CDomainNotification::OnSelectOUs);
    connect(m_buttonAddTemplate, &QToolButton::clicked, this, &CDomainNotification::OnAddTemplate);
    connect(m_buttonModifyTemplate, &QToolButton::clicked, this, &CDomainNotification::OnModifyTemplate);
    connect(m_buttonRemoveTemplate, &QToolButton::clicked, this, &CDomainNotification::OnRemoveTemplate);
    // The rules run before the change mark. They are needed even while loading, whereas
    // MarkChanged() ignores calls made while m_bLoading is set.
    for (QCheckBox* box : {m_checkSwitch, m_checkNotifyAdmin, m_checkNotifyUsers}) {
        connect(box, &QCheckBox::toggled, this, [this] {
            ApplyEnableRules();
            MarkChanged();
        });
    }
    // Switching the choice toggles two buttons, the one left and the one taken, so this handler
    // runs twice. Each run works the rules out again from the widgets, so nothing accumulates.
    for (QRadioButton* radio : {m_radioEveryDay, m_radioThreeTimes, m_radioOnlyWhen}) {
        connect(radio, &QRadioButton::toggled, this, [this] {
            ApplyEnableRules();
            MarkChanged();
        });
    }
    // The days field is synchronised first because it shows either a preset or the remembered
    // custom number, depending on the new index.
    connect(m_comboDays, &QComboBox::currentIndexChanged, this, [this] {
        SyncDaysField();
        ApplyEnableRules();
        MarkChanged();
    });
    // textEdited is emitted for typing but not for setText(). That keeps a preset written by
    // SyncDaysField() from replacing the custom number remembered in m_strCustomDays.
    connect(m_editCustomDays, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_strCustomDays = text;
        MarkChanged();
    });
    // m_comboDays is left out because its own handler above already marks the change.
    for (QComboBox* combo : {m_comboHour, m_comboMinute, m_comboTemplate})
        connect(combo, &QComboBox::currentIndexChanged, this, &CDomainNotification::MarkChanged);
    for (QLineEdit* edit : {m_editEveryDay, m_editFirst, m_editSecond, m_editLast, m_editOnlyWhen})
        connect(edit, &QLineEdit::textEdited, this, &CDomainNotification::MarkChanged);
    // QPlainTextEdit has no signal for typing alone; textChanged also fires on setPlainText(), so
    // here only m_bLoading keeps a refill from counting as an edit.
    for (QPlainTextEdit* edit : {m_editAdminAddresses, m_editUserText})
        connect(edit, &QPlainTextEdit::textChanged, this, &CDomainNotification::MarkChanged);

    // Show() sets off the signals connected above; the flag keeps these defaults from being
    // recorded as user edits.
    m_bLoading = true;
    Show(AlertPageValues());
    m_bLoading = false;
    SetApplyEnabled(true);
}

// Values ---------------------------------------------------------------------

AlertPageValues CDomainNotification::Values() const
{
    // A snapshot of the page, used for saving, for the enable rules and as the base onto which a
    // stored file is laid. Any new field has to be added both here and in Show(), or it is lost on
    // the next reload.
    AlertPageValues v;
    v.switchOn = m_checkSwitch->isChecked();
    v.hour = m_comboHour->currentText();
    v.minute = m_comboMinute->currentText();
    v.notifyAdmin = m_checkNotifyAdmin->isChecked();
    v.dayIndex = m_comboDays->currentIndex();
    // Taken from the member and not from the field, since the field holds the preset of the chosen
    // item unless "Custom" is selected.
    v.customDays = m_strCustomDays;
    v.adminAddresses = m_editAdminAddresses->toPlainText();
    v.templateName = m_comboTemplate->currentText();
    v.notifyUsers = m_checkNotifyUsers->isChecked();
    // EveryDay is the fallback, so a rule results even if no button is checked.
    v.rule = m_radioThreeTimes->isChecked() ? ReminderRule::ThreeTimes
             : m_radioOnlyWhen->isChecked() ? ReminderRule::OnlyWhen
                                            : ReminderRule::EveryDay;
    v.everyDay = m_editEveryDay->text();
    v.first = m_editFirst->text();
    v.second = m_editSecond->text();
    v.last = m_editLast->text();
    v.onlyWhen = m_editOnlyWhen->text();
    v.userText = FromEditorText(m_editUserText->toPlainText());
    v.ous = m_strOUs;
    v.ouNames = m_arrOUNames;
    v.ouDns = m_arrOUDNs;
    return v;
}

// Counterpart of Values(). Callers set m_bLoading around it, because the setters emit change
// signals. The template list must be filled beforehand, since the template is chosen by name among
// the items present.
void CDomainNotification::Show(const AlertPageValues& v)
{
    m_checkSwitch->setChecked(v.switchOn);
    SelectStartingWith(m_comboHour, v.hour);
    SelectStartingWith(m_comboMinute, v.minute);
    SelectStartingWith(m_comboTemplate, v.templateName);
    m_checkNotifyAdmin->setChecked(v.notifyAdmin);
    // Must precede the index change: that signal runs SyncDaysField(), which copies this member
    // into the field when "Custom" is chosen.
    m_strCustomDays = v.customDays;
    m_comboDays->setCurrentIndex(v.dayIndex);
    // Called explicitly as well, because setCurrentIndex() emits nothing when the index stays the
    // same, and the custom number may still have changed.
    SyncDaysField();
    m_editAdminAddresses->setPlainText(v.adminAddresses);
    m_checkNotifyUsers->setChecked(v.notifyUsers);
    // In an exclusive group Qt ignores unchecking the button that is currently checked. The old
    // choice is cleared when the call with a true condition checks the new one, so the order of
    // these three does not matter.
    m_radioEveryDay->setChecked(v.rule == ReminderRule::EveryDay);
    m_radioThreeTimes->setChecked(v.rule == ReminderRule::ThreeTimes);
    m_radioOnlyWhen->setChecked(v.rule == ReminderRule::OnlyWhen);
    m_editEveryDay->setText(v.everyDay);
    m_editFirst->setText(v.first);
    m_editSecond->setText(v.second);
    m_editLast->setText(v.last);
    m_editOnlyWhen->setText(v.onlyWhen);
    m_editUserText->setPlainText(ToEditorText(v.userText));
    m_strOUs = v.ous;
    m_arrOUNames = v.ouNames;
    m_arrOUDNs = v.ouDns;
    m_editOUs->setText(m_strOUs);
    ApplyEnableRules();
}

// Picks the first item beginning with the text, ignoring case, since no case-sensitive flag is
// given: "07" selects index 7 in the hour list. Without a match the selection stays as it was, so
// a stored template that is no longer listed leaves the earlier choice standing.
void CDomainNotification::SelectStartingWith(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchStartsWith);
    if (index >= 0) combo->setCurrentIndex(index);
}

// Keeps the field in step with the day choice. For a preset the field is filled but hidden, and
// m_strCustomDays is left alone, so returning to "Custom" brings back the number typed before.
void CDomainNotification::SyncDaysField()
{
    const int index = m_comboDays->currentIndex();
    if (index == kCustomDayIndex) {
        m_editCustomDays->setText(m_strCustomDays);
        m_editCustomDays->show();
    } else {
        m_editCustomDays->setText(DayChoicePreset(index));
        m_editCustomDays->hide();
    }
}

// Enabling -------------------------------------------------------------------

AlertEnables CDomainNotification::Enables() const { return ComputeAlertEnables(Values()); }

// Applies the computed enable states to the widgets without changing any value, so entries in
// disabled fields are kept and still appear in Values(). Call it after every change to a switch, a
// rule or the day choice.
void CDomainNotification::ApplyEnableRules()
{
    const AlertEnables e = Enables();
    m_buttonSelectOUs->setEnabled(e.selectOus);
    m_comboHour->setEnabled(e.alertTime);
    m_comboMinute->setEnabled(e.alertTime);
    m_checkNotifyAdmin->setEnabled(e.notifyAdmin);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_editAdminAddresses, m_comboDays, m_comboTemplate, m_buttonAddTemplate,
                                         m_buttonModifyTemplate, m_buttonRemoveTemplate})
        w->setEnabled(e.adminFields);
    m_editCustomDays->setVisible(e.customDaysShown);
    m_editCustomDays->setEnabled(e.customDays);
    m_checkNotifyUsers->setEnabled(e.notifyUsers);
    for (QRadioButton* radio : {m_radioEveryDay, m_radioThreeTimes, m_radioOnlyWhen}) radio->setEnabled(e.rules);
    m_editEveryDay->setEnabled(e.everyDay);
    for (QLineEdit* edit : {m_editFirst, m_editSecond, m_editLast}) edit->setEnabled(e.threeTimes);
    m_editOnlyWhen->setEnabled(e.onlyWhen);
    m_editUserText->setEnabled(e.userText);
}

// Common end of the change handlers. While a load is running it does nothing, which is why refills
// must set m_bLoading first.
void CDomainNotification::MarkChanged()
{
    if (m_bLoading) return;
    m_bEdited = true;
    SetApplyEnabled(true);
}

// The button itself holds this state; IsApplyEnabled() reads it back, and LoadDomainSettings()
// uses it to decide whether to ask.
void CDomainNotification::SetApplyEnabled(bool on) { m_buttonApply->setEnabled(on); }

bool CDomainNotification::IsApplyEnabled() const { return m_buttonApply->isEnabled(); }

// Loading --------------------------------------------------------------------

bool CDomainNotification::LoadDomainSettings(const QString& domain)
{
    // Without a domain folder the page is left untouched and false is returned. Declining to
    // discard edits, by contrast, returns true with the page unchanged. If there is no message
    // service, the question is skipped and the reload goes ahead.
    const QString folder = ExistingDomainFolder(domain);
    if (folder.isEmpty()) return false;
    // A reload on every show would drop what was typed and not applied.
    if (m_bEdited && IsApplyEnabled() && m_services.messages != nullptr &&
        !m_services.messages->AskYesNo(this, kDiscardChangesQuestion))
        return true;

    m_bLoading = true;
    // The present values are the base for the load: they are passed to ValuesFromFile() with a
    // stored file, and supply the custom days when there is none.
    AlertPageValues values = Values();
    // Shown as the scheduler takes it: on only for exactly "1".
    const NotifierSwitchShown shown = ShowNotifierSwitch(ReadNotifierSwitch(NotifierSwitchFilePath(folder)));
    values.switchOn = shown.on;
    // Has to come before Show() and before the default template name is read below, as both depend
    // on the items in the list.
    FillTemplateList(domain);
    bool applyEnabled = shown.applyEnabled;
    const std::optional<NotificationFile> stored = ReadNotificationFile(NotificationFilePath(folder));
    if (!stored) {
        // No notification file was read, so the page goes back to defaults, keeping just the
        // switch state, the remembered custom days and the first listed template. Apply is enabled
        // so that these defaults can be saved as they stand.
        AlertPageValues defaults;
        defaults.switchOn = values.switchOn;
        defaults.customDays = values.customDays;
        defaults.templateName = m_comboTemplate->currentText();
        values = defaults;
        applyEnabled = true;
    } else {
        values = ValuesFromFile(*stored, values);
    }
    Show(values);
    m_bLoading = false;
    // Cleared only after the refill, so that what was just loaded counts as the unedited state.
    m_bEdited = false;
    SetApplyEnabled(applyEnabled);
    return true;
}

// Rebuilds the list from the domain's template folder and selects the first entry. Since it
// suppresses change marks, a caller that wants the new selection to count as an edit must set
// m_bEdited itself, as OnAddTemplate() does.
void CDomainNotification::FillTemplateList(const QString& domain)
{
    // The earlier flag is restored rather than cleared, because LoadDomainSettings() calls this in
    // the middle of its own loading section and must stay in it afterwards.
    const bool wasLoading = m_bLoading;
    m_bLoading = true;
    m_comboTemplate->clear();
    const QString folder = ExistingDomainFolder(domain);
    if (!folder.isEmpty()) {
        const QString templates = TemplateFolderPath(folder);
        // A link is not listed: it would show an outside file as a template.
        // Nor is anything that cannot be read (a FIFO is never waited for).
        for (const QString& name : ListEntriesSorted(templates, EntryKind::FilesNotLinks)) {
            if (ReadRegularFile(QDir(templates).filePath(name))) m_comboTemplate->addItem(name);
        }
    }
    // An empty list gets index -1, which makes currentText() an empty string.
    m_comboTemplate->setCurrentIndex(m_comboTemplate->count() > 0 ? 0 : -1);
    m_bLoading = wasLoading;
}

// Apply ----------------------------------------------------------------------

bool CDomainNotification::WriteNotifierSwitch(const QString& domainFolder, bool on)
{
    // The scheduler alerts by this file alone: a switch that was not written
    // is said, never passed over.
    const QString path = NotifierSwitchFilePath(domainFolder);
    // Filled only by the write step. If creating the folder fails, the write is not attempted and
    // this text stays empty.
    QString error;
    // The ok:: prefix selects the free function; without it the name would resolve to this member,
    // which takes other parameters.
    if (MakeOwnerOnlyFolder(QFileInfo(path).absolutePath()) && ok::WriteNotifierSwitch(path, on, &error)) return true;
    ShowError(FileNotWrittenMessage(path, IsLinked(path), kSwitchNotWrittenMessage, error));
    return false;
}

// Takes the user to the field that CheckAlertApply() objected to. None leaves the focus where it
// is.
void CDomainNotification::FocusField(AlertField field)
{
    switch (field) {
        case AlertField::AdminAddresses: m_editAdminAddresses->setFocus(); break;
        case AlertField::CustomDays: m_editCustomDays->setFocus(); break;
        case AlertField::EveryDay: m_editEveryDay->setFocus(); break;
        case AlertField::First: m_editFirst->setFocus(); break;
        case AlertField::Second: m_editSecond->setFocus(); break;
        case AlertField::Last: m_editLast->setFocus(); break;
        case AlertField::OnlyWhen: m_editOnlyWhen->setFocus(); break;
        case AlertField::UserText: m_editUserText->setFocus(); break;
        case AlertField::None: break;
    }
}

// Each failure returns early with Apply still enabled and m_bEdited unchanged, so the user can
// correct the entry and try again. The success message comes only after both files have been
// written.
void CDomainNotification::OnApply()
{
    AlertPageValues values = Values();
    const QString folder = ExistingDomainFolder(ActiveDomain());
    if (folder.isEmpty()) {
        ShowError(kSettingsFileErrorMessage);
        return;
    }
    // Switching off writes only the switch file. The other fields are neither checked nor saved,
    // so incomplete entries cannot keep the user from turning alerts off.
    if (!values.switchOn) {
        if (!WriteNotifierSwitch(folder, false)) return;
        m_bEdited = false;
        SetApplyEnabled(false);
        return;
    }
    const AlertApplyCheck check = CheckAlertApply(values);
    if (!check.Passed()) {
        ShowError(check.message);
        FocusField(check.field);
        return;
    }
    if (!IsRegularFileNoFollow(EmailSettingFilePath(folder))) {
        ShowError(kEmailNotConfiguredMessage);
        // Cancelling the account editor ends the Apply before either file is written; after OK the
        // save continues without a second press of Apply.
        CEmailSetting_Add_Modify editor(m_services, this);
        if (editor.DoModal() != QDialog::Accepted) return;
    }
    QString error;
    const QString path = NotificationFilePath(folder);
    // Written before the switch, so a failure here leaves the switch file as it was and alerts are
    // not turned on by this Apply.
    if (!WriteNotificationFile(path, FileFromValues(values), &error)) {
        ShowError(FileNotWrittenMessage(path, IsLinked(path), kSettingsFileErrorMessage, error));
        return;
    }
    // The switch is written before success is said: the scheduler alerts by it.
    if (!WriteNotifierSwitch(folder, true)) return;
    if (m_services.messages != nullptr) m_services.messages->Plain(this, kAlertConfiguredMessage);
    // Reads the file back so that the page shows what was really stored. If it cannot be read, the
    // entered values simply remain on the page.
    if (const std::optional<NotificationFile> stored = ReadNotificationFile(path)) {
        m_bLoading = true;
        Show(ValuesFromFile(*stored, Values()));
        m_bLoading = false;
    }
    m_bEdited = false;
    SetApplyEnabled(false);
}

// OUs ------------------------------------------------------------------------

void CDomainNotification::OnSelectOUs()
{
    // The picker is modal and lives on the stack; its public members carry the selection in before
    // DoModal() and the result out afterwards.
    CEnumOUs picker(m_services, this);
    if (m_strOUs == QLatin1String("All")) {
        picker.m_strCurrentOUs = m_strOUs;
        // "All" is handed over as the word alone, without a list. The lists are emptied before the
        // dialog opens, so they stay empty even if it is cancelled.
        m_arrOUNames.clear();
        m_arrOUDNs.clear();
    } else {
        picker.m_arrSelectedDNs = m_arrOUDNs;
        picker.m_strCurrentOUs = m_strOUs;
    }
    if (picker.DoModal() == QDialog::Accepted) {
        if (!picker.m_arrSelectedNames.isEmpty()) {
            // Nothing left unselected is stored as "All"; otherwise the names are joined, so
            // choosing Sales and HR while Guests stays unselected gives "Sales;HR".
            m_strOUs = picker.m_arrUnselectedNames.isEmpty() ? QStringLiteral("All")
                                                             : picker.m_arrSelectedNames.join(QLatin1Char(';'));
            m_arrOUNames = picker.m_arrSelectedNames;
            m_arrOUDNs = picker.m_arrSelectedDNs;
        } else if (!picker.m_arrUnselectedNames.isEmpty()) {
            // Selecting nothing while OUs were offered also means "All". If both lists come back
            // empty, the previous selection stays.
            m_strOUs = QStringLiteral("All");
        }
        m_bEdited = true;
    }
    m_editOUs->setText(m_strOUs);
    // Apply is enabled even after Cancel, but m_bEdited is set only on OK, so a cancelled dialog
    // alone does not cause the discard question on the next load.
    SetApplyEnabled(true);
}

// Templates ------------------------------------------------------------------

QString CDomainNotification::TemplateFolder() const
{
    const QString folder = ExistingDomainFolder(ActiveDomain());
    return folder.isEmpty() ? QString() : TemplateFolderPath(folder);
}

void CDomainNotification::OnAddTemplate()
{
    CTemplateAdd_Modify editor(m_services, this);
    if (editor.DoModal() == QDialog::Accepted) {
        FillTemplateList(ActiveDomain());
        // Set by hand because FillTemplateList() suppresses the change signals, although the
        // selected template may now be a different one.
        m_bEdited = true;
        SetApplyEnabled(true);
    }
}

// Opens the template editor in modify mode with the stored column line. The default template is
// refused before anything is read.
void CDomainNotification::OnModifyTemplate()
{
    const QString name = m_comboTemplate->currentText().trimmed();
    if (IsDefaultTemplate(name)) {
        ShowError(kDefaultTemplateModifyMessage);
        return;
    }
    const QString folder = ExistingDomainFolder(ActiveDomain());
    // Stays empty when the domain folder or the template file cannot be read; the editor still
    // opens with the name alone.
    QString columnLine;
    if (!folder.isEmpty()) {
        const QString path = TemplateFilePath(folder, name);
        if (const std::optional<TemplateSettingFile> stored = ReadTemplateSettingFile(path))
            columnLine = stored->m_strColumnLine;
    }
    CTemplateAdd_Modify editor(m_services, this);
    // These members must be set before DoModal(), which returns only once the dialog has closed.
    editor.m_bModify = true;
    editor.m_strTemplateName = name;
    editor.m_strColumnLine = columnLine;
    editor.DoModal();
    SetApplyEnabled(true);
}

// Deletes a template only after all the refusals have passed: the default one, an unsafe name, a
// missing domain folder and a template still in use.
void CDomainNotification::OnRemoveTemplate()
{
    const QString name = m_comboTemplate->currentText();
    if (IsDefaultTemplate(name)) {
        ShowError(kDefaultTemplateDeleteMessage);
        return;
    }
    // Nothing is deleted by a name that could reach outside the folder.
    if (!ok::IsSafePathComponent(name)) {
        ShowError(ok::kTemplateNameUnsafeMessage);
        return;
    }
    const QString folder = ExistingDomainFolder(ActiveDomain());
    if (folder.isEmpty()) return;
    // The name is compared with the saved notification file, not with the page, so a template
    // merely selected here can be removed while the one last applied cannot. Case is ignored:
    // "Monthly" also protects "monthly".
    if (const std::optional<NotificationFile> stored = ReadNotificationFile(NotificationFilePath(folder))) {
        if (stored->m_strTemplateName.compare(name, Qt::CaseInsensitive) == 0) {
            ShowError(kTemplateInUseMessage);
            return;
        }
    }
    // Without a message service the question cannot be asked, and then nothing is deleted.
    if (m_services.messages != nullptr && m_services.messages->AskYesNo(this, kRemoveTemplateQuestion)) {
        QFile file(QDir(TemplateFolderPath(folder)).filePath(name));
        if (file.remove()) {
            // The list is read again only after a successful delete, which moves the selection to
            // the first remaining template; on failure both the list and the selection stay.
            FillTemplateList(ActiveDomain());
        } else {
            ShowError(QStringLiteral("Cannot delete the template %1: %2").arg(name, file.errorString()));
        }
    }
    SetApplyEnabled(true);
}

}  // namespace ok::console
