/*
 * Passes the command line on; the status it returns becomes the process's.
 */
#include "cli/quarlow.hpp"

int main(int argc, char** argv) {
    return quarlow::run_quarlow(argc, argv);
}
