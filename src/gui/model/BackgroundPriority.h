#pragma once

namespace Vesk
{

/** Lowers the calling thread's scheduling priority below the message
    thread's (a nice value of 10), so that work in the background (loading,
    reading a waveform, exporting) never keeps the window from drawing on a
    machine whose cores it fills. Threads that the calling thread starts
    afterwards inherit it. JUCE's own thread priorities below normal change
    nothing on Linux, whose ordinary scheduling policy has a single level. */
void giveWayToTheWindow();

} // namespace Vesk
