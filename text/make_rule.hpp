// A rule in make's syntax, as compilers write one for the build tool (a depfile), which GNU make
// and ninja read alike: the targets and a colon on the first line, each prerequisite on a line of
// its own after a backslash that ends the line before, then an empty rule of each prerequisite
// (a line of its name and a colon), so that make takes one that is gone as changed instead of
// stopping at it. A name is written so that both read it back as it is: a space as "\ " (the
// backslashes before it doubled), "#" as "\#", ":" as "\:", "$" as "$$"; "my files/a#b.bin" is
// "my\ files/a\#b.bin". What
// neither escape can carry to both is refused (make_name_refusal).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quarlow::text {

// Why name cannot stand in such a rule so that GNU make and ninja both read it back as these bytes
// (a control character; a character one of them reads as syntax or ends a name at; a backslash
// they read otherwise; a first "~", make's home folder; a name make reads as an archive's member,
// as one of its special targets (.IGNORE) or as a suffix rule of its default suffixes (.c.o);
// "%", a pattern in a target, as every prerequisite is of its empty rule), said of the name;
// empty where it can.
std::string make_name_refusal(std::string_view name);

// The rule of targets on prerequisites, each prerequisite once, every name one that
// make_name_refusal takes.
std::string make_rule_text(std::span<const std::string> targets,
                           std::span<const std::string> prerequisites);

} // namespace quarlow::text
