// File names of tables: the ".dbf" extension, the DEFAULT folder and the default alias.
#pragma once

#include <string>
#include <string_view>

namespace tvx::tables {

// The file a table name means: ".dbf" added when the name's last part has no extension, and
// `defaultFolder` (the DEFAULT setting) put before a relative name when it is not empty.
std::string tablePath(std::string_view name, std::string_view defaultFolder);

// A table's default alias: its file name without folder and extension, upper case.
std::string defaultAlias(std::string_view path);

// Upper case of ASCII letters (aliases and field names ignore case).
std::string upperAscii(std::string_view s);

}  // namespace tvx::tables
