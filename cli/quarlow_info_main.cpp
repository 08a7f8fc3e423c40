/*
 * Passes the command line on and exits with the status that comes back.
 */
#include "cli/quarlow_info.hpp"

int main(int argc, char** argv) {
    return quarlow::run_quarlow_info(argc, argv);
}
