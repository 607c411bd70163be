// Registry of the class objects created, so that one-time creation can be checked.
#include "orldapi/core/class_object.h"

#include <map>
#include <mutex>

namespace orl {
namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, int>& registry() {
    static std::map<std::string, int> created;
    return created;
}

}  // namespace

ClassObject::ClassObject(std::string name) : name_(std::move(name)) {
    const std::lock_guard<std::mutex> lock(registryMutex());
    ++registry()[name_];
}

ClassObject::~ClassObject() = default;

int classObjectsCreated(const std::string& name) {
    const std::lock_guard<std::mutex> lock(registryMutex());
    const auto found = registry().find(name);
    return found == registry().end() ? 0 : found->second;
}

}  // namespace orl
