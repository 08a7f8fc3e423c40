// Which processor a thread runs on, for a run that splits its work over two threads: each on a
// processor of its own, where the process may run on two.
#pragma once

namespace quarlow::system::processors {

// The processor the calling thread runs on now; -1 where the system does not say.
int current();

// Where the calling thread runs on processor and may run on another, moves it to one of those,
// and then lets it run wherever it could before. A thread just made then works beside the one
// that made it, on processor, instead of taking turns with it: a scheduler may put the new
// thread beside its maker while other processors are idle (a virtual machine's scheduler takes
// its idle processors as busy), and leave it there. Nothing where the system has no such call.
void move_off(int processor);

} // namespace quarlow::system::processors
