#pragma once

#include <QString>

namespace ok {

// Small string settings kept per user or per system, the way the programs
// always kept them: one INI file per root, keys as paths.
//  - CurrentUser: $XDG_CONFIG_HOME (or ~/.config)/OstrikKestrana/registry.ini
//  - LocalMachine: $OK_SYSTEM_CONFIG_DIR (or /etc/OstrikKestrana)/registry.ini
enum class RegistryRoot { CurrentUser, LocalMachine };

// 1 when written (the key is created when missing), 0 otherwise.
int WriteRegistryString(RegistryRoot root, const QString& subKey, const QString& valueName, const QString& text);
// 1 when read. 0 when the key does not exist (TEXT untouched), or when the
// value is missing or longer than 512 characters (TEXT emptied).
int ReadRegistryString(RegistryRoot root, const QString& subKey, const QString& valueName, QString* text);

QString RegistryFilePath(RegistryRoot root);

}  // namespace ok
