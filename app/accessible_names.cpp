/*
 * Sets the texts through which the keyboard and a screen reader reach the form's controls: group
 * titles and a button caption with mnemonics, then accessible names and descriptions. Each text
 * passes through Tr, which looks it up in one translation context. The work is a plain run of
 * setters on the form given, so a second call writes the same properties again.
 */
#include "app/accessible_names.h"

#include <QCoreApplication>

#include "app/Main.h"

namespace skarvo {
namespace {

// Qt returns the source text when no translation is found. The context has to be the one the
// translations were made under, or every lookup falls back to English.
QString Tr(const char* text) { return QCoreApplication::translate("skarvo::TForm1", text); }

}  // namespace

void NameForAccessibility(TForm1& form) {
    // Alt with the underlined letter: O, M, K, E, D for the groups, C for
    // Convert, F for the folder's path; none is taken twice.
    form.GroupBox2.setTitle(Tr("&Output format"));
    form.GroupBox1.setTitle(Tr("Colour &mode"));
    // K, since M already belongs to "Colour &mode".
    form.GroupBox3.setTitle(Tr("Mas&k"));
    form.GroupBox5.setTitle(Tr("&Extras"));
    form.GroupBox4.setTitle(Tr("Sprite &data"));
    form.ConvertButton.setText(Tr("&Convert"));

    form.DirTree.setAccessibleName(Tr("Folders"));
    form.DirTree.setAccessibleDescription(Tr("The folder whose images the list shows"));
    form.Files.setAccessibleName(Tr("Images"));
    form.Files.setAccessibleDescription(
        Tr("The folder's PNG, JPEG and BMP images with their size, time and sprite; select those to convert"));
    // Panel and image share a name, but only the image is described, so the long text hangs on one
    // of them.
    form.Panel1.setAccessibleName(Tr("Preview"));
    form.Img.setAccessibleName(Tr("Preview"));
    form.Img.setAccessibleDescription(
        Tr("The sprite that Convert would write for the image last selected; a click sets the origin"));
    form.DitherBox.setAccessibleName(Tr("Dithering"));
    form.DitherBox.setAccessibleDescription(Tr("How Mode 16 and Mode 32 show colours they cannot hold"));
    // One text for both fields, so that width and height cannot come to say different things.
    const QString frameSize = Tr("Cuts the image into frames of this size; blank converts it whole");
    form.FrameWidthEdit.setAccessibleName(Tr("Frame width"));
    form.FrameWidthEdit.setAccessibleDescription(frameSize);
    form.FrameHeightEdit.setAccessibleName(Tr("Frame height"));
    form.FrameHeightEdit.setAccessibleDescription(frameSize);
    // No accessible name is set here, only a description. Qt takes a check box's own text as its
    // name when none is given.
    form.SkipEmptyCheck.setAccessibleDescription(Tr("Leaves out the frames that are wholly transparent"));
    form.PathBar.Box.setAccessibleName(Tr("Folder"));
    form.PathBar.Box.setAccessibleDescription(Tr("The list's folder; type another, or choose one shown lately"));
    // The three fields of Sprite data all read as the group's title.
    form.NameEdit.setAccessibleName(Tr("Sprite name"));
    form.NameEdit.setAccessibleDescription(Tr("The label name for assembler output; blank for the file's name"));
    form.XOEdit.setAccessibleName(Tr("Origin x"));
    form.XOEdit.setAccessibleDescription(Tr("The origin's distance from the left edge in pixels; -1 for the centre"));
    form.YOEdit.setAccessibleName(Tr("Origin y"));
    form.YOEdit.setAccessibleDescription(Tr("The origin's distance from the top edge in pixels; -1 for the centre"));
    form.SepBox.setAccessibleName(Tr("Underscore before the extension"));
    form.SepBox.setAccessibleDescription(Tr("Names the sprite name_spr rather than name.spr"));
    form.ShadowCheck.setAccessibleDescription(Tr("A soft shadow towards the lower right; only with the alpha mask"));
    form.RLECheck.setAccessibleDescription(Tr("Compresses each block where that makes it shorter"));
    // Set once, so the text has to cover both what the button does at rest and what it does during
    // a batch.
    form.ConvertButton.setAccessibleDescription(
        Tr("Converts the selected images, each next to its image; during a batch, cancels it"));
}

}  // namespace skarvo
