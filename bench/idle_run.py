#!/usr/bin/env python3
"""The hidden program's idle cost: the real veltrim, hidden as in the tray, with four devices and
nothing changing. Reports, never fails on the figures.

    bench/idle_run.py RUNTIME_DIR WORK_DIR [--seconds 600] [--settle 60] [--poll-ms 5000]

veltrim starts with VELTRIM_QUIT_AFTER_FIRST_FRAME=hidden (hidden right after its start-up has
settled, for longer than the run). After --settle seconds the process's CPU time, its threads'
context switches and the request log's length are taken; again --seconds later. Prints the
requests sent between the two (by export and command), the CPU time and its share of one core,
and the wake-ups (voluntary context switches: a thread that slept and was woken; involuntary
ones, a thread pre-empted, apart). Linux only (/proc). Runs on the display of the environment
(QT_QPA_PLATFORM, offscreen when unset).
"""
import argparse
import collections
import json
import os
import signal
import subprocess
import time

DEVICES = {
    "mouse": [{"vid_pid": "1000:0001", "name": "Bench Mouse A", "ignore_sets_after_plug": 2},
              {"vid_pid": "1000:0002", "name": "Bench Mouse B"}],
    "keyboard": [{"vid_pid": "2000:0001", "name": "Bench Keys", "ignore_sets_after_plug": 2}],
    "headset": [{"vid_pid": "3000:0001", "name": "Bench Headset"}],
}


def sample(pid, log):
    with open(f"/proc/{pid}/stat") as stat:
        # After the command's closing parenthesis: utime and stime are fields 14 and 15.
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    cpu = (int(fields[11]) + int(fields[12])) / ticks
    voluntary = involuntary = threads = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                for line in status:
                    if line.startswith("voluntary_ctxt_switches"):
                        voluntary += int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches"):
                        involuntary += int(line.split()[1])
            threads += 1
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    with open(log, "rb") as requests:
        lines = requests.read().splitlines()
    return {"time": time.monotonic(), "cpu": cpu, "voluntary": voluntary,
            "involuntary": involuntary, "threads": threads, "log_lines": len(lines)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("runtime")
    parser.add_argument("work")
    parser.add_argument("--seconds", type=int, default=600)
    parser.add_argument("--settle", type=int, default=60)
    parser.add_argument("--poll-ms", type=int, default=5000)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    devices = os.path.join(work, "devices.json")
    with open(devices, "w") as out:
        json.dump(DEVICES, out)
    log = os.path.join(work, "requests.jsonl")
    open(log, "w").close()
    env = dict(os.environ,
               CORVANE_HOME=os.path.join(work, "store"),
               CORVANE_DEVICES=devices,
               CORVANE_LOG=log,
               XDG_CONFIG_HOME=os.path.join(work, "config"),
               VELTRIM_DEVICE_POLL_MS=str(args.poll_ms),
               VELTRIM_QUIT_AFTER_FIRST_FRAME="hidden",
               VELTRIM_HIDDEN_SECONDS=str(args.settle + args.seconds + 120))
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    with open(os.path.join(work, "veltrim.log"), "w") as output:
        program = subprocess.Popen([os.path.join(os.path.abspath(args.runtime), "veltrim")],
                                   env=env, stdout=output, stderr=subprocess.STDOUT)
    try:
        time.sleep(args.settle)
        if program.poll() is not None:
            raise RuntimeError(f"veltrim ended early ({program.returncode}); see veltrim.log")
        before = sample(program.pid, log)
        time.sleep(args.seconds)
        after = sample(program.pid, log)
    finally:
        program.send_signal(signal.SIGTERM)
        program.wait(timeout=30)

    with open(log, "rb") as requests:
        lines = requests.read().splitlines()[before["log_lines"]:after["log_lines"]]
    sent = collections.Counter()
    for line in lines:
        request = json.loads(line)
        command = request["args"][0] if request["export"] in ("List", "Profile", "Headset") \
            else request["args"][1]
        sent[f'{request["export"]} {command}'] += 1
    wall = after["time"] - before["time"]
    cpu = after["cpu"] - before["cpu"]
    voluntary = after["voluntary"] - before["voluntary"]
    involuntary = after["involuntary"] - before["involuntary"]
    print(f"hidden and idle for {wall:.0f} s (after {args.settle} s), listing every "
          f"{args.poll_ms} ms, {after['threads']} threads")
    print(f"requests sent: {sum(sent.values())} {json.dumps(dict(sorted(sent.items())))}")
    print(f"CPU time: {cpu * 1000:.0f} ms = {100 * cpu / wall:.4f} % of one core")
    print(f"wake-ups: {voluntary} voluntary context switches ({voluntary / wall:.2f}/s), "
          f"{involuntary} involuntary ({involuntary / wall:.2f}/s)")


if __name__ == "__main__":
    main()
