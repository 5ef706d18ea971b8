/*
 * Gives CheckSettings a table of settings, without an image or a file, and compares the reason it
 * refuses them with, or checks that it accepts them.
 */
#include "conversion/check_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace skarvo {
namespace {

TEST(CheckSettings, RefusesSettingsNoImageConvertsWith) {
    // Starts from the defaults and applies one change, so each case states just what differs from
    // them.
    const auto with = [](auto change) {
        ConversionSettings settings;
        change(settings);
        return settings;
    };
    // Giving one side of a frame is enough to ask for frames: with FrameHeight 4 alone the width
    // stays at 0, and the message names 0 x 4.
    const struct {
        const char* Name;
        ConversionSettings Settings;
        std::string Reason;  // empty: accepted
    } cases[] = {
        {"the defaults", {}, ""},
        {"shadow with the alpha mask", with([](auto& s) { s.ShadowEnabled = true; }), ""},
        {"shadow with the bitmask", with([](auto& s) {
             s.ShadowEnabled = true;
             s.MaskChoice = MaskType::Bitmask;
         }),
         "the shadow needs the alpha mask"},
        {"shadow with the solid mask", with([](auto& s) {
             s.ShadowEnabled = true;
             s.MaskChoice = MaskType::Solid;
         }),
         "the shadow needs the alpha mask"},
        {"frames of 1 x 1", with([](auto& s) {
             s.FrameWidth = 1;
             s.FrameHeight = 1;
             s.SkipEmptyFrames = true;
         }),
         ""},
        {"a frame 0 pixels wide", with([](auto& s) { s.FrameHeight = 4; }),
         "a frame must be at least 1 x 1 pixels, not 0 x 4"},
        {"a frame of negative height", with([](auto& s) {
             s.FrameWidth = 4;
             s.FrameHeight = -2;
         }),
         "a frame must be at least 1 x 1 pixels, not 4 x -2"},
        {"empty frames left out of a whole image", with([](auto& s) { s.SkipEmptyFrames = true; }),
         "leaving out empty frames needs a frame size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Keeps its first value unless CheckSettings throws, so the one comparison below covers
        // accepted and refused settings alike.
        std::string reason;
        try {
            CheckSettings(c.Settings);
        } catch (const SettingsError& error) {
            reason = error.what();
            // CheckSettings is given no file, so its error has no path to name.
            EXPECT_TRUE(error.Path().empty());
        }
        EXPECT_EQ(reason, c.Reason);
    }
}

}  // namespace
}  // namespace skarvo
