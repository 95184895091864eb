#!/usr/bin/env python3
"""Profiles that follow the program in front, on a real X11 desktop: Xvfb, the openbox window
manager, the real veltrim and two real programs (xclock and xeyes from x11-apps). Two profiles
differ in the mouse's polling rate; one follows xclock. The focus moves between the two programs
(xdotool, as a click would), and each switch is timed from the focus change to the device write
in the device library's request log. Also the idle cost: the program's CPU time over a span in
which nothing comes to the front.

    bench/front_switch.py BUILD_DIR [--switches 50] [--idle-seconds 600]

Needs Xvfb, openbox, xdotool and x11-apps (Debian). Prints the figures; fails only when the
switch does not happen at all.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.01)
    raise SystemExit(f"front_switch: {what} did not happen within {timeout} s")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--switches", type=int, default=50)
    parser.add_argument("--idle-seconds", type=int, default=600)
    parser.add_argument("--display", default=":93")
    args = parser.parse_args()
    runtime = os.path.join(os.path.abspath(args.build), "runtime")
    for tool in ("Xvfb", "openbox", "xdotool", "xclock", "xeyes"):
        if shutil.which(tool) is None:
            raise SystemExit(f"front_switch: {tool} is missing")

    work = tempfile.mkdtemp(prefix="veltrim-front-switch-")
    env = dict(os.environ, DISPLAY=args.display, VELTRIM_CONFIG_DIR=f"{work}/config",
               CORVANE_HOME=f"{work}/store", QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    log = f"{work}/requests.jsonl"
    children = []

    def start(command, **kwargs):
        child = subprocess.Popen(command, env=kwargs.pop("env", env), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, **kwargs)
        children.append(child)
        return child

    def ctl(*words):
        subprocess.run([f"{runtime}/veltrimctl", *words], env=env, check=True,
                       stdout=subprocess.DEVNULL)

    try:
        start(["Xvfb", args.display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"])
        wait_for(lambda: subprocess.run(["xdotool", "getdisplaygeometry"], env=env,
                                        capture_output=True).returncode == 0, 10, "Xvfb")
        start(["openbox"])
        ctl("create", "Work")
        ctl("create", "Gaming")
        ctl("set", "mouse", "pr=1000", "--profile", "Work")
        ctl("set", "mouse", "pr=500", "--profile", "Gaming")
        ctl("rule", "add", "Gaming", shutil.which("xclock"))
        veltrim = start([f"{runtime}/veltrim"], env=dict(env, CORVANE_LOG=log))
        clock = start(["xclock"])
        eyes = start(["xeyes"])

        def window_of(name):
            found = subprocess.run(["xdotool", "search", "--class", name], env=env,
                                   capture_output=True, text=True).stdout.split()
            return found[0] if found else None

        clock_window = wait_for(lambda: window_of("xclock"), 20, "the xclock window")
        eyes_window = wait_for(lambda: window_of("xeyes"), 20, "the xeyes window")
        wait_for(lambda: window_of("veltrim"), 30, "the veltrim window")
        time.sleep(3)

        def log_lines():
            with open(log) as f:
                return f.readlines()

        latencies = []
        other_writes = 0
        for n in range(args.switches):
            to_clock = n % 2 == 0
            before = len(log_lines())
            t0 = time.monotonic()
            subprocess.run(["xdotool", "windowfocus", "--sync",
                            clock_window if to_clock else eyes_window], env=env, check=True)
            wanted = '"500"' if to_clock else '"1000"'
            def written():
                new = log_lines()[before:]
                hit = [line for line in new if "MousePollingRate" in line and wanted in line]
                return new if hit else None
            new = wait_for(written, 10, f"switch {n + 1}")
            latencies.append((time.monotonic() - t0) * 1000)
            other_writes += sum(1 for line in new
                                if '"set"' in line and "MousePollingRate" not in line)
            time.sleep(0.4)

        print(f"switches: {len(latencies)}")
        print(f"front change to device write: median {statistics.median(latencies):.0f} ms, "
              f"worst {max(latencies):.0f} ms (budget 700 ms)")
        print(f"  of it the settle time: 500 ms; after it: median "
              f"{statistics.median(latencies) - 500:.0f} ms, worst {max(latencies) - 500:.0f} ms")
        print(f"device writes other than the polling rate: {other_writes}")

        if args.idle_seconds > 0:
            start_cpu = cpu_seconds(veltrim.pid)
            started = time.monotonic()
            time.sleep(args.idle_seconds)
            spent = cpu_seconds(veltrim.pid) - start_cpu
            elapsed = time.monotonic() - started
            print(f"idle, nothing coming to the front, {elapsed:.0f} s: CPU {spent:.2f} s = "
                  f"{100 * spent / elapsed:.3f} % of one core (window shown, no tray; "
                  f"the device poll included)")
    finally:
        for child in reversed(children):
            child.terminate()
        for child in reversed(children):
            try:
                child.wait(5)
            except subprocess.TimeoutExpired:
                child.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
