/*
 * Hands the command line to RunTollwick and exits with its result.
 */
#include "Tollwick/TollwickApp.h"

int main(int argc, char** argv) { return ok::tollwick::RunTollwick(argc, argv); }
