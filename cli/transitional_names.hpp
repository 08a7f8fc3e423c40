// While the programs' work moves out of cli/, its files still name the image's and the system's
// functions as they did in one namespace.
#pragma once

namespace quarlow {
namespace image {}
namespace system {}
using namespace image;
using namespace system;
} // namespace quarlow
