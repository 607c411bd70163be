// The program's locale entries: the 80 entries SetLocale(n [, value]) reads and writes,
// filled at start from the C library's locale of the environment (LANG, LC_ALL, ...).
// Entries named NLS_I... hold numbers, the others texts; number 7 has no name and holds NIL.
// A value set later is kept as given (the runtime itself does not read these entries).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tervix/environment/env_value.h"

namespace tvx::env {

inline constexpr std::size_t kLocaleCount = 80;

// The name of locale entry n ("NLS_SDECIMAL"); "" for 7 and out of 1 to 80.
std::string_view localeName(std::size_t n);
// The number of a locale entry name (letter case ignored), 0 when no entry has it.
std::size_t localeNumber(std::string_view name);

class LocaleTable {
public:
    // Filled from the locale the environment names; "C" when that one is not installed.
    static LocaleTable fromEnvironment();
    // Filled from the named locale ("C", "de_DE.UTF-8", "" for the environment's); "C" when
    // that one is not installed.
    static LocaleTable fromLocale(const char* name);

    const EnvValue& get(std::size_t n) const;
    static bool inRange(std::int64_t n) {
        return n >= 1 && n <= static_cast<std::int64_t>(kLocaleCount);
    }
    // Sets entry n to any value and answers the former one; out of 1 to 80 is an error.
    SetOutcome set(std::int64_t n, const EnvValue& value,
                   const std::string& operation = "SetLocale");

private:
    std::array<EnvValue, kLocaleCount + 1> values_;  // index 0 unused
};

}  // namespace tvx::env
