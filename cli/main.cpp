// diskbattle-cli: the game's engine and rules without a window.
#include <iostream>

#include "cli/app.h"

int main(int argc, char** argv) { return runCli(argc, argv, std::cout, std::cerr); }
