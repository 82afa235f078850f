#include "OstrikKestrana/settings/TemplateChecks.h"

#include "common/settingsfiles/SettingsNames.h"

namespace ok::console {

TemplateSaveCheck CheckTemplateSave(const QString& name, bool anyColumnTicked, bool modify,
                                    const QStringList& existingNames)
{
    // Line 1 of the file the scheduler reads: nothing it refuses.
    if (QString message = ok::UnstorableTextMessage(QStringLiteral("Template name"), name); !message.isEmpty())
        return {message, MessageKind::Error, true};
    if (name.isEmpty()) return {ok::kTemplateNameEmptyMessage};
    if (ok::TemplateNameHasForbiddenCharacter(name)) return {ok::kTemplateNameCharactersMessage, MessageKind::Plain};
    // The name becomes a file name: "." and ".." and control characters never do.
    if (ok::TemplateNameIsUnsafe(name)) return {ok::kTemplateNameUnsafeMessage};
    if (!anyColumnTicked) return {kCheckOneColumnMessage};
    if (!modify && existingNames.contains(name, Qt::CaseInsensitive)) return {ok::kTemplateNameExistsMessage};
    if (ok::TemplateNameIsTooLong(name)) return {ok::kTemplateNameTooLongMessage};
    // Within the characters but more than one file name can hold: refused
    // before anything is written.
    if (ok::NameTooLongForFileName(name)) return {ok::kTemplateNameTooLongForFileMessage, MessageKind::Error, true};
    return {};
}

}  // namespace ok::console
