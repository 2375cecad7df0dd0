// The editor of the CLAP module in our own host's X11 window: it opens at the editor's size, and
// while it is open the host's automation of the Anti-Key switch moves the bands onto the clash
// notes of the root and back.
#include "ClapTestHost.h"
#include "X11Parent.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace kestrelwave::claptest;
using namespace std::chrono_literals;

namespace
{
bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

double parameterValue (const PluginInstance& instance, const std::string& stringId)
{
    double value = std::nan ("");
    instance.extension<clap_plugin_params_t> (ids::params)->get_value (instance.plugin, fnv1a (stringId), &value);
    return value;
}

std::array<double, 5> bandFrequencies (const PluginInstance& instance)
{
    std::array<double, 5> frequencies {};

    for (size_t band = 0; band < frequencies.size(); ++band)
        frequencies[band] = parameterValue (instance, "band" + std::to_string (band) + "FreqHz");

    return frequencies;
}

bool bandsAt (const PluginInstance& instance, const std::array<double, 5>& expected)
{
    const auto frequencies = bandFrequencies (instance);

    for (size_t band = 0; band < expected.size(); ++band)
        if (std::abs (frequencies[band] - expected[band]) > 0.02)
            return false;

    return true;
}

// One audio block carrying a parameter event, from a thread of its own as a host's audio thread.
void processWithEvent (const clap_plugin_t* plugin, const std::string& stringId, double value)
{
    std::thread audio ([&]
    {
        ASSERT_TRUE (plugin->start_processing (plugin));
        AudioBlock block (2, 256);
        InputEventList in;
        OutputEventList out;
        in.addParamValue (0, fnv1a (stringId), value);
        auto process = block.process (in.events(), out.events());
        EXPECT_EQ (plugin->process (plugin, &process), processContinue);
        plugin->stop_processing (plugin);
    });
    audio.join();
}
} // namespace

TEST (ClapEditor, OpensInTheHostWindowAndFollowsAntiKeyAutomation)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    ClapModule module (modulePath());
    ASSERT_TRUE (module.isLoaded()) << module.failure();
    TestHost host;
    X11Parent parent;
    ASSERT_TRUE (parent.isOpen());

    PluginInstance instance (module, host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 256));

    const auto* gui = instance.extension<clap_plugin_gui_t> (ids::gui);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (instance.plugin, "x11", false));

    // The editor's size is the base size at one of its interface scales.
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));
    const std::array<std::pair<uint32_t, uint32_t>, 4> scaledSizes { { { 900, 615 }, { 1200, 820 }, { 1500, 1025 }, { 1800, 1230 } } };
    EXPECT_NE (std::find (scaledSizes.begin(), scaledSizes.end(), std::pair { width, height }), scaledSizes.end())
        << width << " x " << height;

    clap_window_t window {};
    window.api = ids::windowApiX11;
    window.x11 = parent.window();
    ASSERT_TRUE (gui->set_parent (instance.plugin, &window));
    ASSERT_TRUE (gui->show (instance.plugin));

    ASSERT_TRUE (host.pumpUntil (instance.plugin, [&] { const auto c = parent.children(); return c.size() == 1 && c[0].viewable; }));
    const auto child = parent.children().front();
    EXPECT_EQ (static_cast<uint32_t> (child.width), width);
    EXPECT_EQ (static_cast<uint32_t> (child.height), height);
    EXPECT_TRUE (host.pumpUntil (instance.plugin, [&] { return parent.showsPaintedContent (child.window); }));

    const auto before = bandFrequencies (instance);

    // Automation while the transport runs: the switch arrives inside an audio block.
    processWithEvent (instance.plugin, "antiKeyEnabled", 1.0);
    EXPECT_TRUE (host.pumpUntil (instance.plugin, [&] { return bandsAt (instance, { 92.50, 277.18, 1244.51, 3322.44, 7458.62 }); }))
        << "the bands sit on the clash notes of C major";

    processWithEvent (instance.plugin, "antiKeyEnabled", 0.0);
    EXPECT_TRUE (host.pumpUntil (instance.plugin, [&] { return bandsAt (instance, before); })) << "and go back";

    // A host that changes the root outside playback: the bands follow the new root's clashes.
    {
        InputEventList in;
        OutputEventList out;
        in.addParamValue (0, fnv1a ("antiKeyEnabled"), 1.0);
        in.addParamValue (0, fnv1a ("rootNote"), 9.0);
        instance.extension<clap_plugin_params_t> (ids::params)->flush (instance.plugin, in.events(), out.events());
    }
    EXPECT_TRUE (host.pumpUntil (instance.plugin, [&] { return std::abs (bandFrequencies (instance)[0] - 77.78) < 0.02; }))
        << "band 0 on D#2, the tritone of A";

    gui->destroy (instance.plugin);
    EXPECT_TRUE (host.pumpUntil (instance.plugin, [&] { return parent.children().empty(); }));
    instance.plugin->deactivate (instance.plugin);
}
