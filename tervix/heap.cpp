#include "tervix/heap.h"

#include <algorithm>

namespace tvx {

void Heap::sweep() {
    std::size_t live = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GcObject* o = objects_[i].get();
        if (o->marked) {
            o->marked = false;
            live += 64 + o->extraBytes();
            if (kept != i) objects_[kept] = std::move(objects_[i]);
            ++kept;
        }
    }
    objects_.resize(kept);
    ++collections_;
    debt_ = 0;
    // The next collection comes when the heap has grown by as much as survived (at least 8 MB),
    // so the collector's work stays proportional to allocation.
    threshold_ = std::max<std::size_t>(8u << 20, live);
}

}  // namespace tvx
