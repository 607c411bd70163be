// The far end of a raw round trip, for the kernel benchmarks' baseline: a process of its own,
// like a debuggee, that reads requests of a fixed size from descriptor 3 and answers each
// with a fixed number of bytes, until the other end closes.
//   kernel_bench_echo REQUEST_BYTES ANSWER_BYTES
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kSocket = 3;

bool readExactly(char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(kSocket, out + got, size - got);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(const char* bytes, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::write(kSocket, bytes + sent, size - sent);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::size_t requestBytes = std::strtoul(argv[1], nullptr, 10);
    const std::size_t answerBytes = std::strtoul(argv[2], nullptr, 10);
    if (requestBytes == 0 || answerBytes == 0) return 2;
    std::string request(requestBytes, '\0');
    const std::string answer(answerBytes, 'a');
    while (readExactly(request.data(), requestBytes))
        if (!writeAll(answer.data(), answerBytes)) break;
    return 0;
}
