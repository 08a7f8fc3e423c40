/*
 * Hands the command line to run_quarlow and returns its exit status.
 */
#include "cli/quarlow/quarlow.hpp"

int main(int argc, char** argv) {
    return quarlow::cli::run_quarlow(argc, argv);
}
