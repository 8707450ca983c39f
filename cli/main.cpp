#include "cli/cli.h"

int main(int argc, char** argv) { return orvix::cli::Main(argc, argv); }
