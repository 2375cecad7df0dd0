#pragma once

// A window stand-in for the repaint tests. Its peer collects the regions that components ask to
// repaint and paints them, when asked, into a lasting screen image, as a native window's repaint
// manager does (device pixels at a chosen scale, each region cleared and painted through one
// clip). A view that changes its drawing without asking for those pixels leaves the screen out of
// step with a full paint of the same moment, which these tests compare pixel for pixel.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace kestrelwave::testing
{
class PaintRecorder : public juce::Component
{
public:
    // Holds `content` at its top left, sized to it, on the desktop through a recording peer.
    PaintRecorder (juce::Component& contentToShow, float deviceScaleToUse)
        : content (contentToShow), deviceScale (deviceScaleToUse)
    {
        setOpaque (true);
        addAndMakeVisible (content);
        setSize (content.getWidth(), content.getHeight());
        addToDesktop (0);
        setVisible (true);
    }

    ~PaintRecorder() override
    {
        removeFromDesktop();
        removeChildComponent (&content);
    }

    // Paints whatever was asked for since the last flush into the screen image.
    void flush()
    {
        if (recorder() == nullptr)
            return;

        const auto deviceSize = deviceSizeOf (getLocalBounds());

        if (screen.getWidth() != deviceSize.x || screen.getHeight() != deviceSize.y)
        {
            // A resized window is exposed whole.
            screen = juce::Image (juce::Image::ARGB, deviceSize.x, deviceSize.y, true);
            recorder()->regions = juce::RectangleList<int> (screen.getBounds());
        }

        auto regions = recorder()->regions;
        recorder()->regions.clear();
        regions.clipTo (screen.getBounds());
        lastFlushedRegions = regions;

        if (regions.isEmpty())
            return;

        for (const auto& r : regions)
            screen.clear (r);

        juce::LowLevelGraphicsSoftwareRenderer context (screen, {}, regions);
        context.addTransform (juce::AffineTransform::scale (deviceScale));
        recorder()->handlePaint (context);
    }

    // A full paint of the present moment, as a newly exposed window would show it.
    juce::Image paintEverything()
    {
        if (beforeFullPaint)
            beforeFullPaint();

        juce::Image image (juce::Image::ARGB, screen.getWidth(), screen.getHeight(), true);
        juce::LowLevelGraphicsSoftwareRenderer context (image);
        context.addTransform (juce::AffineTransform::scale (deviceScale));
        recorder()->handlePaint (context);
        return image;
    }

    const juce::Image& getScreen() const noexcept { return screen; }
    const juce::RectangleList<int>& getLastFlushedRegions() const noexcept { return lastFlushedRegions; }
    bool hasPendingRepaints() const { return recorder() != nullptr && ! recorder()->regions.isEmpty(); }
    void discardPendingRepaints() { if (recorder() != nullptr) recorder()->regions.clear(); }
    float getDeviceScale() const noexcept { return deviceScale; }

    // Called before each full paint: a test can make the views drop what they keep between paints,
    // so that the full paint is drawn from scratch and a stale cache shows as a difference.
    std::function<void()> beforeFullPaint;

    // Minimising reaches the components only through isShowing().
    void setMinimisedState (bool minimised) { if (recorder() != nullptr) recorder()->minimised = minimised; }

    // Flushes, then compares the screen with a full paint. On a difference, writes both pictures
    // into the working folder and names the first differing pixel and the differing area.
    ::testing::AssertionResult flushAndCompare (const juce::String& step)
    {
        flush();
        const auto full = paintEverything();
        juce::Rectangle<int> differing;
        int count = 0, repainted = 0;

        const juce::Image::BitmapData a (screen, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (full, juce::Image::BitmapData::readOnly);

        const auto rowBytes = static_cast<size_t> (screen.getWidth() * a.pixelStride);

        for (int y = 0; y < screen.getHeight(); ++y)
        {
            if (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), rowBytes) == 0)
                continue;

            for (int x = 0; x < screen.getWidth(); ++x)
            {
                if (a.getPixelColour (x, y) != b.getPixelColour (x, y))
                {
                    differing = count++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : differing.getUnion ({ x, y, 1, 1 });

                    if (lastFlushedRegions.containsPoint (x, y))
                        ++repainted;
                }
            }
        }

        if (count == 0)
            return ::testing::AssertionSuccess();

        const auto name = juce::File::createLegalFileName (step).replaceCharacter (' ', '-');
        writePng (screen, "incremental-" + name);
        writePng (full, "full-" + name);
        return ::testing::AssertionFailure() << step << ": " << count << " device pixels differ from a full paint, within "
                                             << differing.toString() << ", " << repainted
                                             << " of them painted in this frame (device scale " << deviceScale << ")";
    }

    static void writePng (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("repaint-differences");
        folder.createDirectory();
        auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

    void childBoundsChanged (juce::Component* child) override
    {
        if (child == &content)
            setSize (content.getWidth(), content.getHeight());
    }

private:
    class RecordingPeer : public juce::ComponentPeer
    {
    public:
        RecordingPeer (juce::Component& c, float scale) : juce::ComponentPeer (c, 0), deviceScale (scale) {}

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>&, bool) override {}
        juce::Rectangle<int> getBounds() const override { return component.getBounds(); }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + component.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - component.getPosition().toFloat(); }
        using juce::ComponentPeer::localToGlobal;
        using juce::ComponentPeer::globalToLocal;
        void setMinimised (bool shouldBe) override { minimised = shouldBe; }
        bool isMinimised() const override { return minimised; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override { return component.getLocalBounds().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (juce::ComponentPeer*) override {}
        bool isFocused() const override { return false; }
        void grabFocus() override {}
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
        void repaint (const juce::Rectangle<int>& area) override { regions.add (area * deviceScale); }
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
        double getPlatformScaleFactor() const noexcept override { return deviceScale; }

        juce::RectangleList<int> regions;
        bool minimised = false;
        float deviceScale;
    };

    juce::ComponentPeer* createNewPeer (int, void*) override { return new RecordingPeer (*this, deviceScale); }

    RecordingPeer* recorder() const { return dynamic_cast<RecordingPeer*> (getPeer()); }

    juce::Point<int> deviceSizeOf (juce::Rectangle<int> bounds) const
    {
        const auto scaled = bounds.toFloat() * deviceScale;
        return { static_cast<int> (std::ceil (scaled.getWidth())), static_cast<int> (std::ceil (scaled.getHeight())) };
    }

    juce::Component& content;
    float deviceScale;
    juce::Image screen;
    juce::RectangleList<int> lastFlushedRegions;
};
} // namespace kestrelwave::testing
