// Layout of a variable's system data: the 12-element array in which the kernel describes a value.
#pragma once

#include <cstddef>

namespace orl {

inline constexpr std::size_t SD_NAME = 1;          // name; for an element: array name + element name
inline constexpr std::size_t SD_VALUE_TEXT = 2;    // the value as text; for an object its class name
inline constexpr std::size_t SD_TYPE = 3;          // data-type letter
inline constexpr std::size_t SD_STORAGE_TYPE = 4;  // storage-type code
inline constexpr std::size_t SD_CHANGED = 5;       // change flags (CHG_*)
inline constexpr std::size_t SD_VALID = 6;         // false when out of scope or not evaluable
inline constexpr std::size_t SD_HANDLE = 7;        // the kernel's handle of the value
inline constexpr std::size_t SD_HANDLE_TEXT = 8;   // handle text of SD_HANDLE
inline constexpr std::size_t SD_PARENT = 9;        // for a member: the object's system data
inline constexpr std::size_t SD_CONTEXT = 10;      // the kernel's context array
inline constexpr std::size_t SD_PATH = 11;         // positions and member names from SD_HANDLE
inline constexpr std::size_t SD_KERNEL = 12;       // the kernel's own; never touched
inline constexpr std::size_t SD_LENGTH = 12;

// Change flags (SD_CHANGED).
inline constexpr int CHG_VALUE = 1;
inline constexpr int CHG_TYPE = 2;
inline constexpr int CHG_VALIDITY = 4;
inline constexpr int CHG_R = 8;

}  // namespace orl
