#pragma once

// The template editor's checks, in their order, as plain values.

#include "OstrikKestrana/core/ConsoleServices.h"

#include <QString>
#include <QStringList>

namespace ok::console {

struct TemplateSaveCheck {
    QString message;  // empty: save
    MessageKind kind = MessageKind::Error;
    bool focusName = false;  // the name field gets the focus
    bool Passed() const { return message.isEmpty(); }
};

// NAME is trimmed already; EXISTING_NAMES are the files of the domain's
// TemplateSetting folder (looked at only when adding).
TemplateSaveCheck CheckTemplateSave(const QString& name, bool anyColumnTicked, bool modify,
                                    const QStringList& existingNames);

inline const QString kCheckOneColumnMessage = QStringLiteral("Please check at least one column name.");
inline const QString kTemplateFileErrorMessage = QStringLiteral("Template setting file creating error.");

}  // namespace ok::console
