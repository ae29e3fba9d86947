#!/usr/bin/python3
"""The lab's runs and their checks, in the lab that run-lab.sh set up (its lab.json names everything).

Every workstation takes the exam once, through its window, by keys; the answers are the plan's
(plan.json), so each run's marks, percentage and grade are known. Meanwhile one workstation's link is
cut for 20 s in the middle of its run, the file server is stopped for 10 s as runs end, and one
workstation is killed in the middle of its run and started again, where its examinee takes the exam
anew. Then the share's journals and the monitor's database must hold every run once, as it was.
"""
import hashlib
import json
import os
import random
import re
import signal
import sqlite3
import statistics
import struct
import subprocess
import sys
import threading
import time
import zlib

from Xlib import X, display as xdisplay

# Screen places, on the 1024x768 screen of every workstation.
PAGE = (0, 0, 330, 28)  # top left: tells the title, instructions, registration, question N and result pages apart
NEXT = (936, 741, 84, 25)
TITLE = (0, 200, 1024, 200)  # the middle of the title page, where the exam's subject is written  # the next button, whose caption becomes the end button's when the run is recorded

START_SPACING = 1.0  # seconds between two workstations' starts
CUT_AT = 2  # the cut workstation's link goes down once this many answers are given...
CUT_SECONDS = 20
KILL_AT = 5  # ...and the killed one dies once this many are given
STALL_SECONDS = 10
ANSWER_LIMIT_MS = 100
RUN_END_LIMIT_MS = 1000
DEADLINE = 420  # seconds for all the runs; every wait is bounded well within it

TIMING = re.compile(r"^kavro-timing: (?P<step>[a-z-]+)(?P<fields>(?: [a-z-]+=\S+)*)\s*$")


def now():
    return time.monotonic()


class Abort(Exception):
    """A run cannot go on (the window is gone, a page never came)."""


def png(path, width, height, rgbx):
    """Writes 32-bit BGRX pixels as a PNG (for the evidence of a failure)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        line = rgbx[y * width * 4:(y + 1) * width * 4]
        for x in range(0, len(line), 4):
            rows += bytes((line[x + 2], line[x + 1], line[x]))
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


class Screen:
    """One workstation's X server, as the driver sees it."""

    def __init__(self, number):
        self.number = number
        for _ in range(200):
            try:
                self.d = xdisplay.Display(f":{number}")
                break
            except Exception:  # the server is still starting
                time.sleep(0.05)
        else:
            raise Abort(f"X server :{number} does not answer")
        self.root = self.d.screen().root

    def region(self, box):
        x, y, w, h = box
        return hashlib.blake2b(self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data, digest_size=16).digest()

    def uniform(self, box):
        x, y, w, h = box
        data = self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
        return data == data[:4] * (len(data) // 4)

    def windows(self):
        shown = []
        for child in self.root.query_tree().children:
            try:
                if child.get_attributes().map_state == X.IsViewable:
                    shown.append(child.id)
            except Exception:  # gone meanwhile
                pass
        return shown

    def shot(self, path):
        w, h = self.d.screen().width_in_pixels, self.d.screen().height_in_pixels
        png(path, w, h, self.root.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data)


class Workstation:
    def __init__(self, lab, index, display, plan):
        self.lab = lab
        self.index = index
        self.name = f"ws{index:02d}"
        self.ns = f"{lab.config['tag']}-{self.name}"
        self.address = f"{lab.config['subnet']}.{100 + index}"
        self.display = display
        self.plan = plan
        self.dir = os.path.join(lab.work, self.name)
        for sub in ("program", "home", "run"):
            os.makedirs(os.path.join(self.dir, sub), exist_ok=True)
        os.chmod(os.path.join(self.dir, "run"), 0o700)
        rng = random.Random(index)
        self.think = 0.35 + rng.random() * 0.7  # seconds per question
        self.role = ""
        self.processes = []  # one per start: {"proc", "timings", "log", "exit"}
        self.answers = []  # (position, ms seen by the driver: the key's press to the next page on the screen)
        self.runs = []  # per run: {"finished", "answered", "end_press", "end_seen_ms", "in_stall"}
        self.boxes = []
        self.problems = []
        self.screen = None

    # --- the program -----------------------------------------------------------------------------------
    def start_program(self):
        env = {
            "PATH": "/usr/sbin:/usr/bin:/sbin:/bin",
            "HOME": os.path.join(self.dir, "home"),
            "XDG_RUNTIME_DIR": os.path.join(self.dir, "run"),
            "DISPLAY": f":{self.display}",
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
            "KAVRO_PROGRAM_DIR": os.path.join(self.dir, "program"),
            "KAVRO_DEBUG_TIMING": "1",
        }
        number = len(self.processes) + 1
        log = os.path.join(self.dir, f"kavro-{number}.log")
        out = open(log, "wb")
        proc = subprocess.Popen(
            ["ip", "netns", "exec", self.ns, "env", "-i"] + [f"{k}={v}" for k, v in env.items()] +
            [os.path.join(self.lab.config["build"], "bin", "kavro"), self.lab.config["exam"]],
            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE, cwd=self.dir, start_new_session=True)
        entry = {"proc": proc, "timings": [], "log": log, "exit": None}
        self.processes.append(entry)

        def read():
            for raw in proc.stderr:
                out.write(raw)
                out.flush()
                match = TIMING.match(raw.decode("utf-8", "replace"))
                if match:
                    fields = dict(f.split("=", 1) for f in match.group("fields").split())
                    entry["timings"].append({"step": match.group("step"), "at": now(), **fields})
            out.close()

        threading.Thread(target=read, daemon=True).start()
        return entry

    def kill(self):
        entry = self.processes[-1]
        os.kill(entry["proc"].pid, signal.SIGKILL)
        entry["exit"] = entry["proc"].wait(10)

    # --- keys and pages ----------------------------------------------------------------------------------
    def keys(self, *names):
        # xdotool waits its delay after every key, the last one too: a single key goes without.
        delay = "25" if len(names) > 1 else "0"
        subprocess.run(["xdotool", "key", "--delay", delay, *names], env={"DISPLAY": f":{self.display}"},
                       check=True, stdout=subprocess.DEVNULL)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "40", text], env={"DISPLAY": f":{self.display}"},
                       check=True, stdout=subprocess.DEVNULL)

    def alive(self):
        return self.processes and self.processes[-1]["proc"].poll() is None

    def wait_change(self, box, before, timeout, since=None):
        """Seconds from `since` (now) until `box` differs from `before`; None after `timeout`. Windows that
        open over the exam are noted."""
        start = now() if since is None else since
        last_look = start
        while now() - start < timeout:
            if self.screen.region(box) != before:
                return now() - start
            if now() - last_look > 0.25:
                last_look = now()
                self.look_for_boxes()
                if not self.alive():
                    raise Abort(f"the program ended (status {self.processes[-1]['proc'].poll()})")
            if now() > self.lab.deadline:
                raise Abort("the lab's time ran out")
            time.sleep(0.003)
        return None

    def look_for_boxes(self):
        others = [w for w in self.screen.windows() if w != self.window]
        for window in others:
            if window in self.seen_windows:
                continue
            self.seen_windows.add(window)
            shot = os.path.join(self.dir, f"box-{len(self.boxes) + 1}.png")
            self.screen.shot(shot)
            self.boxes.append((self.lab.clock(), shot))
            self.lab.event(f"{self.name}: a window opened over the exam (screenshot {shot})")

    def find_window(self, timeout=60):
        start = now()
        while now() - start < timeout:
            shown = self.screen.windows()
            if shown:
                return shown[0]
            if not self.alive():
                raise Abort("the program ended before its window was shown")
            time.sleep(0.05)
        raise Abort("no window within 60 s")

    def page_after(self, keys, what, timeout=60, tries=1):
        """Presses `keys` until the page changes: `tries` times, `timeout` seconds each. A page whose key
        may be pressed again without harm gets several tries, since an act that arrives while the program
        is busy (recording a run left unrecorded, say) is refused."""
        before = self.screen.region(PAGE)
        for _ in range(tries):
            self.keys(*keys)
            seen = self.wait_change(PAGE, before, timeout)
            if seen is not None:
                return seen
        raise Abort(f"{what}: the page did not change in {tries} x {timeout} s")

    # --- a run -------------------------------------------------------------------------------------------
    def take_exam(self, kill_at=None):
        """One start of the program and one run through its window; False when the program was killed."""
        started = now()
        self.start_program()
        run = {"finished": False, "answered": 0, "end_press": None, "end_seen_ms": None, "in_stall": False,
               "process": len(self.processes) - 1}
        self.runs.append(run)
        if self.screen is None:
            self.screen = Screen(self.display)
        self.window = self.find_window()
        self.seen_windows = {self.window}
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.window)], env={"DISPLAY": f":{self.display}"},
                       check=True, timeout=10)
        # The title page takes keys once it is painted and the program is ready for them (a program that
        # records runs left unrecorded does so first): Enter, and again only when nothing came of it.
        opened = now()
        while self.screen.uniform(TITLE):
            if now() - opened > 60 or not self.alive():
                raise Abort("the title page was not painted within 60 s")
            time.sleep(0.02)
        run["title_s"] = now() - started
        self.page_after(["Return"], "title page", 10, tries=6)
        time.sleep(0.2)
        self.page_after(["Return"], "instructions", 10, tries=6)
        time.sleep(0.3)
        self.type(self.lab.plan["group"])
        self.keys("Return")
        time.sleep(0.2)
        self.type(self.plan["examinee"])
        time.sleep(0.1)
        self.page_after(["Return"], "registration")
        count = len(self.plan["answers"])
        for position, answer in enumerate(self.plan["answers"]):
            self.lab.answered(self, position)
            if kill_at is not None and position == kill_at:
                time.sleep(0.3)
                self.kill()
                self.lab.event(f"{self.name}: kill -9 with {position} answers given")
                return False
            think = self.think * (4 if self.role == "cut" and position >= CUT_AT else 1)
            time.sleep(think * 0.4)
            # Down chooses the first answer, each Down the next one; don't-know is the box after the last one.
            self.keys(*(["Down"] * answer if answer else ["Down"] * 4 + ["Tab", "space"]))
            time.sleep(think * 0.6)
            last = position == count - 1
            if last:
                self.lab.before_last_answer(self)
            before = self.screen.region(PAGE)
            pressed = now()
            self.keys("Return")
            seen = self.wait_change(PAGE, before, 120 if last else 30, since=pressed)
            if seen is None:
                raise Abort(f"answer {position + 1}: the next page did not come in {120 if last else 30} s")
            run["answered"] = position + 1
            if last:
                run["end_press"] = pressed
            else:
                self.answers.append((position, seen * 1000))
        # The result page: the run is recorded when the next button turns into the end button.
        time.sleep(0.05)
        button = self.screen.region(NEXT)
        seen = self.wait_change(NEXT, button, 120)
        if seen is None:
            raise Abort("the run's end was not shown within 120 s of the last answer")
        run["end_seen_ms"] = (now() - run["end_press"]) * 1000
        time.sleep(0.2)
        if not self.alive():
            raise Abort(f"the program ended by itself {run['end_seen_ms']:.0f} ms after the last answer "
                        f"(status {self.processes[-1]['proc'].poll()})")
        run["finished"] = True
        self.lab.run_ended(self, run)
        time.sleep(1.0)
        # The end button, then Enter in the box that asks whether to quit; the end button again when no
        # box came (a key that arrives while the program is still busy is refused).
        entry = self.processes[-1]
        for _ in range(5):
            self.keys("Return")
            asked = now()
            box = None
            while box is None and now() - asked < 3 and entry["proc"].poll() is None:
                box = next((w for w in self.screen.windows() if w != self.window), None)
                time.sleep(0.05)
            if box is not None:
                subprocess.run(["xdotool", "windowfocus", "--sync", str(box)], env={"DISPLAY": f":{self.display}"},
                               timeout=10)
                self.keys("Return")
                break
            if entry["proc"].poll() is not None:
                break
        try:
            entry["exit"] = entry["proc"].wait(30)
        except subprocess.TimeoutExpired:
            shot = os.path.join(self.dir, "not-ended.png")
            self.screen.shot(shot)
            self.problems.append(f"the program did not end within 30 s of its end button ({shot})")
        return True

    def drive(self):
        try:
            if self.role == "kill":
                if not self.take_exam(kill_at=KILL_AT):
                    time.sleep(2)
                    self.lab.event(f"{self.name}: started again")
                    self.take_exam()
            else:
                self.take_exam()
        except Abort as abort:
            self.problems.append(str(abort))
            self.lab.event(f"{self.name}: {abort}")
            try:
                self.screen.shot(os.path.join(self.dir, "abort.png"))
            except Exception:
                pass
        except Exception as error:  # a fault of the harness itself: say so
            self.problems.append(f"harness error: {error!r}")
            self.lab.event(f"{self.name}: harness error {error!r}")


class Lab:
    def __init__(self, config_path):
        with open(config_path, encoding="utf-8") as f:
            self.config = json.load(f)
        self.work = self.config["work"]
        with open(os.path.join(self.work, "plan.json"), encoding="utf-8") as f:
            self.plan = json.load(f)
        self.started = now()
        self.wall_started = time.time()
        self.deadline = self.started + DEADLINE
        self.lock = threading.Lock()
        self.events = []
        names = sorted(self.plan["workstations"])
        self.stations = [Workstation(self, i + 1, self.config["displays"][i], self.plan["workstations"][n])
                         for i, n in enumerate(names)]
        self.stations[0].role = "kill"
        self.stations[1].role = "cut"
        self.last_answers = 0
        # The file server stops when this many runs are about to end: the runs that end after them, for
        # the next ten seconds, end while it does not answer.
        self.stall_after = max(3, len(self.stations) // 4)
        self.stall = None  # (stopped, continued) in lab time
        self.cut = None
        self.threads = []

    def clock(self):
        return now() - self.started

    def event(self, text):
        with self.lock:
            self.events.append((self.clock(), text))
        print(f"  {self.clock():6.1f} s  {text}", flush=True)

    def ns_pids(self, ns):
        out = subprocess.run(["ip", "netns", "pids", ns], capture_output=True, text=True).stdout
        return [int(p) for p in out.split()]

    # --- the faults ----------------------------------------------------------------------------------------
    def answered(self, station, position):
        if station.role == "cut" and position == CUT_AT and self.cut is None:
            self.cut = (self.clock(), None)
            threading.Thread(target=self.cut_link, args=(station,), daemon=True).start()

    def cut_link(self, station):
        subprocess.run(["ip", "-n", self.config["net"], "link", "set", station.name, "down"], check=True)
        self.event(f"{station.name}: link cut (ip link set down) for {CUT_SECONDS} s")
        time.sleep(CUT_SECONDS)
        subprocess.run(["ip", "-n", self.config["net"], "link", "set", station.name, "up"], check=True)
        self.cut = (self.cut[0], self.clock())
        self.event(f"{station.name}: link back (ip link set up)")

    def before_last_answer(self, station):
        with self.lock:
            self.last_answers += 1
            begin = self.last_answers == self.stall_after and self.stall is None
            if begin:
                self.stall = (self.clock(), None)
        if begin:
            pids = self.ns_pids(self.config["server"])
            for pid in pids:
                os.kill(pid, signal.SIGSTOP)
            self.event(f"file server stopped (SIGSTOP to {len(pids)} smbd processes) for {STALL_SECONDS} s, "
                       f"as {station.name} gives its last answer")
            threading.Thread(target=self.continue_server, args=(pids,), daemon=True).start()

    def continue_server(self, pids):
        time.sleep(STALL_SECONDS)
        for pid in pids:
            os.kill(pid, signal.SIGCONT)
        self.stall = (self.stall[0], self.clock())
        self.event("file server continued (SIGCONT)")

    def run_ended(self, station, run):
        self.event(f"{station.name}: run recorded on the screen, {run['end_seen_ms']:.0f} ms after the last answer")

    # --- the lab ------------------------------------------------------------------------------------------
    def run(self):
        self.rtt_before = self.rtt()
        for station in self.stations:
            thread = threading.Thread(target=station.drive, name=station.name)
            thread.start()
            self.threads.append(thread)
            time.sleep(START_SPACING)
        for thread in self.threads:
            thread.join(max(1, self.deadline + 60 - now()))
        for station in self.stations:
            if station.alive():
                station.problems.append("the program was still running at the end of the lab")
                station.kill()
        self.rtt_after = self.rtt()
        # The monitor ends as its service would, so that its database is whole.
        for pid in self.ns_pids(self.config["monitor"]):
            os.kill(pid, signal.SIGTERM)
        time.sleep(1)

    def rtt(self):
        probe = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lab_probe.py")
        out = subprocess.run(["ip", "netns", "exec", self.stations[-1].ns, sys.executable, probe, "rtt",
                              self.config["server_address"], "445", "5"], capture_output=True, text=True)
        return out.stdout.strip() or "no answer"


def main():
    lab = Lab(sys.argv[1])
    print(f"== {len(lab.stations)} workstations; {lab.stations[0].name} is killed and started again, "
          f"{lab.stations[1].name}'s link is cut; the file server stops when {lab.stall_after} runs end", flush=True)
    lab.run()
    import lab_check
    return lab_check.check(lab)


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    sys.exit(main())
