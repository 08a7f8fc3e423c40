/*
 * Hands the command line to the disc writer and returns its status.
 */
#include "cli/quarlow_disc.hpp"

int main(int argc, char** argv) {
    return quarlow::run_quarlow_disc(argc, argv);
}
