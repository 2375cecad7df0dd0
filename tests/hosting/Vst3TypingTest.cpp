// Typing a value into the VST3 module's editor embedded in a toolkit host's window, with real
// pointer and key events through the X server. JUCE's hosting loads the module; the editor's
// view is attached to the host's window as a toolkit host does it (a frame with a run loop, no
// XEmbed). Runs on an X display of its own (with_own_display.sh), never on one that others use.
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/EditorClickTargets.h"
#include "tests/support/EmbeddingHost.h"
#include "tests/support/TypingScenario.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

// The warnings are silenced only around the SDK's interface headers, so they stay on for the
// test's own code.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wextra-semi", "-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <dlfcn.h>

#include <cstdlib>
#include <list>
#include <map>

using namespace kestrelwave::testsupport;
using Steinberg::tresult;

namespace
{
juce::File bundlePath()
{
    // When the variable is unset this yields a default juce::File, which fails the test's
    // isDirectory assertion along with its hint about the variable.
    const char* path = std::getenv ("KESTRELWAVE_VST3_BUNDLE");
    return path != nullptr ? juce::File (juce::String::fromUTF8 (path)) : juce::File();
}

// The host's side of a view: its frame, and the run loop through which the plug-in's X events
// and timers are served on the host's (this test's) message thread.
class ViewFrame final : public Steinberg::IPlugFrame,
                        public Steinberg::Linux::IRunLoop
{
public:
    // Each registered fd callback captures this, so every callback still registered is removed
    // before the frame goes away.
    ~ViewFrame()
    {
        for (const auto& [fd, handler] : handlers)
            juce::LinuxEventLoop::unregisterFdCallback (fd);
    }

    // Every request is granted by handing the size straight back to the view's onSize. The host
    // window itself keeps its size.
    tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override
    {
        return view != nullptr && newSize != nullptr ? view->onSize (newSize) : Steinberg::kInvalidArgument;
    }

    tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return Steinberg::kInvalidArgument;

        // Handlers are keyed by descriptor, so registering the same fd again replaces its handler
        // in the map.
        handlers[fd] = handler;
        juce::LinuxEventLoop::registerFdCallback (fd, [this] (int ready)
        {
            // The handler is looked up when the descriptor becomes ready rather than captured. An
            // fd whose handler was unregistered in the meantime therefore calls nothing.
            if (const auto found = handlers.find (ready); found != handlers.end())
                found->second->onFDIsSet (ready);
        });
        return Steinberg::kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
    {
        // One handler may own several descriptors, so every entry holding it is removed. This
        // still reports success when none matched.
        for (auto it = handlers.begin(); it != handlers.end();)
        {
            if (it->second == handler)
            {
                juce::LinuxEventLoop::unregisterFdCallback (it->first);
                it = handlers.erase (it);
            }
            else
            {
                ++it;
            }
        }

        return Steinberg::kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds) override
    {
        // A zero interval is rejected rather than started as a timer.
        if (handler == nullptr || milliseconds == 0)
            return Steinberg::kInvalidArgument;

        // std::list never moves its elements, so each running TimerCaller stays at the address
        // where its timer was started.
        timers.emplace_back (handler, static_cast<int> (milliseconds));
        return Steinberg::kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override
    {
        // Every timer of this handler is erased, and erasing one stops it through its destructor.
        timers.remove_if ([handler] (const TimerCaller& timer) { return timer.handler == handler; });
        return Steinberg::kResultTrue;
    }

    tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        // Because of multiple inheritance, the two base casts give different addresses. IRunLoop
        // gets its own, while FUnknown and IPlugFrame share the IPlugFrame one.
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Linux::IRunLoop::iid))
        {
            *object = static_cast<Steinberg::Linux::IRunLoop*> (this);
            return Steinberg::kResultOk;
        }

        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::IPlugFrame::iid)
            || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
        {
            *object = static_cast<Steinberg::IPlugFrame*> (this);
            return Steinberg::kResultOk;
        }

        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    // Lives on the test's stack, longer than the view that holds it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    // The private base keeps the timer's start and stop hidden. A timer ends only when its entry
    // leaves the list.
    struct TimerCaller final : private juce::Timer
    {
        TimerCaller (Steinberg::Linux::ITimerHandler* h, int interval) : handler (h) { startTimer (interval); }
        ~TimerCaller() override { stopTimer(); }
        void timerCallback() override { handler->onTimer(); }

        Steinberg::Linux::ITimerHandler* handler;
    };

    std::map<int, Steinberg::Linux::IEventHandler*> handlers;
    std::list<TimerCaller> timers;
};

// A second edit controller of the module, connected to the component that JUCE's hosting made,
// gives the view a host of our own can attach: JUCE's hosting would embed it through XEmbed.
class EditorView
{
public:
    // Each early return leaves view null, so isValid reports false. The destructor releases only
    // what was obtained before that point.
    EditorView (juce::AudioPluginInstance& instance, const juce::File& bundle)
    {
        struct ComponentOf final : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;

        // visitVST3Client is called only when the instance is a VST3 one; otherwise component
        // stays null.
        instance.getExtensions (visitor);

        if (visitor.component == nullptr)
            return;

        const auto library = bundle.getChildFile ("Contents/x86_64-linux/Kestrelwave.so");
        // RTLD_NOLOAD returns a handle only if the library is already loaded, here by JUCE's
        // hosting. The handle raises the library's reference count, and dlclose in the destructor
        // drops it again.
        module = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);

        using GetFactory = Steinberg::IPluginFactory* (*)();
        auto* getFactory = module != nullptr ? reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory")) : nullptr;
        factory = getFactory != nullptr ? getFactory() : nullptr;

        Steinberg::TUID controllerId {};

        // The controller class comes from the component JUCE created, so the new controller
        // matches that component.
        if (factory == nullptr || visitor.component->getControllerClassId (controllerId) != Steinberg::kResultOk)
            return;

        void* created = nullptr;

        if (factory->createInstance (controllerId, Steinberg::Vst::IEditController::iid, &created) != Steinberg::kResultOk)
            return;

        controller = static_cast<Steinberg::Vst::IEditController*> (created);
        // No host context is passed to the controller.
        controller->initialize (nullptr);

        // Each successful queryInterface adds a reference, which the destructor releases.
        visitor.component->queryInterface (Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentConnection));
        controller->queryInterface (Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerConnection));

        if (componentConnection == nullptr || controllerConnection == nullptr)
            return;

        controllerConnection->connect (componentConnection);
        // createView may return null, which leaves the whole object invalid.
        view = controller->createView (Steinberg::Vst::ViewType::kEditor);
    }

    // Objects are torn down in the reverse order of their creation. The view is removed before
    // release, the connection is cut before its pointers go, and the controller is terminated
    // before release. The module is closed last, so its code stays mapped until every object it
    // made is released.
    ~EditorView()
    {
        detach();

        if (view != nullptr)
            view->release();

        if (controllerConnection != nullptr)
        {
            controllerConnection->disconnect (componentConnection);
            controllerConnection->release();
        }

        if (componentConnection != nullptr)
            componentConnection->release();

        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }

        if (factory != nullptr)
            factory->release();

        if (module != nullptr)
            dlclose (module);
    }

    bool isValid() const noexcept { return view != nullptr; }

    // Precondition: isValid() is true, since view is dereferenced unchecked.
    Steinberg::ViewRect size() const
    {
        Steinberg::ViewRect rect {};
        view->getSize (&rect);
        return rect;
    }

    // The frame is set before attached is called, so the view already has it while attaching. The
    // X window id travels as a pointer value.
    bool attach (unsigned long window)
    {
        view->setFrame (&frame);
        attached = view->attached (reinterpret_cast<void*> (window), Steinberg::kPlatformTypeX11EmbedWindowID) == Steinberg::kResultOk;
        return attached;
    }

    // Safe to call repeatedly: after the first call, attached is false and later calls return at
    // once.
    void detach()
    {
        if (view == nullptr || ! attached)
            return;

        view->removed();
        view->setFrame (nullptr);
        attached = false;
    }

private:
    ViewFrame frame;
    void* module = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection = nullptr;
    Steinberg::IPlugView* view = nullptr;
    bool attached = false;
};

// Names are compared at up to 100 characters. The first match wins, and nullptr means no parameter
// has that name.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}
} // namespace

TEST (Vst3Typing, ValuesTypedIntoTheEditorInAToolkitHostsWindowReachTheHost)
{
    if (! hasOwnXDisplay())
        GTEST_SKIP() << "moves the pointer: runs only on an X display of its own";

    // X errors raised while the view is attached and detached are then tolerated rather than
    // aborting the run.
    kestrelwave::testing::installLenientXErrorHandler();

    const auto bundle = bundlePath();
    ASSERT_TRUE (bundle.isDirectory()) << "set KESTRELWAVE_VST3_BUNDLE to the built bundle";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    // The bundle must hold exactly one plug-in type, which found[0] then relies on.
    ASSERT_EQ (found.size(), 1);

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, 512);

    auto* bodyGain = findParameter (*instance, "Body Gain");
    ASSERT_NE (bodyGain, nullptr);

    // The host's view of the value, in dB: the parameter runs from -24 to +24 dB.
    const auto bodyGainDb = [bodyGain] { return -24.0 + 48.0 * static_cast<double> (bodyGain->getValue()); };
    // Waiting pumps the message loop, so the plug-in's fd callbacks and timers keep running
    // meanwhile.
    const auto wait = [] (int ms) { kestrelwave::testing::pumpMessages (ms); };
    // The loop polls up to 1000 times with 20 ms of pumping between checks, about 20 s, and then
    // checks once more.
    const auto waitUntil = [] (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 1000; ++i)
        {
            if (condition())
                return true;

            kestrelwave::testing::pumpMessages (20);
        }

        return condition();
    };

    XTestUser user (wait);
    ASSERT_TRUE (user.isAvailable()) << "the X server has no XTEST extension";

    // Each focus order gets a fresh view and host window, so nothing carries over from the
    // previous pass.
    for (const auto focusReturn : { ToolkitHostWindow::FocusReturn::beforeTheClick, ToolkitHostWindow::FocusReturn::afterTheClick })
    {
        SCOPED_TRACE (focusReturn == ToolkitHostWindow::FocusReturn::beforeTheClick ? "focus taken back before the click"
                                                                                     : "focus taken back after the click");
        EditorView view (*instance, bundle);
        ASSERT_TRUE (view.isValid());

        const auto rect = view.size();
        // The editor must match the click targets' size exactly, since their coordinates assume
        // that layout.
        ASSERT_EQ (rect.getWidth(), clicktargets::editorWidth) << "the screen sets the interface scale to 1.0";
        ASSERT_EQ (rect.getHeight(), clicktargets::editorHeight);

        ToolkitHostWindow window (rect.getWidth(), rect.getHeight(), focusReturn);
        ASSERT_TRUE (window.isOpen());
        ASSERT_TRUE (view.attach (window.embeddingWindow()));

        typeIntoTheBodyGainKnob (window, user, waitUntil, bodyGainDb);
        // The window is declared after the view and so is destroyed before it. Detaching here
        // removes the view while its window still exists.
        view.detach();
        // The short pump lets events queued by the detach be handled before the view is released.
        wait (50);
    }

    // This pairs with the prepareToPlay call made before the loop.
    instance->releaseResources();
}
