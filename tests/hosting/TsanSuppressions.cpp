// Linked into the VST3 hosting test in the ThreadSanitizer build only.
//
// On Linux, JUCE 7.0.5's VST3 wrapper runs the plug-in's messages on a private thread while no
// editor is open, and whenever a parameter changes on that thread (a root-note move) it writes
// the edit controller's parameter cache and reads its own "in setState" flag. A VST3 host calls
// the edit controller from its own thread meanwhile: it reads that cache after every state load,
// and the wrapper sets and clears the flag around the load, outside the processor's state call
// and so outside anything the plug-in can lock. These accesses are JUCE's and the VST3 SDK's
// alone; the processor's state tree and undo history are not among them and stay checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "race_top:paramChanged\n"
           "race_top:JuceVST3EditController::Param::setNormalized\n";
}
