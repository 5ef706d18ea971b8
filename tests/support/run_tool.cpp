/*
 * Runs command-line tools and gives tests their output, above all to turn assembler source into
 * bytes and labels. Assemble and AssembleEach each run the assembler, the object copier and the
 * symbol lister in turn through RunTool, pass files between them in the caller's TempDir, and stop
 * at the first tool that fails. They report through GoogleTest's fatal assertions, which only
 * leave the current function, so results come back through a parameter that is filled in once the
 * tools have succeeded.
 */
#include "tests/support/run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>

extern char** environ;

namespace skarvo::test {
namespace {

// Shows up to eight bytes before the offset and eight from it on, with the byte at the offset in
// brackets. An offset equal to the size gives just the last bytes, without brackets.
std::string HexAround(const std::vector<uint8_t>& bytes, std::size_t at) {
    std::ostringstream text;
    // The offset is unsigned, so taking 8 from a smaller one would wrap round and show nothing.
    const std::size_t from = at < 8 ? 0 : at - 8;
    for (std::size_t i = from; i < bytes.size() && i < at + 8; ++i) {
        text << (i == at ? "[" : "") << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(bytes[i])
             << (i == at ? "] " : " ");
    }
    return text.str();
}

}  // namespace

// A file that cannot be opened reads as an empty string, where ReadFileBytes throws.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ToolResult RunTool(const std::vector<std::string>& args, const std::string& messagesPath) {
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the spawn call. At least the
    // program name must be given, as argv[0] is what gets looked up.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order added: standard output is opened on the file first, then
    // standard error is made a copy of it. The two share one file position, so neither overwrites
    // the other's text.
    posix_spawn_file_actions_addopen(&actions, 1, messagesPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    ToolResult result;
    // posix_spawnp returns the error number itself rather than setting errno. Status stays -1
    // here, so a caller that only checks for status 0 also sees the failure.
    if (spawned != 0) {
        result.Messages = std::strerror(spawned);
        return result;
    }
    result.Started = true;
    int raw = 0;
    // A signal can interrupt the wait while the tool still runs; the messages are complete only
    // once it has ended.
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal is reported as a shell does it: signal 9 gives 137.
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
    // Warnings fail the test too, but do not stop it, so the bytes and labels are still collected.
    EXPECT_EQ(as.Messages, "") << Slurp(source);
    const ToolResult copy = RunTool({ObjCopy, "-O", "binary", "-j", ".text", object, bytes}, dir.File("objcopy.txt"));
    ASSERT_EQ(copy.Status, 0) << copy.Messages;
    // Undefined symbols have no value column, and would throw the three-column reading below out
    // of step.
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

// Joins the sources into one file with a section and an end label for each, assembles it once,
// then splits the result again by section. Labels of all sources share one namespace.
void AssembleEach(const std::vector<std::string>& sources, const TempDir& dir, AssembledEach& out) {
    // The leading newline ties the match to the start of a line; the section line put before each
    // source provides it even for a definition on the source's first line.
    constexpr std::string_view bitmaskSymbol = "\nx\tequ\t-1\n";
    std::string all;
    std::vector<std::size_t> firstLines;  // of each source in the whole text, counted from 1
    std::size_t lines = 0;
    bool bitmaskSymbolDefined = false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // The label at the end gives the source's length: the assembler pads
        // a section to an even length when it switches to the next.
        std::string text = "\tsection\tcase" + std::to_string(i) + "\n" + sources[i];
        if (!text.ends_with('\n')) text += '\n';
        text += "caseend" + std::to_string(i) + "\n";
        if (const std::size_t at = text.find(bitmaskSymbol); at != std::string::npos) {
            // The newline before the definition stays and the definition becomes an empty line, so
            // later lines of the source keep their numbers.
            if (bitmaskSymbolDefined) text.replace(at + 1, bitmaskSymbol.size() - 1, "\n");
            bitmaskSymbolDefined = true;
        }
        firstLines.push_back(lines + 2);
        lines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        all += text;
    }
    const std::string source = dir.File("all.asm");
    WriteFileBytes(source, std::vector<uint8_t>(all.begin(), all.end()));
    const std::string object = dir.File("all.o");
    const ToolResult as = RunTool({Assembler, "--mri", "-o", object, source}, dir.File("as.txt"));
    if (as.Status != 0 || !as.Messages.empty()) {
        // "all.asm:123: Error: ...": the first message with a line names its source.
        std::size_t failed = 0;
        std::istringstream messages(as.Messages);
        for (std::string message; std::getline(messages, message);) {
            const char* const number = message.c_str() + source.size() + 1;
            // The assembler's heading names the file without a line number, so it is passed over.
            if (!message.starts_with(source + ":") || std::isdigit(static_cast<unsigned char>(*number)) == 0) continue;
            const auto after =
                std::upper_bound(firstLines.begin(), firstLines.end(), std::strtoull(number, nullptr, 10));
            failed = static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - firstLines.begin() - 1, 0));
            break;
        }
        FAIL() << "the assembler refused source " << failed << ":\n"
               << as.Messages << "\nsource " << failed << ":\n"
               << sources[failed];
    }
    std::vector<std::string> copy = {ObjCopy};
    for (std::size_t i = 0; i < sources.size(); ++i) {
        copy.push_back("--dump-section");
        copy.push_back("case" + std::to_string(i) + "=" + dir.File("case" + std::to_string(i) + ".bin"));
    }
    copy.push_back(object);
    // Without an output file objcopy would rewrite all.o, which the symbol lister still has to
    // read.
    copy.push_back(dir.File("copy.o"));
    const ToolResult copied = RunTool(copy, dir.File("objcopy.txt"));
    ASSERT_EQ(copied.Status, 0) << copied.Messages;
    const ToolResult symbols = RunTool({SymbolLister, "--defined-only", object}, dir.File("nm.txt"));
    ASSERT_EQ(symbols.Status, 0) << symbols.Messages;
    std::map<std::string, uint64_t> labels;
    std::istringstream listed(symbols.Messages);
    std::string value;
    std::string kind;
    std::string name;
    while (listed >> value >> kind >> name) labels[name] = std::stoull(value, nullptr, 16);
    out.Bytes.clear();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::vector<uint8_t> bytes = ReadFileBytes(dir.File("case" + std::to_string(i) + ".bin"));
        const std::string end = "caseend" + std::to_string(i);
        ASSERT_TRUE(labels.contains(end)) << "source " << i << " has no end:\n" << sources[i];
        // resize would fill up with zeros if the label lay beyond the dumped bytes, so that is
        // ruled out first.
        ASSERT_LE(labels[end], bytes.size());
        // Cuts off the padding: a source of 3 bytes is dumped as 4, but its end label stands at 3.
        bytes.resize(labels[end]);
        out.Bytes.push_back(std::move(bytes));
        labels.erase(end);
    }
    out.Labels.clear();
    for (const auto& [label, offset] : labels) out.Labels.insert(label);
}

// The statements are pasted in as they are, so they must end with a newline. In save, fclose comes
// first in the return expression so that the file is closed even after a short write. Only the low
// eight bits of `failed` reach the parent as exit status.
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

// When one string is the start of the other, the offset is the shorter length: 01 02 against 01 02
// 03 differs at offset 2, and only the longer dump has a bracketed byte.
std::string FirstDifference(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return std::to_string(actual.size()) + " bytes against " + std::to_string(expected.size()) +
           "; first difference at offset " + std::to_string(at) + "\n  actual:   " + HexAround(actual, at) +
           "\n  expected: " + HexAround(expected, at);
}

}  // namespace skarvo::test
