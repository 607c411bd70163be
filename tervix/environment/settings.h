// The program's settings: the 50 entries Set(n [, value]) reads and writes. The runtime
// uses 1 EXACT, 3 DECIMALS, 4 DATEFORMAT, 5 EPOCH, 7 DEFAULT, 11 DELETED and 40 CENTURY
// (they start at their defaults and accept only values of their kind); every other entry
// keeps whatever is set (NIL at first).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tervix/environment/env_value.h"

namespace tvx::env {

inline constexpr std::size_t kSettingCount = 50;

enum Setting : std::size_t {
    kSetExact = 1,
    kSetDecimals = 3,
    kSetDateFormat = 4,
    kSetEpoch = 5,
    kSetDefault = 7,
    kSetDeleted = 11,
    kSetCentury = 40
};

// The name of setting n ("EXACT"); "" for the numbers without a name and out of 1 to 50.
std::string_view settingName(std::size_t n);
// The number of a setting name (letter case ignored), 0 when no setting has it.
std::size_t settingNumber(std::string_view name);

// Checks a value for setting n and brings it to its stored form (a fraction cut, "ON" as
// .T.); answers the error when setting n does not exist or refuses the value.
std::optional<EnvError> normalizeSetting(std::int64_t n, EnvValue& value,
                                         const std::string& operation = "Set");

class Settings {
public:
    Settings();

    // Setting n, or NIL when there is no setting n (see inRange).
    const EnvValue& get(std::size_t n) const;
    static bool inRange(std::int64_t n) {
        return n >= 1 && n <= static_cast<std::int64_t>(kSettingCount);
    }

    // Sets setting n and answers the former value. A setting the runtime uses takes only a
    // value of its kind: a logical (or the text "ON" / "OFF") for EXACT, DELETED and
    // CENTURY, a whole number 0 to 20 for DECIMALS and 0 to 9999 for EPOCH (a fraction is
    // cut), a text for DATEFORMAT and DEFAULT. Out of range or of the wrong kind: an error
    // and nothing changes.
    SetOutcome set(std::int64_t n, const EnvValue& value, const std::string& operation = "Set");

    // The settings the runtime uses, read typed.
    bool exact() const;
    int decimals() const;
    std::string dateFormat() const;
    int epoch() const;
    std::string defaultFolder() const;
    bool deleted() const;
    bool century() const;

private:
    std::array<EnvValue, kSettingCount + 1> values_;  // index 0 unused
};

}  // namespace tvx::env
