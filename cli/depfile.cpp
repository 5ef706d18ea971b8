#include "cli/depfile.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/error.h"
#include "cli/make_escape.h"
#include "output/output_file.h"

namespace skarvo::cli {
namespace {

// The names escaped, each once.
std::vector<std::string> RuleNames(const std::vector<std::string>& names, MakeNamePlace place) {
    std::vector<std::string> escaped;
    std::set<std::string> seen;
    for (const std::string& name : names) {
        if (seen.insert(name).second) escaped.push_back(MakeEscaped(name, place));
    }
    return escaped;
}

// Make reads a rule whose first prerequisite holds '=' as a variable's value
// for the targets: one without goes first.
void PutPlainNameFirst(std::vector<std::string>& names, const std::string& firstName) {
    const auto plain = std::find_if(names.begin(), names.end(),
                                    [](const std::string& name) { return name.find('=') == std::string::npos; });
    if (plain == names.end()) {
        throw Error(firstName,
                    "cannot be named in a depfile: make reads a rule whose every prerequisite holds '=' "
                    "as a variable");
    }
    std::rotate(names.begin(), plain, plain + 1);
}

// A depfile named as one of the run's own files would replace it: a list or
// an image lost to a slip of the command line.
void CheckNotAmong(const std::string& path, const std::vector<std::string>& targets,
                   const std::vector<std::string>& prerequisites) {
    const auto normal = [](const std::string& name) {
        return std::filesystem::absolute(name).lexically_normal().string();
    };
    const std::string depfile = normal(path);
    for (const std::vector<std::string>* names : {&targets, &prerequisites}) {
        for (const std::string& name : *names) {
            if (normal(name) == depfile) {
                throw Error(path, "is " + std::string(names == &targets ? "an output" : "an input") +
                                      " of the run: the depfile would replace it");
            }
        }
    }
}

}  // namespace

void WriteDepfile(const std::string& path, const std::vector<std::string>& targets,
                  const std::vector<std::string>& prerequisites, TemporaryFiles& temporaries) {
    CheckNotAmong(path, targets, prerequisites);
    std::string text;
    if (!targets.empty()) {
        // The depfile first: a build system that reads it can take it as the
        // step's stamp, written after everything else, and make, which
        // includes it, makes it again when a prerequisite changes.
        std::vector<std::string> named{path};
        named.insert(named.end(), targets.begin(), targets.end());
        // A name on each line, as a long rule is easier to read so.
        const std::vector<std::string> outputs = RuleNames(named, MakeNamePlace::Target);
        for (std::size_t i = 0; i < outputs.size(); ++i) text += (i == 0 ? "" : " \\\n ") + outputs[i];
        text += ":";
        std::vector<std::string> inputs = RuleNames(prerequisites, MakeNamePlace::Prerequisite);
        if (!inputs.empty()) PutPlainNameFirst(inputs, prerequisites.front());
        for (const std::string& input : inputs) text += " \\\n " + input;
        text += "\n";
    }
    OutputFile file(path, {}, &temporaries);
    file.WriteAll(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const TemporaryFiles::Pass naming(&temporaries);
    file.Commit();
}

}  // namespace skarvo::cli
