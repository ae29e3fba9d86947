"""The lab's checks: the share's journals, the monitor's database and the workstations' own timings against
what every run must have been. Prints the figures and every failed check; answers the exit status."""
import collections
import os
import sqlite3
import statistics
import subprocess
import time

import lab_run


def median(values):
    return statistics.median(values) if values else None


def ms(value):
    return "-" if value is None else f"{value:.0f}"


class Checks:
    def __init__(self):
        self.failures = []
        self.notes = []

    def fail(self, text):
        self.failures.append(text)

    def note(self, text):
        self.notes.append(text)


def kinds_of(station):
    return ["abandoned", "finished"] if station.role == "kill" else ["finished"]


def expected_runs(lab):
    """(station, kind, marks, percent, grade) of every run the lab's journals must hold: the killed run
    with the marks of the answers given before the kill and 0 for the rest, as an abandoned run."""
    runs = []
    for station in lab.stations:
        plan = station.plan
        if station.role == "kill":
            given = station.runs[0]["answered"] if station.runs else lab_run.KILL_AT
            runs.append((station, "abandoned", plan["marks"][:given] + "0" * (len(plan["marks"]) - given), 0, 0))
        runs.append((station, "finished", plan["marks"], plan["percent"], plan["grade"]))
    return runs


def completed(lab, station):
    return [r for r in station.runs if r["answered"] == lab.plan["questions"]]


def timings(station, step):
    return [t for p in station.processes for t in p["timings"] if t["step"] == step]


def read_lines(path):
    """The CR LF lines of a journal, and what is wrong with its form (None when nothing)."""
    with open(path, "rb") as f:
        text = f.read().decode("cp1251")
    if text and not text.endswith("\r\n"):
        return text.split("\r\n"), "the file does not end with CR LF"
    return text.split("\r\n")[:-1], None


def pack_text(lab, path, *options):
    return subprocess.run([os.path.join(lab.config["build"], "bin", "kavro-pack"), "text", *options, path],
                          capture_output=True, text=True, errors="replace").stdout


def kept_records(lab, station):
    """(path, entry line) of the in-progress records left on the workstation."""
    records = []
    for folder, _, files in os.walk(os.path.join(station.dir, "program", "inprogress")):
        for f in files:
            path = os.path.join(folder, f)
            lines = pack_text(lab, path, "--key-role", "report").splitlines()
            records.append((path, lines[1] if len(lines) > 1 else ""))
    return records


def check_journal(lab, checks, rows):
    journal_dir = lab.config["journal_dir"]
    path = os.path.join(journal_dir, "Journal.fqj")
    subjects_path = os.path.join(journal_dir, "JTema.fqj")
    if not os.path.exists(path) or not os.path.exists(subjects_path):
        checks.fail("Journal.fqj or JTema.fqj: missing on the share")
        return
    subjects, torn = read_lines(subjects_path)
    if torn:
        checks.fail(f"JTema.fqj: {torn}")
    ours = [s for s in subjects if s.split("@")[1:2] == ["lab3.fkv"]]
    if len(ours) != 1:
        checks.fail(f"JTema.fqj: the exam is listed {len(ours)} times: {subjects}")
    number = ours[0].split("@")[0] if ours else "?"
    lines, torn = read_lines(path)
    if torn:
        checks.fail(f"Journal.fqj: {torn}")
    dates = {time.strftime("%d/%m/%y", time.localtime(t)) for t in (lab.wall_started, time.time())}
    used = set()
    for station, kind, marks, percent, grade in expected_runs(lab):
        name = station.plan["examinee"]
        row = rows[(station.name, kind)]
        matching = []
        for i, line in enumerate(lines):
            f = line.split("@")
            if len(f) == 8 and f[1] == lab.plan["group"] and f[2] == name and (f[6] == "0") == (kind == "abandoned"):
                matching.append((i, f))
        if len(matching) != 1:
            kept = [p for p, entry in kept_records(lab, station) if f"@{name}@" in entry and marks in entry]
            checks.fail(f"Journal.fqj: the {kind} run of {name} ({station.name}) is there {len(matching)} times"
                        + (f"; its result is kept only in the workstation's record {kept[0]}" if kept else ""))
            row["journal"] = f"{len(matching)}x"
            continue
        i, f = matching[0]
        used.add(i)
        wrong = []
        if f[0] not in dates:
            wrong.append(f"date {f[0]}")
        if f[3] != number:
            wrong.append(f"subject {f[3]} (JTema.fqj: {number})")
        if f[4] != marks:
            wrong.append(f"marks {f[4]} (true: {marks})")
        if f[5] != str(percent) or f[6] != str(grade):
            wrong.append(f"{f[5]} %, grade {f[6]} (true: {percent} %, grade {grade})")
        report = os.path.join(journal_dir, "report", f[7])
        if not f[7] or not os.path.isfile(report):
            wrong.append(f"report file '{f[7]}' not in report/")
        else:
            text = pack_text(lab, report)
            # A finished run's report names its examinee and percentage; an abandoned run's has a line of
            # answer time per question.
            if kind == "finished" and (name not in text or f" {percent} " not in text):
                wrong.append(f"report file '{f[7]}' does not name {name} and {percent} %")
            if kind == "abandoned" and len(text.splitlines()) != lab.plan["questions"]:
                wrong.append(f"report file '{f[7]}' has {len(text.splitlines())} lines, not one per question")
        if wrong:
            checks.fail(f"Journal.fqj: the {kind} run of {name}: " + "; ".join(wrong) + f"  [{lines[i]}]")
        row["journal"] = "wrong" if wrong else "ok"
    for i, line in enumerate(lines):
        if i not in used:
            checks.fail(f"Journal.fqj: a line no run of the lab should have written: {line}")


def monitor_runs(path):
    """The monitor's runs, each with its counted answers (question, mark), results and connections."""
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    runs = {}
    for rid, address, group, name, subject, count in db.execute(
            "SELECT id, address, group_name, name, subject, question_count FROM runs ORDER BY id"):
        runs[rid] = {"id": rid, "address": address, "group": group, "name": name, "subject": subject,
                     "count": count, "answers": [], "uncounted": 0, "results": [], "connections": set()}
    # An answer stored without a mark is one the run already had, sent again by a workstation that
    # reconnected: the monitor counts it once.
    for rid, connection, kind, raw, mark, outcome in db.execute(
            "SELECT run_id, connection_id, kind, raw, mark, outcome FROM messages "
            "WHERE run_id IS NOT NULL AND parsed = 1 ORDER BY id"):
        if rid not in runs:
            continue
        run = runs[rid]
        run["connections"].add(connection)
        if kind == "ANSWER" and mark is None:
            run["uncounted"] += 1
        elif kind == "ANSWER":
            run["answers"].append((int(bytes(raw).decode("cp1251").split("@")[1]), mark))
        elif kind == "RESULT":
            run["results"].append(outcome)
    db.close()
    return runs


def marks_of(answers, count):
    """One mark per question from the answers: '-' when none arrived, '?' when more than one did."""
    by_question = collections.defaultdict(list)
    for q, mark in answers:
        by_question[q].append(mark)
    return "".join(by_question[q][0] if len(by_question[q]) == 1 else "?" if by_question[q] else "-"
                   for q in range(count))


def describe(run):
    return (f"run {run['id']} over connections {sorted(run['connections'])} with {len(run['answers'])} answers "
            f"counted, {run['uncounted']} stored as sent again, results {run['results']}")


def check_monitor(lab, checks, rows):
    runs = monitor_runs(lab.config["database"])
    count = lab.plan["questions"]
    for run in runs.values():
        if not run["name"]:
            checks.fail(f"monitor: a run from {run['address']} without its examinee (no INFO arrived): {describe(run)}")
    for station, kind, marks, percent, grade in expected_runs(lab):
        name = station.plan["examinee"]
        row = rows[(station.name, kind)]
        mine = [r for r in runs.values() if r["name"] == name]
        graded = [r for r in mine if any(o not in (None, "unfinished") for o in r["results"])]
        candidates = graded if kind == "finished" else [r for r in mine if r not in graded]
        if len(candidates) != 1:
            others = "; ".join(describe(r) for r in mine if r not in candidates)
            checks.fail(f"monitor: the {kind} run of {name} ({station.name}) is there {len(candidates)} times"
                        + (f" (the database has {others})" if others else ""))
            row["monitor"] = f"{len(candidates)}x"
            continue
        r = candidates[0]
        wrong = []
        if r["address"] != station.address:
            wrong.append(f"address {r['address']}")
        if r["group"] != lab.plan["group"] or r["subject"] != lab.plan["subject"] or r["count"] != count:
            wrong.append(f"group/subject/count {r['group']}/{r['subject']}/{r['count']}")
        if kind == "finished":
            true = marks
            if r["results"] != [str(grade)]:
                wrong.append(f"results {r['results']} (true: grade {grade})")
        else:
            given = station.runs[0]["answered"]
            true = marks[:given] + "-" * (count - given)
            if any(o not in (None, "unfinished") for o in r["results"]):
                wrong.append(f"results {r['results']} (true: none, or unfinished)")
        seen = marks_of(r["answers"], count)
        if seen != true:
            wrong.append(f"answers {seen} (true: {true}; '-' none arrived, '?' more than one)")
        if wrong:
            checks.fail(f"monitor: the {kind} run of {name}: " + "; ".join(wrong))
        row["monitor"] = "wrong" if wrong else "ok"


def check_timings(lab, checks, rows):
    """Every answer within ANSWER_LIMIT_MS, and every run's end within RUN_END_LIMIT_MS unless it
    overlapped the file server's stop, once its waits for a journal another workstation held are taken
    out: each is one refused open and the 200 ms pause of the retry, so an end that made k share
    operations more than the fewest any end made may take k times RETRY_ALLOWANCE_MS longer. The median
    of the ends that waited for no journal must be within RUN_END_LIMIT_MS as it is. False when the
    program prints no timings at all."""
    if not any(p["timings"] for s in lab.stations for p in s.processes):
        checks.note("this kavro prints no 'kavro-timing:' lines with KAVRO_DEBUG_TIMING=1: the answer and run-end "
                    "time checks were not made (the harness's own measures from the screen are shown)")
        return False
    stall = lab.stall
    ends_outside = []
    for station in lab.stations:
        for t in timings(station, "answer"):
            if float(t["ms"]) > lab_run.ANSWER_LIMIT_MS:
                checks.fail(f"{station.name}: the answer at position {t.get('position', '?')} took {t['ms']} ms "
                            f"(limit {lab_run.ANSWER_LIMIT_MS} ms)")
        for run in completed(lab, station):
            ends = [t for t in station.processes[run["process"]]["timings"] if t["step"] == "run-end"]
            if len(ends) != 1:
                checks.fail(f"{station.name}: {len(ends)} run-end timing lines for one finished run")
                continue
            row = rows[(station.name, "finished")]
            row["end_ms"] = float(ends[0]["ms"])
            row["end_ops"] = ends[0].get("share-operations")
            pressed = run["end_press"] - lab.started
            ended = pressed + row["end_ms"] / 1000
            row["in_stall"] = bool(stall and stall[1] is not None and pressed <= stall[1] and ended >= stall[0])
            if not row["in_stall"]:
                ends_outside.append((station.name, row))
    if not ends_outside:
        return True
    fewest = min(int(row["end_ops"] or 0) for _, row in ends_outside)
    for name, row in ends_outside:
        waits = max(0, int(row["end_ops"] or 0) - fewest)
        limit = lab_run.RUN_END_LIMIT_MS + waits * lab_run.RETRY_ALLOWANCE_MS
        if row["end_ms"] > limit:
            checks.fail(f"{name}: the run's end took {row['end_ms']:.1f} ms with {row['end_ops']} share operations "
                        f"(limit {limit} ms outside the file server's stop, {waits} of them waits for the journal)")
    # The ends that waited for nobody: the link's own cost of a run's end.
    unhindered = [row["end_ms"] for _, row in ends_outside if int(row["end_ops"] or 0) == fewest]
    middle = median(unhindered)
    if middle is not None and middle > lab_run.RUN_END_LIMIT_MS:
        checks.fail(f"the median run end that waited for no journal took {middle:.1f} ms over {len(unhindered)} "
                    f"(limit {lab_run.RUN_END_LIMIT_MS} ms)")
    return True


def print_runs(lab, rows):
    print()
    print("== Runs (kavro: the program's own kavro-timing lines; seen: the harness, from the key to the screen)")
    print(f"{'ws':5} {'run':9} {'examinee':14} {'marks':13} {'%':>4} {'gr':>2}  {'journal':7} {'monitor':7} "
          f"{'end kavro':>9} {'ops':>4} {'end seen':>9} {'stall':5} {'answers kavro':>13} {'seen':>9}  exit")
    for station in lab.stations:
        seen = [m for _, m in station.answers]
        kavro = [float(t["ms"]) for t in timings(station, "answer")]
        runs = completed(lab, station)
        for kind in kinds_of(station):
            row = rows[(station.name, kind)]
            plan = station.plan
            end_seen = "-"
            if runs and kind == "finished":
                run = runs[0]
                if run["end_seen_ms"] is not None:
                    end_seen = ms(run["end_seen_ms"])
                elif run["notice"] is not None:
                    end_seen = f"box {ms(run['notice'])}"
            stall = "" if row["in_stall"] is None else "yes" if row["in_stall"] else "no"
            finished = kind == "finished"
            print(f"{station.name:5} {kind:9} {plan['examinee']:14} {plan['marks']:13} "
                  f"{plan['percent'] if finished else 0:>4} {plan['grade'] if finished else 0:>2}  "
                  f"{row['journal']:7} {row['monitor']:7} {ms(row['end_ms']):>9} {row['end_ops'] or '-':>4} "
                  f"{end_seen:>9} {stall:5} "
                  f"{ms(max(kavro) if kavro else None):>7}/{ms(median(kavro)):<5} "
                  f"{ms(max(seen) if seen else None):>4}/{ms(median(seen)):<4}  "
                  f"{','.join(str(p['exit']) for p in station.processes)}")
    print("  (answers: max/median ms; end seen: from the last answer to the end button, or to a box the program "
          "showed instead; exit: each start's status)")


def print_figures(lab, rows, timed):
    questions = lab.plan["questions"]
    every = [r for s in lab.stations for r in s.runs]
    seen = [m for s in lab.stations for _, m in s.answers]
    print()
    print("== Figures")
    print(f"  {len(lab.stations)} workstations, {len(every)} runs begun, {sum(r['answered'] == questions for r in every)} "
          f"answered to the end, {sum(r['finished'] for r in every)} shown as recorded, "
          f"{sum(r['answered'] for r in every)} answers")
    print(f"  answers, seen: max {ms(max(seen) if seen else None)} ms, median {ms(median(seen))} ms over {len(seen)}")
    if timed:
        kavro = [float(t["ms"]) for s in lab.stations for t in timings(s, "answer")]
        ends = [r["end_ms"] for r in rows.values() if r["end_ms"] is not None and not r["in_stall"]]
        stalled = [r["end_ms"] for r in rows.values() if r["end_ms"] is not None and r["in_stall"]]
        print(f"  answers, kavro: max {ms(max(kavro) if kavro else None)} ms, median {ms(median(kavro))} ms "
              f"over {len(kavro)}")
        print(f"  run ends, kavro: outside the server's stop max {ms(max(ends) if ends else None)} ms, median "
              f"{ms(median(ends))} ms over {len(ends)}; overlapping it max {ms(max(stalled) if stalled else None)} "
              f"ms over {len(stalled)}")
        for step in ("exam-open", "runs-recovered"):
            lines = [t for s in lab.stations for t in timings(s, step)]
            if lines:
                took = [float(t["ms"]) for t in lines]
                ops = [int(t.get("share-operations", 0)) for t in lines]
                print(f"  {step}, kavro: {len(lines)} times, max {ms(max(took))} ms, median {ms(median(took))} ms, "
                      f"share operations max {max(ops)}, median {median(ops):.0f}")
    if lab.stall:
        print(f"  file server stopped {lab.stall[0]:.1f} s .. {lab.stall[1] or 0:.1f} s")
    for name, (cut, back) in sorted(lab.cuts.items()):
        print(f"  link of {name} cut {cut:.1f} s .. {back or 0:.1f} s")
    print(f"  round trip to the file server: {lab.rtt_before} ms before the runs, {lab.rtt_after} ms after")
    kept = [p for s in lab.stations for p, _ in kept_records(lab, s)]
    if kept:
        print(f"  in-progress records left on the workstations: {', '.join(kept)}")
    boxes = collections.Counter(caption for s in lab.stations for _, caption, _ in s.notices
                                if caption != "registration typed again")
    if boxes:
        print("  boxes over the exams: " + ", ".join(f"'{c}' {n}" for c, n in boxes.items()) +
              f" (screenshots: {lab.work}/ws*/box-*.png, kept with KAVRO_LAB_KEEP=1)")


def check(lab):
    checks = Checks()
    rows = {(s.name, kind): {"journal": "?", "monitor": "?", "end_ms": None, "end_ops": None, "in_stall": None}
            for s in lab.stations for kind in kinds_of(s)}
    for station in lab.stations:
        for problem in station.problems:
            checks.fail(f"{station.name}: {problem}")
        for entry in station.processes:
            # 0: ended by its examinee; -9: the kill; -15: the kiosk shut down at the end; a program that
            # stopped itself (a share it could not reach) said why in a box.
            code = entry["exit"]
            if code is None or (code < 0 and code not in (-9, -15)):
                checks.fail(f"{station.name}: the program ended with status {code} ({entry['log']})")
        for at, caption, shot in station.notices:
            if caption == "registration typed again":
                checks.note(f"{station.name}: the registration's fields were typed again at {at:.1f} s: the first "
                            f"question did not come after Enter in the name field ({shot})")
    check_journal(lab, checks, rows)
    check_monitor(lab, checks, rows)
    timed = check_timings(lab, checks, rows)
    print_runs(lab, rows)
    print_figures(lab, rows, timed)
    for text in checks.notes:
        print(f"NOTE: {text}")
    if not checks.failures:
        print()
        print("== All the lab's checks passed")
        return 0
    print()
    print(f"== FAILED: {len(checks.failures)} checks")
    for text in checks.failures:
        print(f"FAIL: {text}")
    for station in lab.stations:
        if station.problems:
            for entry in station.processes:
                with open(entry["log"], "rb") as f:
                    tail = [line for line in f.read().decode("utf-8", "replace").splitlines()
                            if not line.startswith("kavro-timing:")][-8:]
                if tail:
                    print(f"  {entry['log']}:")
                    for line in tail:
                        print(f"    {line}")
    return 1
