#pragma once

// Internal: where the settings files lie in a domain folder.

#include <QString>

namespace ok::settingsfiles {

// DOMAIN_FOLDER/FOLDER/FILE with FOLDER and FILE looked up ignoring case.
QString FileInDomain(const QString& domainFolder, const QString& folder, const QString& file);
// DOMAIN_FOLDER/FOLDER looked up ignoring case.
QString FolderInDomain(const QString& domainFolder, const QString& folder);
// The file NAME in the domain's FOLDER (existing name ignoring case, else
// NAME); empty when NAME is not one safe path component.
QString NamedFileInDomain(const QString& domainFolder, const QString& folder, const QString& name);

}  // namespace ok::settingsfiles
