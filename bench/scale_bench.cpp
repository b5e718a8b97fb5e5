#include "sections.h"

namespace kxbench {

void RunScale(const Options&, Table& table) {
    table.Note("scale: not built yet");
}

}  // namespace kxbench
