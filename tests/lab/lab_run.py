#!/usr/bin/python3
"""The lab's runs and their checks, in the lab that run-lab.sh set up (its lab.json names everything).

Every workstation is a kiosk, as the lab guide sets it up: the program is started again whenever it
ends. Its examinee takes the exam once, through the window, by keys; the answers are the plan's
(plan.json), so each run's marks, percentage and grade are known. Meanwhile one workstation's link is
cut for 20 s in the middle of its run (and another's from the moment its run starts, so that its
result server is first reached late), the file server is stopped for 10 s as runs end, and one
workstation is killed in the middle of its run, where its examinee takes the exam anew once the kiosk
has started the program again. Then the share's journals and the monitor's database must hold every
run once, as it was (lab_check.py).
"""
import hashlib
import json
import os
import random
import re
import signal
import struct
import subprocess
import sys
import threading
import time
import zlib

from Xlib import X, display as xdisplay

# Screen places, on the 1024x768 screen of every workstation.
PAGE = (0, 0, 330, 28)  # top left: tells the title, instructions, registration, question N and result pages apart
NEXT = (936, 741, 84, 25)  # the next button, whose caption becomes the end button's when the run is recorded
TITLE = (0, 200, 1024, 200)  # the middle of the title page, where the exam's subject is written
FIELDS = (420, 360, 420, 400)  # the registration page's fields and the suggestions that open below them

START_WINDOW = 8.0  # seconds over which the workstations start, one after the other
CUT_AT = 2  # the cut workstation's link goes down once this many answers are given...
CUT_SECONDS = 20
CUT_THINK = 3.0  # ...and the cut ones' examinees think this long over each question then, so that the runs go on
KILL_AT = 5  # the killed one dies once this many answers are given
STALL_SECONDS = 10
KIOSK_RESTART = 1.0  # seconds before the kiosk starts an ended program again
ANSWER_LIMIT_MS = 100
RUN_END_LIMIT_MS = 1000
# A journal another workstation holds costs a refused open and the retry's 200 ms pause.
RETRY_ALLOWANCE_MS = 250
DEADLINE = 360  # seconds for all the runs; every wait is bounded well within it

TIMING = re.compile(r"^kavro-timing: (?P<step>\S+)(?P<fields>.*)$")


def now():
    return time.monotonic()


def send(pids, sig):
    """Sends `sig` to each of `pids`; one that has ended meanwhile is passed over."""
    for pid in pids:
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass


class Abort(Exception):
    """A run cannot go on (a page never came, the lab's time ran out)."""


def png(path, width, height, bgrx):
    """Writes 32-bit BGRX pixels as a PNG (the evidence of what a workstation showed)."""
    rows = bytearray()
    for y in range(height):
        line = bgrx[y * width * 4:(y + 1) * width * 4]
        rows.append(0)
        rows += bytes(b for x in range(0, len(line), 4) for b in (line[x + 2], line[x + 1], line[x]))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


class Screen:
    """One workstation's X server, as the driver sees it."""

    def __init__(self, number):
        for _ in range(200):
            try:
                self.d = xdisplay.Display(f":{number}")
                break
            except Exception:  # the server is still starting
                time.sleep(0.05)
        else:
            raise Abort(f"X server :{number} does not answer")
        self.root = self.d.screen().root
        self.name_atom = self.d.intern_atom("_NET_WM_NAME")

    def pixels(self, box):
        x, y, w, h = box
        return self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data

    def region(self, box):
        return hashlib.blake2b(self.pixels(box), digest_size=16).digest()

    def uniform(self, box):
        data = self.pixels(box)
        return data == data[:4] * (len(data) // 4)

    def windows(self):
        """(id, width, caption) of the windows shown."""
        shown = []
        for child in self.root.query_tree().children:
            try:
                if child.get_attributes().map_state != X.IsViewable:
                    continue
                name = child.get_full_property(self.name_atom, 0)
                caption = name.value.decode("utf-8", "replace") if name else ""
                shown.append((child.id, child.get_geometry().width, caption))
            except Exception:  # gone meanwhile
                pass
        return shown

    def shot(self, path):
        w, h = self.d.screen().width_in_pixels, self.d.screen().height_in_pixels
        png(path, w, h, self.pixels((0, 0, w, h)))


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
        self.think = 0.5 + random.Random(index).random() * 1.5  # seconds per question
        self.role = ""
        self.processes = []  # every start: {"proc", "timings", "log", "exit", "started"}
        self.answers = []  # (position, ms from the key to the next page on the screen)
        self.runs = []  # every run begun: see take_exam
        self.notices = []  # (lab time, caption, screenshot) of the windows that opened over the exam
        self.problems = []
        self.screen = None
        self.noted = set()

    # --- the program -------------------------------------------------------------------------------------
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
        log = os.path.join(self.dir, f"kavro-{len(self.processes) + 1}.log")
        out = open(log, "wb")
        proc = subprocess.Popen(
            ["ip", "netns", "exec", self.ns, "env", "-i"] + [f"{k}={v}" for k, v in env.items()] +
            [os.path.join(self.lab.config["build"], "bin", "kavro"), self.lab.exam],
            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE, cwd=self.dir, start_new_session=True)
        entry = {"proc": proc, "timings": [], "log": log, "exit": None, "started": self.lab.clock()}
        self.processes.append(entry)

        def read():
            for raw in proc.stderr:
                out.write(raw)
                out.flush()
                match = TIMING.match(raw.decode("utf-8", "replace"))
                if match:
                    fields = dict(f.split("=", 1) for f in match.group("fields").split() if "=" in f)
                    entry["timings"].append({"step": match.group("step"), "at": self.lab.clock(), **fields})
            out.close()

        threading.Thread(target=read, daemon=True).start()

    def current(self):
        return self.processes[-1] if self.processes else None

    def alive(self):
        entry = self.current()
        return entry is not None and entry["proc"].poll() is None

    def ended(self):
        """Notes the exit of the current program; True when it has ended."""
        entry = self.current()
        if entry is None or entry["proc"].poll() is None:
            return False
        entry["exit"] = entry["proc"].returncode
        return True

    def stop(self, sig):
        entry = self.current()
        if entry is not None and entry["proc"].poll() is None:
            send([entry["proc"].pid], sig)
            entry["exit"] = entry["proc"].wait(15)

    # --- keys, windows and pages ----------------------------------------------------------------------------
    def keys(self, *names):
        # xdotool waits its delay after every key, the last one too: a single key goes without.
        delay = "25" if len(names) > 1 else "0"
        subprocess.run(["xdotool", "key", "--delay", delay, *names], env={"DISPLAY": f":{self.display}"},
                       check=True, stdout=subprocess.DEVNULL)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "60", text], env={"DISPLAY": f":{self.display}"},
                       check=True, stdout=subprocess.DEVNULL)

    def focus(self, window):
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], env={"DISPLAY": f":{self.display}"},
                       timeout=10, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def main_window(self):
        return next((w for w, width, _ in self.screen.windows() if width >= 800), None)

    def boxes(self):
        """The small windows over the exam (message boxes), each noted with a screenshot once."""
        found = []
        for window, width, caption in self.screen.windows():
            if width >= 800:
                continue
            found.append(window)
            if window not in self.noted:
                self.noted.add(window)
                at = self.lab.clock()
                time.sleep(0.2)  # mapped is not yet painted
                shot = os.path.join(self.dir, f"box-{len(self.notices) + 1}.png")
                self.screen.shot(shot)
                self.notices.append((at, caption, shot))
        return found

    def dismiss(self, box):
        """Enter in a box: its default button (OK, or yes to a question)."""
        self.focus(box)
        self.keys("Return")

    def check_time(self):
        if now() > self.lab.deadline:
            raise Abort("the lab's time ran out")

    def wait_change(self, box, before, timeout, since=None):
        """Seconds from `since` (now) until `box` differs from `before`; None after `timeout`. A box that
        opens over the exam meanwhile is left alone (and noted), the program's end stops the wait."""
        start = now() if since is None else since
        last_look = now()
        while now() - start < timeout:
            if self.screen.region(box) != before:
                return now() - start
            if now() - last_look > 0.25:
                last_look = now()
                self.boxes()
                if not self.alive():
                    raise Abort(f"the program ended (status {self.current()['proc'].poll()})")
            self.check_time()
            time.sleep(0.003)
        return None

    def page_after(self, keys, what, timeout, tries=1):
        """Presses `keys` until the page changes: `tries` times, `timeout` seconds each. A key that may be
        pressed again without harm gets several tries: an act that arrives while the program is busy
        (recording a run that another start left, say) is refused, as the program says."""
        before = self.screen.region(PAGE)
        for _ in range(tries):
            self.keys(*keys)
            if self.wait_change(PAGE, before, timeout) is not None:
                return
        raise Abort(f"{what}: the page did not change in {tries} x {timeout:.0f} s")

    # --- the kiosk ----------------------------------------------------------------------------------------
    def kept_records(self):
        base = os.path.join(self.dir, "program", "inprogress")
        return [f for f in os.listdir(base) if f.endswith(".run")] if os.path.isdir(base) else []

    def kiosk(self, timeout=60):
        """The kiosk's program on its title page, with no run of this workstation left unrecorded: the
        program is started (again, a second after it ended, as the guide's service does), its boxes are
        answered with Enter, and the title page waits until the runs that an earlier start left are
        written."""
        start = now()
        while now() - start < timeout:
            self.check_time()
            if not self.alive():
                if self.processes:
                    self.ended()
                    time.sleep(KIOSK_RESTART)
                self.start_program()
                if self.screen is None:
                    self.screen = Screen(self.display)
            boxes = self.boxes()
            if boxes:
                self.dismiss(boxes[0])
                time.sleep(0.2)
                continue
            window = self.main_window()
            if window is not None and not self.screen.uniform(TITLE) and not self.kept_records():
                self.window = window
                self.focus(window)
                return
            time.sleep(0.05)
        raise Abort(f"the kiosk's program did not reach a title page with every run recorded in {timeout} s "
                    f"(records left: {self.kept_records()})")

    # --- a run --------------------------------------------------------------------------------------------
    def take_exam(self, kill_at=None):
        """One run through the window, from the title page the kiosk shows; False when the program was
        killed in the middle of it."""
        run = {"finished": False, "answered": 0, "end_press": None, "end_seen_ms": None, "notice": None,
               "process": len(self.processes) - 1, "title_s": self.lab.clock() - self.current()["started"]}
        self.runs.append(run)
        self.page_after(["Return"], "title page", 10, tries=6)
        time.sleep(0.2)
        self.page_after(["Return"], "instructions", 10, tries=6)
        time.sleep(0.3)
        self.register()
        self.lab.registered(self)
        count = len(self.plan["answers"])
        for position, answer in enumerate(self.plan["answers"]):
            self.lab.answered(self, position)
            if kill_at is not None and position == kill_at:
                time.sleep(0.3)
                self.stop(signal.SIGKILL)
                self.lab.event(f"{self.name}: kill -9 with {position} answers given")
                return False
            cut = (self.role == "cut" and position >= CUT_AT) or self.role == "cut-start"
            think = CUT_THINK if cut else self.think
            time.sleep(think * 0.4)
            # Down chooses the first answer and each Down the next; don't-know is the box after the last one.
            self.keys(*(["Down"] * answer if answer else ["Down"] * 4 + ["Tab", "space"]))
            time.sleep(think * 0.6)
            last = position == count - 1
            if last:
                self.lab.before_last_answer(self)
            before = self.screen.region(PAGE)
            pressed = now()
            self.keys("Return")
            seen = self.wait_change(PAGE, before, 60 if last else 30, since=pressed)
            if seen is None:
                raise Abort(f"answer {position + 1}: the next page did not come in {60 if last else 30} s")
            run["answered"] = position + 1
            if last:
                run["end_press"] = pressed
            else:
                self.answers.append((position, seen * 1000))
        self.finish(run)
        return True

    def settle(self, quiet=0.3, limit=3.0):
        """Waits until the registration fields and the suggestions below them have not changed for
        `quiet` seconds (at most `limit`): the suggestions open and close as the examinee types."""
        last, since, start = self.screen.region(FIELDS), now(), now()
        while now() - since < quiet and now() - start < limit:
            time.sleep(0.02)
            look = self.screen.region(FIELDS)
            if look != last:
                last, since = look, now()

    def register(self):
        """Group, Enter, name, Enter, as the examinee types them, each once the fields have settled (the
        suggestions of free entry open as he types). When the first question does not come, the examinee
        types both fields again: the field he typed into may not have been the one he meant."""
        for attempt in range(2):
            if attempt:
                shot = os.path.join(self.dir, "registration.png")
                self.screen.shot(shot)
                self.notices.append((self.lab.clock(), "registration typed again", shot))
                self.keys("shift+Tab")  # from the name field back to the group's
            self.keys("ctrl+a")
            self.type(self.lab.plan["group"])
            self.settle()
            self.keys("Return")
            self.settle()
            self.keys("ctrl+a")
            self.type(self.plan["examinee"])
            self.settle()
            self.lab.registering(self)
            before = self.screen.region(PAGE)
            self.keys("Return")
            if self.wait_change(PAGE, before, 8) is not None:
                return
        raise Abort("registration: the first question did not come after the fields were typed twice")

    def finish(self, run):
        """From the result page to the program's end: Enter on the end button once it is there (a key
        that comes while the run is still being recorded is refused), Enter in the box that asks whether
        to quit, and Enter in any box the program shows by itself. The run's end as seen on the screen
        is when the next button first looked as it did when Enter brought the question to quit."""
        history = []  # (time, look of the next button), at every change
        pressed = None  # (time, look) of the last Enter on the main window
        start = now()
        while self.alive():
            self.check_time()
            if now() - start > 120:
                raise Abort("the program did not end within 120 s of the last answer")
            look = self.screen.region(NEXT)
            if not history or history[-1][1] != look:
                history.append((now(), look))
            boxes = self.boxes()
            if boxes:
                if pressed and now() - pressed[0] < 1.0 and run["end_seen_ms"] is None:
                    at = next(t for t, seen in history if seen == pressed[1])
                    run["end_seen_ms"] = (at - run["end_press"]) * 1000
                    run["finished"] = True
                    self.notices.pop()  # the question to quit, which the end button asks
                elif run["notice"] is None:
                    run["notice"] = (now() - run["end_press"]) * 1000
                    self.lab.event(f"{self.name}: '{self.notices[-1][1]}' over the result page "
                                   f"{run['notice']:.0f} ms after the last answer ({self.notices[-1][2]})")
                self.dismiss(boxes[0])
                pressed = None
                time.sleep(0.3)
                continue
            if now() - start > 1.0 and (pressed is None or now() - pressed[0] > 1.5):
                pressed = (now(), look)
                self.keys("Return")
            time.sleep(0.005)
        self.ended()
        if run["finished"]:
            self.lab.event(f"{self.name}: run recorded on the screen {run['end_seen_ms']:.0f} ms after the last answer")

    def drive(self):
        try:
            self.kiosk()
            if self.role == "kill":
                if not self.take_exam(kill_at=KILL_AT):
                    self.kiosk()
                    self.lab.event(f"{self.name}: started again by the kiosk, the killed run recorded")
                    self.take_exam()
            else:
                self.take_exam()
            self.kiosk()
        except Abort as abort:
            self.problems.append(str(abort))
            self.lab.event(f"{self.name}: {abort}")
            try:
                shot = os.path.join(self.dir, "abort.png")
                self.screen.shot(shot)
                self.problems[-1] += f" ({shot})"
            except Exception:
                pass
        except Exception as error:  # a fault of the harness itself: said as such
            self.problems.append(f"harness error: {error!r}")
            self.lab.event(f"{self.name}: harness error {error!r}")
        finally:
            self.lab.done(self)


class Lab:
    def __init__(self, config_path):
        with open(config_path, encoding="utf-8") as f:
            self.config = json.load(f)
        self.work = self.config["work"]
        self.exam = "\\\\" + "\\".join(self.config["exam"])  # the exam's UNC path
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
        self.stations[2].role = "cut-start"
        self.registrations = {}
        self.last_answers = 0
        self.finished_drivers = 0
        # The file server stops as a run ends once this many runs are ending and every examinee has
        # registered (the killed one twice): the runs that end in the next ten seconds end while it is
        # stopped, and no start or registration waits for it.
        self.stall_after = max(3, len(self.stations) // 4)
        self.stall = None  # (stopped, continued) in lab time
        self.cuts = {}  # workstation: (cut, back) in lab time
        self.rtt_before = self.rtt_after = None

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
    def registered(self, station):
        with self.lock:
            self.registrations[station.name] = self.registrations.get(station.name, 0) + 1

    def registering(self, station):
        if station.role == "cut-start" and station.name not in self.cuts:
            self.cut_link(station, "as its examinee registers")

    def answered(self, station, position):
        if station.role == "cut" and position == CUT_AT:
            self.cut_link(station, f"with {position} answers given")

    def cut_link(self, station, when):
        """The workstation's link down now, and up again CUT_SECONDS later."""
        subprocess.run(["ip", "-n", self.config["net"], "link", "set", station.name, "down"], check=True)
        self.cuts[station.name] = (self.clock(), None)
        self.event(f"{station.name}: link cut (ip link set down) for {CUT_SECONDS} s, {when}")

        def restore():
            time.sleep(CUT_SECONDS)
            subprocess.run(["ip", "-n", self.config["net"], "link", "set", station.name, "up"], check=True)
            self.cuts[station.name] = (self.cuts[station.name][0], self.clock())
            self.event(f"{station.name}: link back (ip link set up)")

        threading.Thread(target=restore, daemon=True).start()

    def before_last_answer(self, station):
        with self.lock:
            self.last_answers += 1
            everyone = all(self.registrations.get(s.name, 0) >= (2 if s.role == "kill" else 1) for s in self.stations)
            late = self.last_answers >= len(self.stations) - 2
            begin = self.stall is None and self.last_answers >= self.stall_after and (everyone or late)
            if begin:
                self.stall = (self.clock(), None)
        if begin:
            pids = self.ns_pids(self.config["server"])
            threading.Thread(target=self.continue_server, args=(pids,), daemon=True).start()
            send(pids, signal.SIGSTOP)
            self.event(f"file server stopped (SIGSTOP to {len(pids)} smbd processes) for {STALL_SECONDS} s, "
                       f"as {station.name} gives its last answer")

    def continue_server(self, pids):
        time.sleep(STALL_SECONDS)
        send(pids, signal.SIGCONT)
        self.stall = (self.stall[0], self.clock())
        self.event("file server continued (SIGCONT)")

    def done(self, station):
        with self.lock:
            self.finished_drivers += 1

    # --- the lab ------------------------------------------------------------------------------------------
    def run(self):
        self.rtt_before = self.rtt()
        threads = []
        for station in self.stations:
            thread = threading.Thread(target=station.drive, name=station.name)
            thread.start()
            threads.append(thread)
            time.sleep(START_WINDOW / len(self.stations))
        for thread in threads:
            thread.join(max(1, self.deadline + 30 - now()))
        if self.stall and self.stall[1] is None:
            time.sleep(max(0, self.stall[0] + STALL_SECONDS + 0.5 - self.clock()))
        self.rtt_after = self.rtt()
        # The end of the lab: the kiosks are shut down, and the monitor's service stops, so that its
        # database is whole.
        for station in self.stations:
            station.stop(signal.SIGTERM)
        send(self.ns_pids(self.config["monitor"]), signal.SIGTERM)
        time.sleep(1)

    def rtt(self):
        probe = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lab_probe.py")
        out = subprocess.run(["ip", "netns", "exec", self.stations[-1].ns, sys.executable, probe, "rtt",
                              self.config["server_address"], "445", "5"], capture_output=True, text=True)
        return out.stdout.strip() or "no answer"


def main():
    lab = Lab(sys.argv[1])
    print(f"== {len(lab.stations)} workstations; {lab.stations[0].name} is killed and started again, "
          f"{lab.stations[1].name}'s link is cut mid-run and {lab.stations[2].name}'s as its run starts, the file "
          f"server stops as run {lab.stall_after} ends", flush=True)
    lab.run()
    import lab_check
    return lab_check.check(lab)


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    sys.exit(main())
