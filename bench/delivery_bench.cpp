#include "sections.h"

namespace kxbench {

void RunDelivery(const Options&, Table& table) {
    table.Note("delivery: not built yet");
}

}  // namespace kxbench
