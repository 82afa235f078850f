#pragma once

// Texts the console says on more than one page or dialog, each written once so
// the places cannot drift apart. A text that only looks alike (another space,
// another stop) is another text and keeps its own place.

#include <QString>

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

// The subtitle of both dialogs that ask for a domain's connection settings.
inline const QString kDomainDialogSubtitle = QStringLiteral("Set the parameters to configure domain information");

// The button (and its tooltip) that opens the OU picker.
inline const QString kSelectOUsText = QStringLiteral("Select OUs");

}  // namespace ok::console
