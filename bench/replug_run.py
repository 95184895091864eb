#!/usr/bin/env python3
"""Replugs and resumes through the device-set file while the real veltrim runs, and checks each
device's settings afterwards. Reports, never fails on the figures.

    bench/replug_run.py RUNTIME_DIR WORK_DIR [--cycles N] [--poll-ms MS] [--latency]
                        [--plain-resumes]

Devices: two mice, a keyboard and a headset; one mouse and the keyboard ignore their first two
"set" requests after every plug. A profile "Mine" with settings other than the devices' first
ones is selected. Each replug cycle removes every device from the file, waits until veltrim has
logged their removal, puts them back and waits for its restore results; each resume cycle bumps
the file's "resume" (and, unless --plain-resumes, the generation of the devices that ignore
their first sets, so that they ignore them after the wake too) and sends logind's
PrepareForSleep(false) on a private system bus. After each cycle, every device is read back with
veltrimctl (not through veltrim) and compared with the profile. Prints the counts and the times from a device's return to the file to its verified
settings (as veltrim logs them, seen by polling its log every 5 ms).
"""
import argparse
import json
import os
import random
import re
import signal
import statistics
import subprocess
import sys
import time

MICE = [{"vid_pid": "1000:0001", "name": "Bench Mouse A", "ignore_sets_after_plug": 2},
        {"vid_pid": "1000:0002", "name": "Bench Mouse B"}]
KEYBOARDS = [{"vid_pid": "2000:0001", "name": "Bench Keys", "ignore_sets_after_plug": 2}]
HEADSETS = [{"vid_pid": "3000:0001", "name": "Bench Headset"}]
NAMES = [d["name"] for d in MICE + KEYBOARDS + HEADSETS]


class Run:
    def __init__(self, runtime, work, poll_ms):
        self.runtime = runtime
        self.work = work
        os.makedirs(work, exist_ok=True)
        self.devices_file = os.path.join(work, "devices.json")
        self.log = os.path.join(work, "veltrim.log")
        self.env = dict(os.environ,
                        CORVANE_HOME=os.path.join(work, "store"),
                        CORVANE_DEVICES=self.devices_file,
                        CORVANE_LOG=os.path.join(work, "requests.jsonl"),
                        VELTRIM_DEVICE_POLL_MS=str(poll_ms),
                        XDG_CONFIG_HOME=os.path.join(work, "config"))
        self.resume = 0
        self.generation = 0

    def write_devices(self, present):
        document = {"resume": self.resume}
        if present:
            # The devices that ignore sets after a plug carry the generation: a new one is a
            # replug (as a USB device that comes back from a sleep enumerated afresh).
            def marked(devices):
                return [dict(d, generation=self.generation) if "ignore_sets_after_plug" in d
                        else d for d in devices]
            document.update(mouse=marked(MICE), keyboard=marked(KEYBOARDS),
                            headset=marked(HEADSETS))
        temp = self.devices_file + ".new"
        with open(temp, "w") as out:
            json.dump(document, out)
        os.replace(temp, self.devices_file)
        return time.monotonic()

    def ctl(self, *args):
        done = subprocess.run([os.path.join(self.runtime, "veltrimctl"), *args], env=self.env,
                              capture_output=True, text=True, check=True)
        return done.stdout

    def log_lines(self):
        with open(self.log, errors="replace") as log:
            return log.read().splitlines()

    def wait_for(self, predicate, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            lines = self.log_lines()
            if predicate(lines):
                return lines
            time.sleep(0.005)
        raise TimeoutError("veltrim did not log what was awaited")

    def results_since(self, mark):
        """name -> (restored?, time seen) for the restore results logged after line `mark`."""
        found = {}
        for line in self.log_lines()[mark:]:
            for name in NAMES:
                if f'settings of "{name}"' in line:
                    found[name] = line.startswith("veltrim: restored")
        return found

    def connected_since(self, mark):
        """The devices whose arrival veltrim logged after line `mark`."""
        return [name for line in self.log_lines()[mark:] for name in NAMES
                if line.startswith("veltrim: device connected") and f'"{name}"' in line]

    def profile_entries(self):
        with open(os.path.join(self.work, "store", "profiles.json")) as stored:
            for entry in json.load(stored)["profiles"]:
                profile = json.loads(entry["json"])
                if profile["name"] == "Mine":
                    return {p["name"]: p["configuration"] for p in profile["peripherals"]}
        raise RuntimeError("no profile Mine")

    def device_matches(self, name, wanted):
        got = json.loads(self.ctl("get", name, "--json"))["configuration"]
        return normalised(got) == normalised(wanted)


def normalised(value):
    """Colours as rrggbb text, whichever form (a palette's integers or text) they came in."""
    if isinstance(value, dict):
        return {k: normalised(v) for k, v in value.items()}
    if isinstance(value, list):
        return [normalised(v) for v in value]
    if isinstance(value, int) and not isinstance(value, bool) and value > 0xffffff:
        return "%06x" % (value & 0xffffff)
    return value


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("runtime")
    parser.add_argument("work")
    parser.add_argument("--cycles", type=int, default=100)
    parser.add_argument("--poll-ms", type=int, default=5000)
    # The devices go back at a random moment of the poll's interval (else always right after
    # the listing that saw them go, the worst moment), and no resume cycles.
    parser.add_argument("--latency", action="store_true")
    # Resumes only: by default the devices that ignore sets after a plug are also plugged
    # again at each resume (their first two sets after waking are ignored too).
    parser.add_argument("--plain-resumes", action="store_true")
    args = parser.parse_args()
    run = Run(os.path.abspath(args.runtime), os.path.abspath(args.work), args.poll_ms)

    # A system bus of our own, for logind's sleep signal.
    bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                          "--print-pid=1"], capture_output=True, text=True, check=True)
    address, bus_pid = bus.stdout.split()[:2]
    run.env["DBUS_SYSTEM_BUS_ADDRESS"] = address

    try:
        measure(run, args, address)
    finally:
        os.kill(int(bus_pid), signal.SIGTERM)


def measure(run, args, address):
    run.write_devices(True)
    # The profile: the devices' first settings with other values, stored as "Mine".
    run.ctl("create", "Mine")
    run.ctl("set", "Bench Mouse A", "pr=500", "dpi.1=1600")
    run.ctl("set", "Bench Mouse B", "pr=250", "dpi.2=3200")
    run.ctl("set", "Bench Keys", "mode=ripple", "colors=00ff00,0000ff", "speed=2")
    run.ctl("set", "Bench Headset", "volume=23", "mic_mute=on")
    wanted = run.profile_entries()

    env = dict(run.env, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    with open(run.log, "w") as log:
        program = subprocess.Popen([os.path.join(run.runtime, "veltrim")], env=env,
                                   stdout=log, stderr=subprocess.STDOUT)
    try:
        run.wait_for(lambda lines: any("watching devices" in l for l in lines))
        replug = {"verified": 0, "total": 0, "reported_restored": 0, "times": [],
                  "from_listing": []}
        for cycle in range(args.cycles):
            mark = len(run.log_lines())
            run.write_devices(False)
            run.wait_for(lambda lines: sum("device disconnected" in l for l in lines[mark:]) == 4)
            mark = len(run.log_lines())
            if args.latency:
                time.sleep(random.uniform(0, args.poll_ms / 1000))
            back = run.write_devices(True)
            seen = {}
            listed = {}
            deadline = time.monotonic() + 60
            while len(seen) < 4 and time.monotonic() < deadline:
                now = time.monotonic()
                for name in run.connected_since(mark):
                    listed.setdefault(name, now)
                for name, ok in run.results_since(mark).items():
                    seen.setdefault(name, (ok, now - back))
                time.sleep(0.005)
            for name in NAMES:
                replug["total"] += 1
                if name in seen and seen[name][0]:
                    replug["reported_restored"] += 1
                    replug["times"].append(seen[name][1])
                    replug.setdefault(name, []).append(seen[name][1])
                    if name in listed:
                        replug["from_listing"].append(back + seen[name][1] - listed[name])
                if run.device_matches(name, wanted[name]):
                    replug["verified"] += 1
        resume = {"verified": 0, "total": 0, "reported_restored": 0, "times": []}
        for cycle in range(0 if args.latency else args.cycles):
            mark = len(run.log_lines())
            run.resume += 1
            if not args.plain_resumes:
                run.generation += 1
            run.write_devices(True)
            start = time.monotonic()
            # --system with the address in the environment: gdbus then says hello to the bus
            # (with --address it would take the bus for a peer, and the signal goes nowhere).
            subprocess.run(["gdbus", "emit", "--system", "--object-path",
                            "/org/freedesktop/login1", "--signal",
                            "org.freedesktop.login1.Manager.PrepareForSleep", "false"],
                           env=run.env, check=True, capture_output=True)
            seen = {}
            deadline = time.monotonic() + 60
            while len(seen) < 4 and time.monotonic() < deadline:
                for name, ok in run.results_since(mark).items():
                    seen.setdefault(name, (ok, time.monotonic() - start))
                time.sleep(0.005)
            for name in NAMES:
                resume["total"] += 1
                if name in seen and seen[name][0]:
                    resume["reported_restored"] += 1
                    resume["times"].append(seen[name][1])
                if run.device_matches(name, wanted[name]):
                    resume["verified"] += 1
    finally:
        program.send_signal(signal.SIGTERM)
        program.wait(timeout=30)

    for label, figures in (("replugs", replug), ("resumes", resume)):
        times = sorted(figures["times"])
        print(f"{label}: {figures['verified']} of {figures['total']} devices hold the profile "
              f"(read back by veltrimctl); {figures['reported_restored']} reported restored")
        if times:
            print(f"  return to verified: median {statistics.median(times) * 1000:.0f} ms, "
                  f"worst {times[-1] * 1000:.0f} ms, best {times[0] * 1000:.0f} ms")
        after_listing = sorted(figures.get("from_listing", []))
        if after_listing:
            print(f"  the listing that found it to verified: median "
                  f"{statistics.median(after_listing) * 1000:.0f} ms, "
                  f"worst {after_listing[-1] * 1000:.0f} ms")
        for name in NAMES:
            if figures.get(name):
                each = sorted(figures[name])
                print(f"    {name}: median {statistics.median(each) * 1000:.0f} ms, "
                      f"worst {each[-1] * 1000:.0f} ms of {len(each)}")
    requests = {}
    with open(run.env["CORVANE_LOG"]) as log:
        for line in log:
            request = json.loads(line)
            key = request["export"] + " " + str(request["args"][1 if request["export"] in (
                "MouseRGB", "MouseDPI", "MousePollingRate", "KeyboardRGB") else 0])
            requests[key] = requests.get(key, 0) + 1
    print("requests (all processes):", json.dumps(requests, sort_keys=True))


if __name__ == "__main__":
    main()
