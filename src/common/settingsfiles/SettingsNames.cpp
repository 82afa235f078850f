/*
 * Tests typed names and texts against the rules for file names and settings lines, and holds the
 * messages shown when one fails. Each test looks at one rule and keeps no state, so a caller has
 * to combine several of them and pair each with its message. An empty text passes them all, which
 * is why emptiness needs its own test before these.
 */
#include "common/settingsfiles/SettingsNames.h"

#include <QFile>

namespace ok {

const QString kTemplateNameEmptyMessage = QStringLiteral("Please enter template name.");
const QString kTemplateNameCharactersMessage =
    QStringLiteral("Template name can not contain any of the following Characters :\n  \\/:*?<>|\"");
const QString kTemplateNameExistsMessage =
    QStringLiteral("Template with this name already exists. Please enter different name.");
const QString kTemplateNameTooLongMessage = QStringLiteral("Template name can not exeed 100 characters.");
const QString kTemplateNameUnsafeMessage =
    QStringLiteral("Template name can not be \".\" or \"..\" and can not contain control characters.");
const QString kScheduleNameEmptyMessage = QStringLiteral("Please enter schedule account name.");
const QString kScheduleNameCharactersMessage =
    QStringLiteral("Schedule name can not contain any of the following Characters :\n  .\\/:*?<>|\"");
const QString kScheduleNameExistsMessage =
    QStringLiteral("An account with this name already exists. Please enter different name.");
const QString kScheduleNameTooLongMessage = QStringLiteral("Schedule name can not exeed 100 characters.");
const QString kScheduleNameUnsafeMessage =
    QStringLiteral("Schedule name can not contain control characters or the character `.");
const QString kTemplateNameTooLongForFileMessage = QStringLiteral("Template name is too long.");
const QString kScheduleNameTooLongForFileMessage = QStringLiteral("Schedule name is too long.");
const QString kSubjectUnsafeMessage = QStringLiteral("Subject can not contain line breaks or control characters.");

namespace {

bool HasAnyOf(const QString& text, const QString& characters)
{
    for (const QChar c : text)
        if (characters.contains(c)) return true;
    return false;
}

// Counted in UTF-16 units, as QString::size() does: 51 characters outside the basic plane are 102
// units and are refused.
constexpr qsizetype kMaxNameLength = 100;

}  // namespace

// Characters from U+0080 up pass, surrogates included; lone halves are found by
// UnstorableCharacterIn.
bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

bool TemplateNameHasForbiddenCharacter(const QString& name) { return HasAnyOf(name, QStringLiteral("\\/*|:?\"<>")); }

bool TemplateNameIsUnsafe(const QString& name)
{
    // The dots are compared with the whole name, so "..a" passes.
    return name == QLatin1String(".") || name == QLatin1String("..") || HasControlCharacter(name);
}

bool TemplateNameIsTooLong(const QString& name) { return name.size() > kMaxNameLength; }

bool ScheduleNameHasForbiddenCharacter(const QString& name) { return HasAnyOf(name, QStringLiteral("\\/*|:.?\"<>")); }

bool ScheduleNameIsUnsafe(const QString& name) { return HasControlCharacter(name) || name.contains(QChar(u'`')); }

bool ScheduleNameIsTooLong(const QString& name) { return name.size() > kMaxNameLength; }

bool NameTooLongForFileName(const QString& name)
{
    constexpr qsizetype kMaxFileNameBytes = 255;
    // The limit is on the encoded bytes, so a name within kMaxNameLength can still fail: in UTF-8,
    // 85 characters of three bytes take 255 and pass, 86 take 258 and do not.
    return QFile::encodeName(name).size() > kMaxFileNameBytes;
}

bool IsValidSubject(const QString& subject) { return !HasControlCharacter(subject); }

// Leaves *AT untouched when nothing is found, so look at it only after a non-empty result.
QString UnstorableCharacterIn(const QString& text, qsizetype* at)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        QString what;
        if (c.isNull()) {
            what = QStringLiteral("a NUL character");
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Steps over the low half of a whole pair; otherwise the next round would report it as
            // a lone one. For "a", high, low, high the pair at 1 and 2 is passed over and the high
            // half at 3 is reported.
            ++i;
            continue;
        } else if (c.isSurrogate()) {
            what = QStringLiteral("half of a surrogate pair");
        } else {
            continue;
        }
        if (at != nullptr) *at = i;
        return what;
    }
    return {};
}

QString UnstorableTextMessage(const QString& field, const QString& text)
{
    const QString what = UnstorableCharacterIn(text);
    if (what.isEmpty()) return {};
    // Both texts go into one arg() call, so a "%2" inside FIELD is not taken for a place marker.
    return QStringLiteral("%1 can not contain %2.").arg(field, what);
}

}  // namespace ok
