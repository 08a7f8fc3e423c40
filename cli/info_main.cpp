/*
 * Hands the command line to run_info and returns its result as the exit status.
 */
#include "cli/info.hpp"

int main(int argc, char** argv) {
    return quarlow::run_info(argc, argv);
}
