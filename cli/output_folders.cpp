/*
 * Works out, from raw arguments and without parsing options, the folders in which a command's
 * temporary files could lie. Both entry points gather candidate output names in a set, one through
 * NameSprite and the other by cutting up the argument text, and FoldersOf then reduces the names
 * to their folders.
 */
#include "cli/output_folders.h"

#include <set>

#include "job/sprite_names.h"
#include "output/output_file.h"

namespace skarvo::cli {
namespace {

std::vector<std::string> FoldersOf(const std::set<std::string>& outputs) {
    std::set<std::string> folders;
    for (const std::string& output : outputs) folders.insert(TemporaryFolderFor(output));
    // The set has merged equal folders, so the vector is sorted and free of duplicates.
    return {folders.begin(), folders.end()};
}

}  // namespace

std::vector<std::string> ConvertOutputFolders(const std::vector<std::string>& args) {
    // Every output name an argument could give, whichever the options are.
    std::set<std::string> outputs;
    ConversionSettings settings;
    for (const std::string& arg : args) {
        for (const OutputFormat format : {OutputFormat::Binary, OutputFormat::Asm, OutputFormat::C}) {
            for (const bool underscore : {false, true}) {
                // BinaryOutput and CSource become true and false for Binary, false and false for
                // Asm, true and true for C.
                settings.BinaryOutput = format != OutputFormat::Asm;
                settings.CSource = format == OutputFormat::C;
                settings.UnderscoreSeparator = underscore;
                const SpriteNames names = NameSprite(arg, settings);
                outputs.insert(names.OutputPath);
                if (!names.HeaderPath.empty()) outputs.insert(names.HeaderPath);
            }
        }
    }
    return FoldersOf(outputs);
}

std::vector<std::string> DecodeOutputFolders(const std::vector<std::string>& args) {
    // A sprite's own name with ".png", or the value of -o in any of its spellings.
    std::set<std::string> outputs;
    for (const std::string& arg : args) {
        outputs.insert(arg);
        outputs.insert(arg + ".png");
        // Cuts at the first =, so --x=a/b=c.png adds a/b=c.png.
        if (const auto equals = arg.find('='); equals != std::string::npos) outputs.insert(arg.substr(equals + 1));
        if (arg.starts_with("-o")) outputs.insert(arg.substr(2));
    }
    return FoldersOf(outputs);
}

}  // namespace skarvo::cli
