#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace veltrim {

class MainScreen;

// The runs that the benchmarks time and that end themselves (VELTRIM_QUIT_AFTER_FIRST_FRAME,
// besides "frame" and "1"). Each reports on standard output, "veltrim: <name>=<value>" a line.
namespace measured_runs {

// Runs `action` once the next frame that paints `widget` is drawn.
void afterNextFrame(QWidget* widget, std::function<void()> action);

// Selects each connected device after the selected one in turn, each once the last one's page
// has finished its cross-fade and been drawn, then runs `done` ("visited=<kinds shown>").
void visitDevices(MainScreen* screen, std::function<void()> done);

// Hides the window with `setShown(false)`, waits `seconds`, reports the resident memory
// ("hidden-resident-kib"), shows it again and reports the time to its first frame
// ("show-to-frame-us") and to the frame with the images ("show-to-images-us"), then runs `done`.
void hideAndShow(MainScreen* screen, int seconds, std::function<void(bool)> setShown,
                 std::function<void()> done);

}  // namespace measured_runs

}  // namespace veltrim
