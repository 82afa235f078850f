/*
 * Gives OK_PROGRAM_DIR when it holds text; set but empty counts as unset.
 */
#include "support/BuiltPrograms.h"

namespace ok::test {

QString BuiltProgramFolder()
{
    const QString folder = qEnvironmentVariable("OK_PROGRAM_DIR");
    return folder.isEmpty() ? QStringLiteral(OK_BUILT_PROGRAM_FOLDER) : folder;
}

}  // namespace ok::test
