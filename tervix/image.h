// Executable images: a compiled program serialised and appended to the runtime binary.
//
// Layout at the end of the file: the payload, its size (8 bytes, little endian), then the
// magic "TVXIMG01". The payload holds the source file names, every compiled routine (code,
// constants, line table, names of locals and statics, nested blocks), the classes and the
// statics' count; with debug information the file names are absolute and the image is
// marked as built for debugging.
#pragma once

#include <string>

namespace tvx {

class Runtime;

// The program loaded in `rt` as bytes.
std::string serializeProgram(const Runtime& rt, bool debug);
// Loads a program serialised by serializeProgram into a fresh runtime. Answers false (with
// a reason) for a damaged image.
bool deserializeProgram(Runtime& rt, const std::string& bytes, std::string& error);

bool hasImage(const std::string& executable);
bool loadImage(Runtime& rt, const std::string& executable, std::string& error);
// Copies the runtime binary `self` to `output` with the program appended, executable; a new file
// renamed into place, so a symbolic link at `output` is replaced and what it named stays as it was.
bool writeExecutable(const Runtime& rt, const std::string& self, const std::string& output,
                     bool debug, std::string& error);

}  // namespace tvx
