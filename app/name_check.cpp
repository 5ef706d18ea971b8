/*
 * Judges the typed sprite name against the output format and the number of selected files, and
 * shows the result on the form. CheckName works from its arguments alone; Check gathers them from
 * the form and, when the verdict differs from the stored one, restyles the Name field and emits
 * Changed. Refuses answers from that stored verdict, so it is only as fresh as the last Check.
 */
#include "app/name_check.h"

#include <QPalette>

#include "app/Main.h"
#include "base/error.h"
#include "job/sprite_names.h"

namespace skarvo {

NameVerdict CheckName(const ConversionSettings& settings, int selectedFiles) {
    if (settings.SpriteName.empty()) {
        return {};
    }
    const OutputFormat format = FormatOf(settings);
    // Comes before the check of the name itself, so with binary output even a malformed name gets
    // a warning and never a refusal.
    if (format == OutputFormat::Binary) {
        return {NameVerdict::Kind::Warning,
                QObject::tr("Binary sprites have no name: the name is used only for assembler output.")};
    }
    try {
        // Any image name does: a typed name replaces it.
        CheckSpriteNames(NameSprite("image.png", settings), settings);
    } catch (const Error& error) {
        return {NameVerdict::Kind::Refused, QString::fromStdString(error.Reason())};
    }
    const QString name = QString::fromStdString(settings.SpriteName);
    // With 3 files selected, C output is refused here, while assembler output goes on to the
    // warning below.
    if (selectedFiles > 1 && format == OutputFormat::C) {
        return {NameVerdict::Kind::Refused,
                QObject::tr("%1 files are selected: their C files would all declare %2 and clash. Clear the name "
                            "or select one file.")
                    .arg(selectedFiles)
                    .arg(name)};
    }
    if (selectedFiles > 1) {
        return {NameVerdict::Kind::Warning,
                QObject::tr("%1 files are selected: each of their assembler files will declare %2.")
                    .arg(selectedFiles)
                    .arg(name)};
    }
    return {};
}

NameFieldCheck::NameFieldCheck(TForm1& form) : form_(form) {}

void NameFieldCheck::Check() {
    const int selected = static_cast<int>(form_.Files.selectionModel()->selectedRows().size());
    const NameVerdict verdict = CheckName(form_.TakeSettings(), selected);
    // The reason counts too: going from 2 to 3 selected files keeps the kind but changes the
    // number in the text.
    if (verdict.Is == verdict_.Is && verdict.Reason == verdict_.Reason) {
        return;
    }
    verdict_ = verdict;
    // Taken afresh from the form, so that a Fine verdict drops the colours of the one before.
    QPalette colours = form_.palette();
    if (verdict_.Is != NameVerdict::Kind::Fine) {
        // Red for a refusal, the tooltips' colour for a warning.
        colours.setColor(QPalette::Base, verdict_.Is == NameVerdict::Kind::Refused
                                             ? QColor(255, 210, 210)
                                             : colours.color(QPalette::ToolTipBase));
        colours.setColor(QPalette::Text, colours.color(QPalette::ToolTipText));
    }
    form_.NameEdit.setPalette(colours);
    form_.NameEdit.setToolTip(verdict_.Reason);
    form_.NameEdit.setAccessibleDescription(verdict_.Reason.isEmpty() ? tr("The label name for assembler output")
                                                                      : verdict_.Reason);
    if (verdict_.Reason.isEmpty()) {
        form_.StatusBar.clearMessage();
    } else {
        form_.StatusBar.showMessage(verdict_.Reason);
    }
    // Comes last, so that a listener that calls Refuses gets the new verdict.
    emit Changed();
}

}  // namespace skarvo
