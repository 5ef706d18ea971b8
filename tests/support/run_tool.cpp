#include "tests/support/run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>

extern char** environ;

namespace skarvo::test {
namespace {

std::string HexAround(const std::vector<uint8_t>& bytes, std::size_t at) {
    std::ostringstream text;
    const std::size_t from = at < 8 ? 0 : at - 8;
    for (std::size_t i = from; i < bytes.size() && i < at + 8; ++i) {
        text << (i == at ? "[" : "") << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(bytes[i])
             << (i == at ? "] " : " ");
    }
    return text.str();
}

}  // namespace

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ToolResult RunTool(const std::vector<std::string>& args, const std::string& messagesPath) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, messagesPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    ToolResult result;
    if (spawned != 0) {
        result.Messages = std::strerror(spawned);
        return result;
    }
    result.Started = true;
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    result.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.Messages = Slurp(messagesPath);
    return result;
}

void RequireTool(const char* name, const char* package) {
    TempDir dir;
    const ToolResult result = RunTool({name, "--version"}, dir.File("version.txt"));
    ASSERT_TRUE(result.Started && result.Status == 0)
        << name << " cannot be run (" << result.Messages << "); install the Debian package " << package
        << ", as scripts/install-deps test does";
}

void Assemble(const std::string& source, const TempDir& dir, Assembled& out) {
    const std::string object = dir.File("assembled.o");
    const std::string bytes = dir.File("assembled.bin");
    const ToolResult as = RunTool({Assembler, "--mri", "-o", object, source}, dir.File("as.txt"));
    ASSERT_EQ(as.Status, 0) << "the assembler refused the source:\n" << as.Messages << "\n" << Slurp(source);
    EXPECT_EQ(as.Messages, "") << Slurp(source);
    const ToolResult copy = RunTool({ObjCopy, "-O", "binary", "-j", ".text", object, bytes}, dir.File("objcopy.txt"));
    ASSERT_EQ(copy.Status, 0) << copy.Messages;
    const ToolResult symbols = RunTool({SymbolLister, "--defined-only", object}, dir.File("nm.txt"));
    ASSERT_EQ(symbols.Status, 0) << symbols.Messages;
    out.Bytes = ReadFileBytes(bytes);
    out.Labels.clear();
    // "00000018 t sp_walk_1": the value, the kind, the name.
    std::istringstream lines(symbols.Messages);
    std::string value;
    std::string kind;
    std::string name;
    while (lines >> value >> kind >> name) out.Labels[name] = std::stoull(value, nullptr, 16);
}

std::string CProgram(const std::string& includes, const std::string& statements) {
    return "#include <stdio.h>\n" + includes +
           "\n"
           "static int save(const char* path, const unsigned char* bytes, unsigned long size) {\n"
           "    FILE* file = fopen(path, \"wb\");\n"
           "    int failed;\n"
           "    if (file == NULL) return 1;\n"
           "    failed = fwrite(bytes, 1, size, file) != size;\n"
           "    return fclose(file) != 0 || failed;\n"
           "}\n"
           "\n"
           "int main(void) {\n"
           "    int failed = 0;\n" +
           statements +
           "    return failed;\n"
           "}\n";
}

std::string FirstDifference(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return std::to_string(actual.size()) + " bytes against " + std::to_string(expected.size()) +
           "; first difference at offset " + std::to_string(at) + "\n  actual:   " + HexAround(actual, at) +
           "\n  expected: " + HexAround(expected, at);
}

}  // namespace skarvo::test
