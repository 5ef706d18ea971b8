/*
 * Carries the form's options, folders and layout between its controls and an ini file kept by
 * QSettings. The constructor restores first and then listens for FolderChanged; the destructor
 * stops listening and then saves, so the form must still exist at that point. In between, each
 * non-empty folder reported goes to the head of recent_, which is passed on at once to the store
 * and the path bar. Restore and Save must agree on keys and value types, because a choice, text or
 * folder of another type is skipped when read.
 */
#include "app/window_settings.h"

#include <QHeaderView>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "app/Main.h"
#include "conversion/option_words.h"

namespace skarvo {
namespace {

// Written as the command line's words, so that the file reads as its options do.
template <typename Table>
using Choice = decltype(std::begin(std::declval<const Table&>())->Choice);

// A missing key yields an invalid QVariant, which fails the type check, so the caller gets nullopt
// and leaves its control alone. A stored word becomes a choice by looking it up in table.
template <typename Table>
std::optional<Choice<Table>> ReadChoice(const QSettings& store, const char* key, const Table& table) {
    const QVariant value = store.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return ChoiceFor(table, value.toString().toStdString());
}

template <typename Table>
void WriteChoice(QSettings& store, const char* key, const Table& table, Choice<Table> choice) {
    const std::string_view word = WordFor(table, choice);
    store.setValue(QLatin1String(key), QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())));
}

// Only "true" and "false" (as the file has them, or as the process wrote them):
// QVariant would read any other text as true.
std::optional<bool> ReadFlag(const QSettings& store, const char* key) {
    const QVariant value = store.value(QLatin1String(key));
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    const QString text = value.typeId() == QMetaType::QString ? value.toString() : QString();
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    return std::nullopt;
}

void RestoreText(const QSettings& store, const char* key, QLineEdit& edit) {
    const QVariant value = store.value(QLatin1String(key));
    if (value.typeId() == QMetaType::QString) {
        edit.setText(value.toString());
    }
}

// A folder's path as bytes: a name need not be valid UTF-8.
std::string FolderFrom(const QVariant& value) {
    if (value.typeId() != QMetaType::QByteArray) {
        return {};
    }
    std::string folder = value.toByteArray().toStdString();
    // Both ends must be slashes: "/art/" and "/" pass, while "art/" and "/art" give an empty
    // string, which Restore treats as no folder.
    return folder.starts_with('/') && folder.ends_with('/') ? folder : std::string();
}

}  // namespace

WindowSettings::WindowSettings(TForm1& form)
    : form_(form),
      store_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("skarvo"),
             QStringLiteral("skarvo-sprite-converter")) {
    Restore();
    // Connected after Restore, so a FolderChanged emitted while restoring does not reorder or
    // rewrite the recent list.
    connect(&form_.Files, &FileList::FolderChanged, this, &WindowSettings::FolderShown);
}

WindowSettings::~WindowSettings() {
    // The QObject base would disconnect only after store_ and recent_ are destroyed; cutting the
    // connection here keeps FolderShown from running on them.
    disconnect(&form_.Files, nullptr, this, nullptr);
    Save();
}

void WindowSettings::Restore() {
    const int count = store_.beginReadArray(QStringLiteral("RecentFolders"));
    // At most RecentCount stored entries are looked at, in their order; malformed and repeated
    // ones are skipped without replacement, so recent_ can end up shorter.
    for (int i = 0; i < std::min(count, RecentCount); ++i) {
        store_.setArrayIndex(i);
        std::string folder = FolderFrom(store_.value(QStringLiteral("Path")));
        if (!folder.empty() && std::find(recent_.begin(), recent_.end(), folder) == recent_.end()) {
            recent_.push_back(std::move(folder));
        }
    }
    store_.endArray();
    form_.PathBar.SetRecentFolders(recent_);

    // Until endGroup the keys get the prefix "Options/"; Save opens the same group, and the Window
    // keys are read outside it.
    store_.beginGroup(QStringLiteral("Options"));
    if (const auto format = ReadChoice(store_, "OutputFormat", OutputFormatWords)) {
        if (*format == OutputFormat::Asm) form_.AssemblyButton.setChecked(true);
        if (*format == OutputFormat::Binary) form_.BinaryButton.setChecked(true);
        if (*format == OutputFormat::C) form_.CSourceButton.setChecked(true);
    }
    if (const auto mode = ReadChoice(store_, "ColourMode", ColourModeWords)) {
        (*mode == ColourMode::Mode16   ? form_.Mode16Button
         : *mode == ColourMode::Mode32 ? form_.Mode32Button
                                       : form_.Mode64Button)
            .setChecked(true);
    }
    if (const auto dither = ReadChoice(store_, "Dither", DitherKindWords)) {
        for (std::size_t i = 0; i < std::size(DitherKindWords); ++i) {
            // The box has one more entry ahead of the table's words, so word 0 selects index 1.
            if (DitherKindWords[i].Choice == *dither) form_.DitherBox.setCurrentIndex(static_cast<int>(i) + 1);
        }
    }
    if (const auto mask = ReadChoice(store_, "Mask", MaskTypeWords)) {
        // A click, so that Add shadow follows the mask as it does for the user.
        (*mask == MaskType::Bitmask ? form_.BitmaskButton
         : *mask == MaskType::Alpha ? form_.AlphaButton
                                    : form_.SolidButton)
            .click();
    }
    // These run after the mask's click, so the stored Shadow mark overrides whatever the click did
    // to it.
    for (const auto& [key, box] :
         {std::pair{"Separator", &form_.SepBox}, std::pair{"RLE", &form_.RLECheck},
          std::pair{"Shadow", &form_.ShadowCheck}, std::pair{"SkipEmptyFrames", &form_.SkipEmptyCheck}}) {
        if (const auto checked = ReadFlag(store_, key)) {
            box->setChecked(*checked);
        }
    }
    RestoreText(store_, "Name", form_.NameEdit);
    RestoreText(store_, "XOrigin", form_.XOEdit);
    RestoreText(store_, "YOrigin", form_.YOEdit);
    RestoreText(store_, "FrameWidth", form_.FrameWidthEdit);
    RestoreText(store_, "FrameHeight", form_.FrameHeightEdit);
    store_.endGroup();

    // An empty byte array, as a missing key gives, makes restoreState return false and leave the
    // header as it is.
    form_.Files.header()->restoreState(store_.value(QStringLiteral("Window/ListColumns")).toByteArray());
    form_.KeepPlace(store_.value(QStringLiteral("Window/Place")).toByteArray());
    // A folder that has gone since leaves the tree as it starts.
    const std::string folder = FolderFrom(store_.value(QStringLiteral("Window/Folder")));
    if (!folder.empty()) {
        form_.DirTree.ShowFolder(folder);
    }
}

void WindowSettings::Save() {
    const ConversionSettings settings = form_.TakeSettings();
    store_.beginGroup(QStringLiteral("Options"));
    WriteChoice(store_, "OutputFormat", OutputFormatWords, FormatOf(settings));
    WriteChoice(store_, "ColourMode", ColourModeWords, settings.ColourChoice);
    if (settings.Dither) {
        WriteChoice(store_, "Dither", DitherKindWords, *settings.Dither);
    } else {
        // Without the removal the word from an earlier run would stay, and the next Restore would
        // bring back a dither no longer chosen.
        store_.remove(QStringLiteral("Dither"));  // the table mapping
    }
    WriteChoice(store_, "Mask", MaskTypeWords, settings.MaskChoice);
    store_.setValue(QStringLiteral("Separator"), form_.SepBox.isChecked());
    store_.setValue(QStringLiteral("RLE"), form_.RLECheck.isChecked());
    // The check mark, which outlives a mask that disables the box.
    store_.setValue(QStringLiteral("Shadow"), form_.ShadowCheck.isChecked());
    store_.setValue(QStringLiteral("Name"), form_.NameEdit.text());
    store_.setValue(QStringLiteral("XOrigin"), form_.XOEdit.text());
    store_.setValue(QStringLiteral("YOrigin"), form_.YOEdit.text());
    store_.setValue(QStringLiteral("FrameWidth"), form_.FrameWidthEdit.text());
    store_.setValue(QStringLiteral("FrameHeight"), form_.FrameHeightEdit.text());
    store_.setValue(QStringLiteral("SkipEmptyFrames"), form_.SkipEmptyCheck.isChecked());
    store_.endGroup();
    store_.setValue(QStringLiteral("Window/ListColumns"), form_.Files.header()->saveState());
    store_.setValue(QStringLiteral("Window/Place"), form_.saveGeometry());
    // With no folder shown, the path stored earlier stays for the next start.
    if (!form_.Files.Folder().empty()) {
        store_.setValue(QStringLiteral("Window/Folder"), QByteArray::fromStdString(form_.Files.Folder()));
    }
    // Last, because its sync also writes out the values set above.
    SaveRecentFolders();
}

void WindowSettings::FolderShown(const std::string& folder) {
    if (folder.empty()) {
        return;
    }
    // A folder already listed moves to the front instead of appearing twice: A, B, C with B shown
    // becomes B, A, C. A new folder on a full list of ten pushes out the last one.
    const auto found = std::find(recent_.begin(), recent_.end(), folder);
    if (found != recent_.end()) {
        recent_.erase(found);
    }
    recent_.insert(recent_.begin(), folder);
    if (recent_.size() > RecentCount) {
        recent_.resize(RecentCount);
    }
    // At once, so that a second window started meanwhile offers it.
    SaveRecentFolders();
    form_.PathBar.SetRecentFolders(recent_);
    emit RecentFoldersChanged();
}

void WindowSettings::SaveRecentFolders() {
    // The size is stored with the array, so entries left from a longer list are not read back.
    // Paths go in as QByteArray, the only type FolderFrom accepts.
    store_.beginWriteArray(QStringLiteral("RecentFolders"), static_cast<int>(recent_.size()));
    for (int i = 0; i < static_cast<int>(recent_.size()); ++i) {
        store_.setArrayIndex(i);
        store_.setValue(QStringLiteral("Path"), QByteArray::fromStdString(recent_[static_cast<std::size_t>(i)]));
    }
    store_.endArray();
    store_.sync();
}

}  // namespace skarvo
