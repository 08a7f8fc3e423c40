// The processors on Windows: its scheduler puts a new thread on an idle processor.
#include "system/processors.hpp"

namespace quarlow::system::processors {

int current() {
    return -1;
}

void move_off(int) {}

} // namespace quarlow::system::processors
