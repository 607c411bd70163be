/*
 * Holds the numbered settings and makes sure that those the runtime uses keep a fixed type. A new
 * value goes from set() through normalizeSetting(), which refuses it or turns it into its stored
 * form, and only then reaches the table. The typed getters at the end read the table without
 * checks of their own: they rely on the constructor's defaults and on that one path for writing.
 * Settings without a rule take any value as given.
 */
#include "tervix/environment/settings.h"

#include <cmath>

namespace tvx::env {

namespace {

// The position in this list is the setting number, so an entry can't be inserted or dropped
// without renumbering those after it. Empty texts hold the places of numbers that have no name,
// such as 13 and 38.
constexpr std::array<std::string_view, kSettingCount + 1> kNames = {"",
                                                                    "EXACT",
                                                                    "FIXED",
                                                                    "DECIMALS",
                                                                    "DATEFORMAT",
                                                                    "EPOCH",
                                                                    "PATH",
                                                                    "DEFAULT",
                                                                    "EXCLUSIVE",
                                                                    "SOFTSEEK",
                                                                    "UNIQUE",
                                                                    "DELETED",
                                                                    "CANCEL",
                                                                    "",
                                                                    "TYPEAHEAD",
                                                                    "COLOR",
                                                                    "CURSOR",
                                                                    "CONSOLE",
                                                                    "ALTERNATE",
                                                                    "ALTFILE",
                                                                    "DEVICE",
                                                                    "EXTRA",
                                                                    "EXTRAFILE",
                                                                    "PRINTER",
                                                                    "PRINTFILE",
                                                                    "MARGIN",
                                                                    "BELL",
                                                                    "CONFIRM",
                                                                    "ESCAPE",
                                                                    "INSERT",
                                                                    "EXIT",
                                                                    "INTENSITIY",
                                                                    "SCOREBOARD",
                                                                    "DELIMITERS",
                                                                    "DELIMCHARS",
                                                                    "WRAP",
                                                                    "MESSAGE",
                                                                    "MCENTER",
                                                                    "",
                                                                    "",
                                                                    "CENTURY",
                                                                    "",
                                                                    "",
                                                                    "CHARSET",
                                                                    "HANDLEEVENT",
                                                                    "DEVTIMEOUT",
                                                                    "ACCELERATORS",
                                                                    "COLORMODE",
                                                                    "OPTIMIZE",
                                                                    "RUSHMORE",
                                                                    "SMARTFILTER"};

// Folds only the letters a to z, whatever the locale; other bytes, such as those of UTF-8 letters,
// must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

EnvError argumentError(const std::string& op, std::string_view what) {
    return EnvError{1, "argument error: " + std::string(what), op, "BASE"};
}

// A logical, or "ON" / "OFF" (any case, blanks around ignored).
std::optional<bool> asSwitch(const EnvValue& v) {
    // get_if gives a null pointer when the value holds another type, so numbers and NIL fall
    // through to nullopt: 1 and 0 are not taken as switches. " on " is trimmed to "on" and gives
    // true, while a text of blanks alone matches neither word.
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    if (const std::string* s = std::get_if<std::string>(&v)) {
        std::string_view t = *s;
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        if (equalsIgnoringCase(t, "ON")) return true;
        if (equalsIgnoringCase(t, "OFF")) return false;
    }
    return std::nullopt;
}

// Drops the fraction towards zero before the range is checked, so with the range 0 to 20 a value
// of 20.9 passes as 20 and 21 is refused.
std::optional<double> asWhole(const EnvValue& v, double low, double high) {
    const double* d = std::get_if<double>(&v);
    // NaN has to be stopped here, because both range comparisons below are false for it and it
    // would pass as a valid number.
    if (d == nullptr || !std::isfinite(*d)) return std::nullopt;
    const double whole = std::trunc(*d);
    if (whole < low || whole > high) return std::nullopt;
    return whole;
}

}  // namespace

std::string_view settingName(std::size_t n) { return n <= kSettingCount ? kNames[n] : ""; }

std::size_t settingNumber(std::string_view name) {
    // Without this an empty name would match the first unnamed slot and answer 13.
    if (name.empty()) return 0;
    for (std::size_t n = 1; n <= kSettingCount; ++n)
        if (equalsIgnoringCase(kNames[n], name)) return n;
    return 0;
}

// Gives a default to each setting that has a typed getter. A new getter needs its default here and
// its case in normalizeSetting(), since std::get throws std::bad_variant_access when the slot
// holds another type.
Settings::Settings() {
    values_[kSetExact] = false;
    values_[kSetDecimals] = 2.0;
    // The text is built as std::string explicitly, because under older variant rules a bare
    // literal converts to bool rather than to the text alternative.
    values_[kSetDateFormat] = std::string("yyyy-mm-dd");
    values_[kSetEpoch] = 1900.0;
    values_[kSetDefault] = std::string();
    values_[kSetDeleted] = false;
    values_[kSetCentury] = true;
}

const EnvValue& Settings::get(std::size_t n) const {
    // A number out of range answers slot 0 instead of failing, unlike set(), which reports a bound
    // error.
    return n >= 1 && n <= kSettingCount ? values_[n] : values_[0];
}

// Checks `value` and rewrites it in place to the form the table keeps. On an error it is left as
// it came, since each assignment follows its check.
std::optional<EnvError> normalizeSetting(std::int64_t n, EnvValue& value, const std::string& op) {
    // Must come before the cast below: a negative number would become a huge index.
    if (!Settings::inRange(n))
        return EnvError{2, "bound error: setting " + std::to_string(n) + " (settings are 1 to 50)",
                        op, "BASE"};
    const auto index = static_cast<std::size_t>(n);
    const std::string name(settingName(index));
    switch (index) {
        case kSetExact:
        case kSetDeleted:
        case kSetCentury: {
            const auto b = asSwitch(value);
            if (!b) return argumentError(op, name + " takes .T., .F., \"ON\" or \"OFF\"");
            // Stores the logical even when the caller gave a text, so "off" is kept as .F. and
            // exact(), deleted() and century() can read a bool.
            value = *b;
            return std::nullopt;
        }
        case kSetDecimals: {
            const auto w = asWhole(value, 0, 20);
            if (!w) return argumentError(op, name + " takes a number 0 to 20");
            // Stores the truncated number, not the one given: 2.7 becomes 2, and decimals() can
            // convert it to int without loss.
            value = *w;
            return std::nullopt;
        }
        case kSetEpoch: {
            const auto w = asWhole(value, 0, 9999);
            if (!w) return argumentError(op, name + " takes a year 0 to 9999");
            value = *w;
            return std::nullopt;
        }
        case kSetDateFormat:
        case kSetDefault:
            // Only the type is checked; the text itself is kept unchanged, blanks included.
            if (!std::holds_alternative<std::string>(value))
                return argumentError(op, name + " takes a text");
            return std::nullopt;
        default:
            return std::nullopt;  // kept as given
    }
}

SetOutcome Settings::set(std::int64_t n, const EnvValue& value, const std::string& op) {
    SetOutcome out;
    // Works on a copy, because the check may rewrite the value and the caller's own must stay as
    // it is.
    EnvValue stored = value;
    out.error = normalizeSetting(n, stored, op);
    // On an error the table is untouched and `former` stays NIL, so callers need ok() to tell this
    // from a setting that held NIL.
    if (out.error) return out;
    const auto index = static_cast<std::size_t>(n);
    // The old value has to be taken before the slot is overwritten. Setting DECIMALS to 4.9 on a
    // fresh table answers 2 and leaves 4 stored.
    out.former = values_[index];
    values_[index] = std::move(stored);
    return out;
}

bool Settings::exact() const { return std::get<bool>(values_[kSetExact]); }
int Settings::decimals() const { return static_cast<int>(std::get<double>(values_[kSetDecimals])); }
// Answers a copy, so the text stays valid when the setting is changed later.
std::string Settings::dateFormat() const { return std::get<std::string>(values_[kSetDateFormat]); }
int Settings::epoch() const { return static_cast<int>(std::get<double>(values_[kSetEpoch])); }
std::string Settings::defaultFolder() const { return std::get<std::string>(values_[kSetDefault]); }
bool Settings::deleted() const { return std::get<bool>(values_[kSetDeleted]); }
bool Settings::century() const { return std::get<bool>(values_[kSetCentury]); }

}  // namespace tvx::env
