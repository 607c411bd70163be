// Small text helpers shared by the compiler, the VM and the built-ins.
#pragma once

#include <string>
#include <string_view>

namespace tvx {

// The two cases of an ASCII letter are 32 apart ('a' is 97, 'A' is 65); bytes outside a to z pass
// unchanged.
inline char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

inline std::string upperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upperChar(c);
    return out;
}

inline std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerChar(c);
    return out;
}

inline bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Folding keeps the length, so texts of different sizes cannot match, and the loop may index b
    // by a's size.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperChar(a[i]) != upperChar(b[i])) return false;
    return true;
}

}  // namespace tvx
