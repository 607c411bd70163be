// File built-ins: File, MemoRead, MemoWrit, FErase. Failures are answers, not errors.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tervix/builtins/builtins.h"

namespace tvx {
namespace {

Value fileF(NativeContext& c) {
    std::error_code ec;
    return Value::logical(std::filesystem::exists(std::string(c.text(1)), ec));
}

// MemoRead(name): the file's bytes; "" when it cannot be read.
Value memoRead(NativeContext& c) {
    std::ifstream in(std::string(c.text(1)), std::ios::binary);
    if (!in) return c.newText("");
    std::error_code ec;
    const auto size = std::filesystem::file_size(std::string(c.text(1)), ec);
    if (!ec) c.checkTextLength(static_cast<double>(size));
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return c.newText(data);
}

Value memoWrit(NativeContext& c) {
    std::ofstream out(std::string(c.text(1)), std::ios::binary | std::ios::trunc);
    if (!out) return Value::logical(false);
    const std::string_view data = c.text(2);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    return Value::logical(static_cast<bool>(out));
}

Value fErase(NativeContext& c) {
    return Value::number(std::remove(std::string(c.text(1)).c_str()) == 0 ? 0 : -1);
}

}  // namespace

void addFileBuiltins(NativeTable& t) {
    t.add("FILE", fileF);
    t.add("MEMOREAD", memoRead);
    t.add("MEMOWRIT", memoWrit);
    t.add("FERASE", fErase);
}

}  // namespace tvx
