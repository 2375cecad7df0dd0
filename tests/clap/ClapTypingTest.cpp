// Typing a value into the CLAP module's editor embedded in a toolkit host's window, with real
// pointer and key events through the X server; the host learns of the edit from mark_dirty.
// Runs on an X display of its own (with_own_display.sh), never on one that others use.
#include "ClapTestHost.h"

#include "tests/support/EditorClickTargets.h"
#include "tests/support/EmbeddingHost.h"
#include "tests/support/TypingScenario.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrelwave::claptest;
using namespace kestrelwave::testsupport;

namespace
{
double parameterValue (const PluginInstance& instance, const char* stringId)
{
    double value = std::nan ("");
    instance.extension<clap_plugin_params_t> (ids::params)->get_value (instance.plugin, fnv1a (stringId), &value);
    return value;
}
} // namespace

TEST (ClapTyping, ValuesTypedIntoTheEditorInAToolkitHostsWindowReachTheHost)
{
    if (! hasOwnXDisplay())
        GTEST_SKIP() << "moves the pointer: runs only on an X display of its own";

    ClapModule module (modulePath());
    ASSERT_TRUE (module.isLoaded()) << module.failure();
    // As Qtractor 0.9.31: it never calls on_main_thread, and it learns of edits only from mark_dirty.
    TestHost::Options options;
    options.servesCallbacks = false;
    TestHost host (options);
    PluginInstance instance (module, host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_TRUE (instance.plugin->activate (instance.plugin, 48000.0, 1, 256));

    const auto* gui = instance.extension<clap_plugin_gui_t> (ids::gui);
    ASSERT_NE (gui, nullptr);

    const auto waitUntil = [&] (const std::function<bool()>& condition) { return host.pumpUntil (instance.plugin, condition); };
    XTestUser user ([&] (int ms) { host.pump (instance.plugin, std::chrono::milliseconds (ms)); });
    ASSERT_TRUE (user.isAvailable()) << "the X server has no XTEST extension";

    // The host's own change is no edit of the plug-in's.
    {
        InputEventList in;
        OutputEventList out;
        in.addParamValue (0, fnv1a ("masterMakeup"), 2.0);
        instance.extension<clap_plugin_params_t> (ids::params)->flush (instance.plugin, in.events(), out.events());
    }
    host.pump (instance.plugin, std::chrono::milliseconds (300));
    EXPECT_EQ (host.markDirtyCalls.load(), 0);

    for (const auto focusReturn : { ToolkitHostWindow::FocusReturn::beforeTheClick, ToolkitHostWindow::FocusReturn::afterTheClick })
    {
        SCOPED_TRACE (focusReturn == ToolkitHostWindow::FocusReturn::beforeTheClick ? "focus taken back before the click"
                                                                                     : "focus taken back after the click");
        ASSERT_TRUE (gui->create (instance.plugin, "x11", false));

        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));
        ASSERT_EQ (width, static_cast<uint32_t> (clicktargets::editorWidth)) << "the screen sets the interface scale to 1.0";
        ASSERT_EQ (height, static_cast<uint32_t> (clicktargets::editorHeight));

        ToolkitHostWindow window (static_cast<int> (width), static_cast<int> (height), focusReturn);
        ASSERT_TRUE (window.isOpen());

        clap_window_t parent {};
        parent.api = ids::windowApiX11;
        parent.x11 = window.embeddingWindow();
        ASSERT_TRUE (gui->set_parent (instance.plugin, &parent));
        ASSERT_TRUE (gui->show (instance.plugin));

        // Each pass's own first edit tells the host, whatever earlier passes did.
        int dirtyBefore = 0;
        AroundFirstEdit firstEdit;
        firstEdit.before = [&] { dirtyBefore = host.markDirtyCalls.load(); };
        firstEdit.after = [&]
        {
            EXPECT_TRUE (waitUntil ([&] { return host.markDirtyCalls > dirtyBefore; })) << "a host that does not infer it from the events is told";
            EXPECT_EQ (host.markDirtyCallsOffMainThread.load(), 0);
        };

        typeIntoTheBodyGainKnob (window, user, waitUntil, [&] { return parameterValue (instance, "band0Gain"); }, firstEdit);

        gui->destroy (instance.plugin);
    }

    instance.plugin->deactivate (instance.plugin);
}
