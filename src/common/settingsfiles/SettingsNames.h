#pragma once

#include <QString>

namespace ok {

// Template and schedule names become file names and single lines of the
// settings files. The pages run these checks in their own order, with the
// other checks of their forms between them.

// Messages (the pages show them as they stand).
extern const QString kTemplateNameEmptyMessage;       // "Please enter template name."
extern const QString kTemplateNameCharactersMessage;  // two lines, the nine characters
extern const QString kTemplateNameExistsMessage;
extern const QString kTemplateNameTooLongMessage;     // "... can not exeed 100 characters."
extern const QString kTemplateNameUnsafeMessage;      // ".", ".." or control characters
extern const QString kScheduleNameEmptyMessage;       // "Please enter schedule account name."
extern const QString kScheduleNameCharactersMessage;  // two lines, the ten characters
extern const QString kScheduleNameExistsMessage;
extern const QString kScheduleNameTooLongMessage;
extern const QString kScheduleNameUnsafeMessage;          // control characters or "`"
extern const QString kSubjectUnsafeMessage;               // line breaks or control characters
extern const QString kTemplateNameTooLongForFileMessage;  // "Template name is too long."
extern const QString kScheduleNameTooLongForFileMessage;  // "Schedule name is too long."

// True when TEXT holds a character below U+0020 or U+007F (line breaks, TAB, NUL ...).
bool HasControlCharacter(const QString& text);

// Template names: "\ / * | : ? \" < >" are refused (the characters message).
bool TemplateNameHasForbiddenCharacter(const QString& name);
// Names that could not be one file name even without those characters:
// ".", "..", or holding a control character.
bool TemplateNameIsUnsafe(const QString& name);
// More than 100 characters (100 are accepted).
bool TemplateNameIsTooLong(const QString& name);

// Schedule names: ". \ / * | : ? \" < >" are refused (the characters
// message); so "." and ".." can never be schedule names.
bool ScheduleNameHasForbiddenCharacter(const QString& name);
// A control character, or a backquote (it separates the fields of the
// scheduler's run log).
bool ScheduleNameIsUnsafe(const QString& name);
bool ScheduleNameIsTooLong(const QString& name);

// True when NAME, as a file name, takes more bytes than a file system allows
// for one (255): 100 characters outside ASCII can be 300 bytes or more.
bool NameTooLongForFileName(const QString& name);

// A mail subject must stay on its line: no control characters.
bool IsValidSubject(const QString& subject);

// What keeps TEXT from being text of a settings file, which the scheduler
// refuses to use: "a NUL character" or "half of a surrogate pair" (a lone
// high or low surrogate, as a paste can leave). Empty when TEXT holds
// neither; *AT, when given, is where the first one stands.
QString UnstorableCharacterIn(const QString& text, qsizetype* at = nullptr);
// The console's refusal of a typed value that UnstorableCharacterIn finds
// fault with, naming the FIELD as its label does; empty when TEXT is fine.
QString UnstorableTextMessage(const QString& field, const QString& text);

}  // namespace ok
