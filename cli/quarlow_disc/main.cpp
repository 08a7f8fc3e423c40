/*
 * Passes the process arguments to run_quarlow_disc and exits with its status.
 */
#include "cli/quarlow_disc/quarlow_disc.hpp"

int main(int argc, char** argv) {
    return quarlow::cli::run_quarlow_disc(argc, argv);
}
