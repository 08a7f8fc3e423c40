/*
 * Hands the command line to run_quarlow_adpcm and returns its exit status.
 */
#include "cli/quarlow_adpcm/quarlow_adpcm.hpp"

int main(int argc, char** argv) {
    return quarlow::cli::run_quarlow_adpcm(argc, argv);
}
