// What the numbers were measured on, for the head of the table.
#pragma once

#include <string>

namespace id3perf {

// One line: CPU model, cores online, kernel, compiler and the peers' versions.
std::string MachineDescription();

}  // namespace id3perf
