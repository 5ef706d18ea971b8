#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace skarvo::test {

struct ToolResult {
    bool Started = false;
    int Status = -1;
    std::string Messages;  // what the tool wrote to standard output and error
};

// Runs a program found on PATH without a shell, so that no name or path needs
// quoting; its messages go through messagesPath.
ToolResult RunTool(const std::vector<std::string>& args, const std::string& messagesPath);

// Fails (never skips) when a tool is missing: the test command installs the
// Debian package named.
void RequireTool(const char* name, const char* package);

std::string Slurp(const std::string& path);

// The 68000 cross tools that turn assembler source into the bytes it declares.
inline constexpr const char* Assembler = "m68k-linux-gnu-as";
inline constexpr const char* ObjCopy = "m68k-linux-gnu-objcopy";
inline constexpr const char* SymbolLister = "m68k-linux-gnu-nm";

// Assembler source put through the assembler in Motorola (MRI) syntax: the
// bytes of its section and the offset of every label.
struct Assembled {
    std::vector<uint8_t> Bytes;
    std::map<std::string, uint64_t> Labels;
};
// Fails the test, with the assembler's messages and the source, when the
// source does not assemble cleanly.
void Assemble(const std::string& source, const TempDir& dir, Assembled& out);

// Many assembler sources put through one assembler run, each in a section of
// its own: the bytes of each section, in the order of sources, and every
// label defined. Only the first definition of the bitmask symbol x is kept, as
// the assembler refuses a second and each file with a bitmask defines it.
// Fails the test, naming the source, when one does not assemble cleanly.
struct AssembledEach {
    std::vector<std::vector<uint8_t>> Bytes;
    std::set<std::string> Labels;
};
void AssembleEach(const std::vector<std::string>& sources, const TempDir& dir, AssembledEach& out);

// A C program that includes the given lines, then runs the given statements
// in main, which may call save(path, bytes, size) and set bits of `failed`,
// the program's exit status.
std::string CProgram(const std::string& includes, const std::string& statements);

// The first bytes where two byte strings differ, in hex, for a failure message.
std::string FirstDifference(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected);

}  // namespace skarvo::test
