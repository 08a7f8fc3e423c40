/*
 * Passes the process arguments to run_quarlow_info and exits with its status.
 */
#include "cli/quarlow_info/quarlow_info.hpp"

int main(int argc, char** argv) {
    return quarlow::cli::run_quarlow_info(argc, argv);
}
