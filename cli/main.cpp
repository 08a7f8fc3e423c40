/*
 * Hands the command line to quarlow::run and returns its result as the exit status.
 */
#include "cli/run.hpp"

int main(int argc, char** argv) {
    return quarlow::run(argc, argv);
}
