#pragma once

// Texts the console says on more than one page or dialog, each written once so
// the places cannot drift apart. A text that only looks alike (another space,
// another stop) is another text and keeps its own place.

#include <QList>
#include <QString>
#include <QStringList>

namespace ok::console {

// Checks of the fields.
inline const QString kEnterUserMessage = QStringLiteral("Please enter user name.");
inline const QString kEnterPasswordMessage = QStringLiteral("Please enter password.");
inline const QString kEnterValidEmailMessage = QStringLiteral("Please enter valid email address.");
inline const QString kEnterDaysMessage = QStringLiteral("Please enter no. of days.");
inline const QString kDayTooLargeMessage = QStringLiteral("Please enter day less than 100000");

// Mail that needs the domain's e-mail settings first.
inline const QString kEmailNotConfiguredMessage =
    QStringLiteral("Email settings are not configured. Please configure.");

// The title and subtitle of both dialogs that ask for a domain's connection
// settings, and the label of their domain field.
inline const QString kDomainDialogTitle = QStringLiteral("Active Directory Domain Information");
inline const QString kDomainServerLabel = QStringLiteral("Domain/Server Name :");
inline const QString kDomainDialogSubtitle = QStringLiteral("Set the parameters to configure domain information");

// Field labels shared by dialogs. The e-mail account's user label has its
// colon after the word, the connection dialogs' before it.
inline const QString kUserNameLabel = QStringLiteral("User Name :");
inline const QString kAccountUserNameLabel = QStringLiteral("User Name: ");
inline const QString kPasswordLabel = QStringLiteral("Password :");
inline const QString kSenderEmailLabel = QStringLiteral("Sender\u2019s Email:");
inline const QString kSubjectLabel = QStringLiteral("Subject :");
inline const QString kReportFormatLabel = QStringLiteral("Report Format :");
inline const QString kSelectedOUsLabel = QStringLiteral("Selected OUs:");
inline const QString kExchangeServerLabel = QStringLiteral("Exchange Server Name :");
inline const QString kDescriptionLabel = QStringLiteral("Description :");
// The report page's button that opens the scheduled-report wizard, and the
// wizard's title.
inline const QString kScheduleReportText = QStringLiteral("Schedule Report");
// The button that opens a settings dialog from its page.
inline const QString kConfigureButtonText = QStringLiteral("Configure");

// The day choices of the report pages, the scheduled-report wizard and the
// alert page: the fixed windows with their day counts, all days, and a
// custom count typed beside the choice.
struct FixedDayChoice {
    QString text;
    int days;
};
inline const QList<FixedDayChoice> kFixedDayChoices{{QStringLiteral("1 Day"), 1},
                                                    {QStringLiteral("7 Days"), 7},
                                                    {QStringLiteral("15 Days"), 15},
                                                    {QStringLiteral("30 Days"), 30}};
inline const QString kAllDaysChoice = QStringLiteral("All Days");
inline const QString kCustomDaysChoice = QStringLiteral("Custom");

inline QStringList FixedDayChoiceTexts()
{
    QStringList texts;
    for (const FixedDayChoice& choice : kFixedDayChoices) texts.append(choice.text);
    return texts;
}

// The button (and its tooltip) that opens the OU picker.
inline const QString kSelectOUsText = QStringLiteral("Select OUs");

}  // namespace ok::console
