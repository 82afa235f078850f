#pragma once

#include <QString>

namespace ok::test {

// The folder where the build puts the programs and what ships beside them:
// OK_PROGRAM_DIR (set by CTest), else the build's bin folder.
QString BuiltProgramFolder();

}  // namespace ok::test
