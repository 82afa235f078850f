#pragma once

#include <QString>

namespace ok {

// TEXT with every control character (C0, DEL, C1, the line and paragraph
// separators) written as a visible escape: "\n" as "\x0a", U+2028 as
// "\u2028". A backslash is doubled, so the escapes cannot be faked. For lines
// of a trace or log that hold names from the directory or the settings: such
// a name cannot start a line of its own or hide what follows.
QString EscapeControlCharacters(const QString& text);

}  // namespace ok
