#pragma once

/*
 * The contract between the host executable `veltrim` and the application module `app`.
 *
 * Both sides are Qt programs in one process and share one QApplication: the host creates it, opens
 * the frameless main window and then loads the module from `<exe dir>/data/` (app.dll /
 * libapp.so). Everything here is plain C so that neither side depends on the other's C++ layout.
 *
 * Direction of the calls:
 *   host -> module: the module's entry `veltrim_app_main` (exported by the module).
 *   module -> host: the window-frame kit record returned by `veltrim_frame_kit` (exported by the
 *                   executable; the module finds it by name in the running executable, see
 *                   host/api/frame_kit_lookup.h) and, outside Windows, the version text returned
 *                   by `veltrim_host_version_text` (see host/api/product_version.h).
 *
 * Threads: every function here is called on the main (GUI) thread only.
 * Memory: nothing is allocated on one side and freed on the other, except the content widget given
 * to setContent, which the main window then owns (Qt parent and child).
 *
 * Units: "pixels at 96 DPI" are Qt's logical (device-independent) pixels: Qt scales them by the
 * screen's DPI / 96 itself. "Physical pixels" are device pixels: logical x devicePixelRatio.
 *
 * The module's side: link the static library `veltrim_host_api` and use
 *   veltrim::host::findFrameKit()        (frame_kit_lookup.h; null when not run by the host)
 *   veltrim::host::readProductVersion()  (product_version.h)
 * A typical start:
 *   const VeltrimFrameKit* kit = veltrim::host::findFrameKit();
 *   kit->setContent(rootWidget);                   // the window now owns rootWidget
 *   kit->runAfterFirstFrame(sizeWindow, nullptr);  // shown first, then sizeWindow runs:
 *   //   kit->setSize(1400, 800); kit->entries->setMinimumSize(1400, 800);
 */

#include <stdbool.h>
#include <stdint.h>

#if defined(_WIN32)
#define VELTRIM_API_EXPORT __declspec(dllexport)
#else
#define VELTRIM_API_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The module's entry (exported by the module) -------------------------------------------- */

/* Name under which the host looks the entry up in the module. */
#define VELTRIM_APP_MAIN_SYMBOL "veltrim_app_main"

/*
 * int veltrim_app_main(int argc, const char* const* argv)
 *
 * argv holds the command-line arguments WITHOUT the program path, as UTF-8 texts (an argument that
 * could not be converted arrives as ""); argc counts them (0 when there are none). The texts live
 * until the entry returns; copy what you keep.
 *
 * Called once, on the main thread, after the main window exists and before the event loop starts;
 * the window is visible unless the program was started with --background where a notification
 * area exists (it then shows at activateWindow or at another start's request). Return 0 to go on: the host then runs the event loop, and the program ends with code
 * 0 when the main window is closed. Return anything else to stop: the host closes the window and
 * the program ends with exactly that code (the module returns 2 for a rejected command line). The
 * entry must not let exceptions escape; the host treats one as a failed start (code 1).
 */
typedef int (*VeltrimAppMainFn)(int argc, const char* const* argv);

/* ---- The window-frame kit (exported by the executable) -------------------------------------- */

/* Name under which the executable exports `const VeltrimFrameKit* veltrim_frame_kit(void)`. */
#define VELTRIM_FRAME_KIT_SYMBOL "veltrim_frame_kit"

/* The kit's table of seven entry points, in this order. */
typedef struct VeltrimFrameKitEntries {
    /* True once the main window exists. */
    bool (*isLoaded)(void);
    /* The main window: the host's QWidget* (top-level, frameless), or null before it exists. */
    void* (*mainWindow)(void);
    /* Non-zero: the window may be shown (and is shown if hidden). Zero: the window is hidden until
       allowed again. The host starts with the window visible. */
    void (*setAllowShow)(uint8_t allow);
    /* Minimum size of the whole window in pixels at 96 DPI; Qt scales it by the DPI of the screen
       the window is on, so it follows the window across screens. As on Windows, it takes effect
       at the next resize: a smaller window is not enlarged now (a window that already meets it
       gets it at once). It is bounded by the work area of the window's screen. A value <= 0
       removes the limit in that direction. */
    void (*setMinimumSize)(int32_t width, int32_t height);
    /* Maximum size, the same form; a value <= 0 removes the limit in that direction. */
    void (*setMaximumSize)(int32_t width, int32_t height);
    /* Width (pixels at 96 DPI) of the border cut off while the window is maximised. Qt sizes a
       maximised frameless window to the work area exactly, so nothing is cut off: the value is
       kept for the caller and has no effect on the window. */
    void (*setMaximizedBorderWidth)(int32_t width);
    /* True when the process is DPI-aware (Windows: the manifest asks for per-monitor v2; Qt scales
       on every platform). */
    bool (*isDpiAware)(void);
} VeltrimFrameKitEntries;

/* Operations for the application's own title strip and window buttons. */
typedef struct VeltrimWindowOperations {
    /* Starts a system move of the window. Call it from a left-button press in the title strip. */
    void (*startMove)(void);
    void (*minimize)(void);
    /* Maximises the window, or restores it when it is maximised. */
    void (*toggleMaximize)(void);
    /* Closes the main window, which ends the event loop and the program (code 0). */
    void (*close)(void);
    bool (*isMaximized)(void);
    /* Height of the title strip and window buttons, in pixels at 96 DPI. */
    int32_t (*titleBarHeight)(void);
} VeltrimWindowOperations;

/* The record returned by veltrim_frame_kit(). Members may only be added at the end. */
typedef struct VeltrimFrameKit {
    /* Always first: the table of the seven entry points. */
    const VeltrimFrameKitEntries* entries;
    const VeltrimWindowOperations* windowOperations;
    /* Makes `widget` (a QWidget*) fill the main window's client area. The window takes ownership
       and deletes the content that it replaces. Null removes (and deletes) the current content. */
    void (*setContent)(void* widget);
    /* Resizes the window to width x height PHYSICAL pixels, keeping its position; applied at once
       (the minimum and maximum sizes still hold). The window never gets larger than the work area
       of its screen, and is moved into it when it would run over its edges. */
    void (*setSize)(int32_t width, int32_t height);
    /* Runs fn(context) once, after the window's content has drawn its first frame: the kit first
       allows the window to be shown (as setAllowShow(1)), then calls fn. Called after the first
       frame has already been drawn, fn runs on the next turn of the event loop. Each registered
       function runs exactly once, in registration order. */
    void (*runAfterFirstFrame)(void (*fn)(void* context), void* context);

    /* ---- Living in the background ---- */

    /* Sets the function asked whenever the window is to be closed (its close button, Alt+F4, the
       system menu, windowOperations->close): fn returns true when it took care of the close
       itself (it hid the window to the notification area, say), false to close the window and
       end the program as before. Null restores the plain close. */
    void (*setCloseHandler)(bool (*fn)(void* context), void* context);
    /* Ends the program as closing the window does (code 0, after the event loop's last turn),
       without asking the close handler. */
    void (*quit)(void);
    /* Shows the window (allowing it to be shown), restores it when minimised, raises and
       activates it. */
    void (*activateWindow)(void);
    /* Sets the function given the messages of the program's other starts and of veltrimctl that
       the host does not handle itself ("reload"). `message` lives during the call. The host
       handles "show" (as activateWindow). */
    void (*setMessageHandler)(void (*fn)(const char* message, void* context), void* context);
} VeltrimFrameKit;

typedef const VeltrimFrameKit* (*VeltrimFrameKitFn)(void);

/* ---- The version text (exported by the executable) ------------------------------------------ */

/* Name under which the executable exports `const char* veltrim_host_version_text(void)`: the
   product version built into it, UTF-8, static. The version reader uses it outside Windows; on
   Windows it reads "ProductVersion" from the executable's version information (same text, both
   come from VELTRIM_VERSION_TEXT in the top-level CMakeLists.txt). */
#define VELTRIM_HOST_VERSION_SYMBOL "veltrim_host_version_text"

typedef const char* (*VeltrimHostVersionTextFn)(void);

#ifdef __cplusplus
}
#endif
