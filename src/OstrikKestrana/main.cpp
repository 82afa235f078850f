/*
 * Hands the command line to RunKestrana and returns its result as exit code.
 */
#include "OstrikKestrana/shell/KestranaApp.h"

int main(int argc, char** argv) { return ok::console::RunKestrana(argc, argv); }
