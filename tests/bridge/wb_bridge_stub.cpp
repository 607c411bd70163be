// A stand-in for the front end's bridge library: a loadable module offering the message function
// by name, as the development environment's bridge does, and keeping the last message it got.
#include <cstring>

namespace {

char lastMessage[256];
int calls = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) void WBWriteMessage(const char* message,
                                                                      const char*) {
    std::strncpy(lastMessage, message ? message : "", sizeof lastMessage - 1);
    ++calls;
}

extern "C" __attribute__((visibility("default"))) const char* WBStubLastMessage() {
    return lastMessage;
}

extern "C" __attribute__((visibility("default"))) int WBStubCalls() { return calls; }
