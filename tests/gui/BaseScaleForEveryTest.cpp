// Editors open at the interface scale kept in the UI settings file, which without a file is the
// display's recommended one. Every test of this binary starts with the scale 1.0 stored in the
// process's scratch configuration, whatever an earlier test saved there, so layouts and pictures
// do not depend on the screen the suite runs on. Tests of the settings themselves use their own
// configuration folder (presets/ScratchConfig.h).
#include "editor/settings/GuiScale.h"
#include "editor/settings/UiSettingsFile.h"

#include <gtest/gtest.h>

namespace
{
class BaseScaleForEveryTest : public ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo&) override
    {
        const auto file = kestrelwave::settings::getUiSettingsFile();

        if (file == juce::File())
            return;

        file.deleteFile();
        kestrelwave::settings::writeGuiScale (file, 1.0f);
    }
};

[[maybe_unused]] const bool registered = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append (new BaseScaleForEveryTest);
    return true;
}();
} // namespace
