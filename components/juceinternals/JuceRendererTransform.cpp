#include "components/juceinternals/JuceRendererTransform.h"

// What this relies on in JUCE 7.0.5, juce_graphics/native/juce_RenderingHelpers.h:
// - LowLevelGraphicsSoftwareRenderer derives from
//   StackBasedLowLevelGraphicsContext<SoftwareRendererSavedState>, whose protected member `stack`
//   (a SavedStateStack) points at the current saved state;
// - the state's `transform` (TranslationOrTransform) is what every drawing call maps its
//   coordinates through onto the image's pixels, and getTransform() returns it whole: the
//   context's origin and scale, fractional offsets included.
// Naming the member through a class derived from the renderer gives a pointer to it that reads
// any renderer's stack; nothing is changed through it.
// Checked by tests/gui/DevicePixelLayerTest.cpp, against what the renderer paints.
#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "components/juceinternals/JuceRendererTransform.cpp was written against JUCE 7.0.5. Re-check for this JUCE: does LowLevelGraphicsSoftwareRenderer still keep its saved states in the protected `stack` of StackBasedLowLevelGraphicsContext (juce_RenderingHelpers.h), and does the state's transform.getTransform() still map the context's coordinates onto the image's pixels? Run DevicePixelLayerTest, then update this guard."
#endif

namespace kestrelwave
{
namespace
{
struct RendererStack : juce::LowLevelGraphicsSoftwareRenderer
{
    static juce::AffineTransform transformOf (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        constexpr auto stackMember = &RendererStack::stack;
        return (renderer.*stackMember)->transform.getTransform();
    }
};
} // namespace

std::optional<juce::AffineTransform> softwareRendererTransform (juce::Graphics& g)
{
    if (auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()))
        return RendererStack::transformOf (*renderer);

    return {};
}
} // namespace kestrelwave
