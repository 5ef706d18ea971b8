#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_settings.h"
#include "job/sprite_names.h"

namespace skarvo {

// The settings the file of a batch at an index is converted with.
using SettingsOf = std::function<const ConversionSettings&(std::size_t file)>;

// Indexes into a batch's files: those of one group write the same output.
using FileGroup = std::vector<std::size_t>;

// Files that write the same output, whatever its spelling ("a.spr",
// "./a.spr" and "dir/../a.spr" are one file), are one group, in their order,
// so that the later one wins; the groups in the order of their first file.
std::vector<FileGroup> GroupByOutput(const std::vector<SpriteNames>& names);

// C arrays and include guards are named after the label name, so two files
// of one batch whose names would be the same cannot be used in one program.
// Gives each file the earlier one its C names clash with: the later fails,
// whatever order the files convert in. Files of one group share an output,
// which the later replaces: no clash.
std::vector<std::optional<std::size_t>> CNameClashes(const std::vector<SpriteNames>& names,
                                                     const std::vector<FileGroup>& groups,
                                                     const SettingsOf& settingsOf);

// Why a file whose C names clash with those of the earlier one fails.
std::string CNameClashReason(const SpriteNames& names, const std::string& earlier);

// The groups with the most bytes to read first (bytes by group), so that the
// last to start are small and no thread is left converting a large file
// alone while the others idle. Equal ones keep their order.
void LargestFirst(std::vector<FileGroup>& groups, const std::vector<uintmax_t>& bytes);

// The bytes of the group's files; a file that cannot be read counts as
// empty: it fails at once.
uintmax_t GroupBytes(const FileGroup& group, const std::vector<std::string>& files);

}  // namespace skarvo
