#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace veltrim::ui {

/// The PNG path asked for by `--screenshot <path>` (or `--screenshot=<path>`) in args, or else
/// by the environment variable VELTRIM_SCREENSHOT; empty when neither is given.
QString screenshotRequest(const QStringList& args);

/// After the window's first paint, grabs it (QWidget::grab), writes the PNG to path and quits
/// the application with 0 (or 1 if the file cannot be written). `delayMs` lets the first
/// layout settle before the grab.
void scheduleScreenshot(QWidget* window, const QString& path, int delayMs = 100);

}  // namespace veltrim::ui
