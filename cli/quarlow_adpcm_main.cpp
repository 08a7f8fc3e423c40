/*
 * Hands the command line to quarlow::run_quarlow_adpcm and returns its exit status.
 */
#include "cli/quarlow_adpcm.hpp"

int main(int argc, char** argv) {
    return quarlow::run_quarlow_adpcm(argc, argv);
}
