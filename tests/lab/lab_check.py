"""The lab's checks: the share's journals, the monitor's database and the workstations' timings against
what every run must have been. Prints the figures and every failed check; answers the exit status."""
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


def expected_runs(lab):
    """(station, kind, marks, percent, grade) of every run the lab's journals must hold."""
    runs = []
    for station in lab.stations:
        plan = station.plan
        if station.role == "kill":
            given = station.runs[0]["answered"] if station.runs else lab_run.KILL_AT
            marks = plan["marks"][:given] + "0" * (len(plan["marks"]) - given)
            runs.append((station, "abandoned", marks, 0, 0))
        runs.append((station, "finished", plan["marks"], plan["percent"], plan["grade"]))
    return runs


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    text = data.decode("cp1251")
    if text and not text.endswith("\r\n"):
        return text.split("\r\n"), "the file does not end with CR LF"
    return [line for line in text.split("\r\n")[:-1]], None


def kept_records(lab, station):
    """(path, first line) of the in-progress records left on the workstation."""
    records = []
    base = os.path.join(station.dir, "program", "inprogress")
    for folder, _, files in os.walk(base):
        for f in files:
            path = os.path.join(folder, f)
            out = subprocess.run([os.path.join(lab.config["build"], "bin", "kavro-pack"), "text", "--key-role",
                                  "report", path], capture_output=True, text=True, errors="replace")
            records.append((path, out.stdout.splitlines()[1] if len(out.stdout.splitlines()) > 1 else ""))
    return records


def check_journal(lab, checks, rows):
    journal_dir = lab.config["journal_dir"]
    path = os.path.join(journal_dir, "Journal.fqj")
    if not os.path.exists(path):
        checks.fail("Journal.fqj: missing on the share")
        return
    subjects, torn = read_lines(os.path.join(journal_dir, "JTema.fqj"))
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
        matching = []
        for i, line in enumerate(lines):
            f = line.split("@")
            if len(f) == 8 and f[1] == lab.plan["group"] and f[2] == name and (f[6] == "0") == (kind == "abandoned"):
                matching.append((i, f))
        row = rows[(station.name, kind)]
        if len(matching) != 1:
            kept = [path for path, first in kept_records(lab, station) if f"@{name}@" in first and marks in first]
            where = f"; its result is kept only in the workstation's record {kept[0]}" if kept else ""
            checks.fail(f"Journal.fqj: the {kind} run of {name} ({station.name}) is there {len(matching)} times"
                        + where)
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
            text = subprocess.run([os.path.join(lab.config["build"], "bin", "kavro-pack"), "text", report],
                                  capture_output=True, text=True, errors="replace").stdout
            # A finished run's report names its examinee and percentage; an abandoned run's has a line of
            # answer time per question.
            if kind == "finished" and (name not in text or f" {percent} " not in text):
                wrong.append(f"report file '{f[7]}' does not name {name} and {percent} %")
            if kind == "abandoned" and len(text.splitlines()) != lab.plan["questions"]:
                wrong.append(f"report file '{f[7]}' has {len(text.splitlines())} lines, not one per question")
        if wrong:
            checks.fail(f"Journal.fqj: the {kind} run of {name}: " + "; ".join(wrong) + f"  [{lines[i]}]")
            row["journal"] = "wrong"
        else:
            row["journal"] = "ok"
    for i, line in enumerate(lines):
        if i not in used:
            checks.fail(f"Journal.fqj: a line no run of the lab should have written: {line}")


def monitor_runs(path):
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
        runs[rid]["connections"].add(connection)
        if kind == "ANSWER" and mark is None:
            runs[rid]["uncounted"] += 1
        elif kind == "ANSWER":
            runs[rid]["answers"].append((int(bytes(raw).decode("cp1251").split("@")[1]), mark))
        elif kind == "RESULT":
            runs[rid]["results"].append(outcome)
    db.close()
    return runs


def marks_of(answers, count):
    by_question = {}
    for q, mark in answers:
        by_question.setdefault(q, []).append(mark)
    return "".join(by_question.get(q, ["-"])[0] if len(by_question.get(q, [])) == 1 else "?" if q in by_question
                   else "-" for q in range(count))


def check_monitor(lab, checks, rows):
    runs = monitor_runs(lab.config["database"])
    count = lab.plan["questions"]
    for run in runs.values():
        if not run["name"]:
            checks.fail(f"monitor: a run from {run['address']} without its examinee (no INFO arrived): "
                        f"{len(run['answers'])} answers, result {run['results']}")
    for station, kind, marks, percent, grade in expected_runs(lab):
        name = station.plan["examinee"]
        row = rows[(station.name, kind)]
        mine = [r for r in runs.values() if r["name"] == name]
        graded = [r for r in mine if any(o not in (None, "unfinished") for o in r["results"])]
        candidates = graded if kind == "finished" else [r for r in mine if r not in graded]
        if len(candidates) != 1:
            others = [r for r in mine if r not in candidates]
            seen = "; ".join(f"run {r['id']} over connections {sorted(r['connections'])} with {len(r['answers'])} "
                             f"answers counted, {r['uncounted']} stored as sent again, results {r['results']}"
                             for r in others)
            checks.fail(f"monitor: the {kind} run of {name} ({station.name}) is there {len(candidates)} times"
                        + (f" (the database has {seen})" if seen else ""))
            row["monitor"] = f"{len(candidates)}x"
            continue
        r = candidates[0]
        wrong = []
        if r["address"] != station.address:
            wrong.append(f"address {r['address']}")
        if r["group"] != lab.plan["group"] or r["subject"] != lab.plan["subject"] or r["count"] != count:
            wrong.append(f"group/subject/count {r['group']}/{r['subject']}/{r['count']}")
        if kind == "finished":
            seen = marks_of(r["answers"], count)
            if seen != marks:
                wrong.append(f"answers {seen} (true: {marks}; '-' none arrived, '?' more than one)")
            if r["results"] != [str(grade)]:
                wrong.append(f"results {r['results']} (true: grade {grade})")
        else:
            given = station.runs[0]["answered"]
            true = marks[:given] + "-" * (count - given)
            seen = marks_of(r["answers"], count)
            if seen != true:
                wrong.append(f"answers {seen} (true: {true}; '-' none arrived, '?' more than one)")
            if any(o not in (None, "unfinished") for o in r["results"]):
                wrong.append(f"results {r['results']}")
        if wrong:
            checks.fail(f"monitor: the {kind} run of {name}: " + "; ".join(wrong))
            row["monitor"] = "wrong"
        else:
            row["monitor"] = "ok"


def check_timings(lab, checks, rows):
    lines = [t for s in lab.stations for p in s.processes for t in p["timings"]]
    if not lines:
        checks.note("this kavro prints no 'kavro-timing:' lines with KAVRO_DEBUG_TIMING=1: the answer and run-end "
                    "time checks were not made (the harness's own measures from the screen are shown)")
        return False
    stall = lab.stall
    for station in lab.stations:
        for run in station.runs:
            process = station.processes[run["process"]]
            ends = [t for t in process["timings"] if t["step"] == "run-end"]
            answers = [t for t in process["timings"] if t["step"] == "answer"]
            for t in answers:
                if float(t["ms"]) > lab_run.ANSWER_LIMIT_MS:
                    checks.fail(f"{station.name}: answer at position {t.get('position', '?')} took {t['ms']} ms "
                                f"(limit {lab_run.ANSWER_LIMIT_MS} ms)")
            if run["answered"] < lab.plan["questions"]:
                continue
            row = rows[(station.name, "finished")]
            if len(ends) != 1:
                checks.fail(f"{station.name}: {len(ends)} run-end timing lines for one finished run")
                continue
            end = ends[0]
            row["end_ms"] = float(end["ms"])
            row["end_ops"] = end.get("share-operations")
            pressed = run["end_press"] - lab.started
            finished = pressed + float(end["ms"]) / 1000
            row["in_stall"] = bool(stall and stall[1] is not None and pressed <= stall[1] and finished >= stall[0])
            if not row["in_stall"] and row["end_ms"] > lab_run.RUN_END_LIMIT_MS:
                checks.fail(f"{station.name}: the run's end took {end['ms']} ms with {row['end_ops']} share "
                            f"operations (limit {lab_run.RUN_END_LIMIT_MS} ms outside the file server's stop)")
    return True


def check(lab):
    checks = Checks()
    rows = {}
    for station in lab.stations:
        kinds = ["abandoned", "finished"] if station.role == "kill" else ["finished"]
        for kind in kinds:
            rows[(station.name, kind)] = {"journal": "?", "monitor": "?", "end_ms": None, "end_ops": None,
                                          "in_stall": None}
        for problem in station.problems:
            checks.fail(f"{station.name}: {problem}")
        for entry in station.processes:
            # 0: ended by its examinee; -9: the kill; -15: the kiosk shut down at the end. A program that
            # ended itself (a share it could not reach) says why in a box, noted below.
            code = entry["exit"]
            if code is None or (code < 0 and code not in (-9, -15)):
                checks.fail(f"{station.name}: the program ended with status {code} ({entry['log']})")
        for at, caption, shot in station.notices:
            checks.note(f"{station.name}: a box '{caption}' at {at:.1f} s ({shot})")
    check_journal(lab, checks, rows)
    check_monitor(lab, checks, rows)
    timed = check_timings(lab, checks, rows)

    # --- the figures --------------------------------------------------------------------------------------
    print()
    print("== Runs (kavro: the program's own kavro-timing lines; seen: the harness, from key press to screen)")
    print(f"{'ws':5} {'run':9} {'examinee':14} {'marks':13} {'%':>4} {'gr':>2}  {'journal':7} {'monitor':7} "
          f"{'end kavro':>9} {'ops':>4} {'end seen':>8} {'stall':5}  {'answers kavro max/med':>21}  {'seen max/med':>12}  exit")
    for station in lab.stations:
        seen = [m for _, m in station.answers]
        kavro = [float(t["ms"]) for p in station.processes for t in p["timings"] if t["step"] == "answer"]
        for kind in (["abandoned", "finished"] if station.role == "kill" else ["finished"]):
            row = rows[(station.name, kind)]
            plan = station.plan
            run = [r for r in station.runs if (r["answered"] == lab.plan["questions"]) == (kind == "finished")]
            end_seen = None
            if run and kind == "finished":
                end_seen = ms(run[0]["end_seen_ms"]) if run[0]["end_seen_ms"] is not None else \
                    f"box {ms(run[0]['notice'])}" if run[0]["notice"] is not None else "-"
            stall = "" if row["in_stall"] is None else "yes" if row["in_stall"] else "no"
            print(f"{station.name:5} {kind:9} {plan['examinee']:14} {plan['marks']:13} "
                  f"{plan['percent'] if kind == 'finished' else 0:>4} {plan['grade'] if kind == 'finished' else 0:>2}  "
                  f"{row['journal']:7} {row['monitor']:7} {ms(row['end_ms']):>9} {row['end_ops'] or '-':>4} "
                  f"{end_seen or '-':>8} {stall:5}  "
                  f"{ms(max(kavro) if kavro else None):>10}/{ms(median(kavro)):<10}  "
                  f"{ms(max(seen) if seen else None):>6}/{ms(median(seen)):<6}  "
                  f"{','.join(str(p['exit']) for p in station.processes)}")
    all_seen = [m for s in lab.stations for _, m in s.answers]
    all_kavro = [float(t["ms"]) for s in lab.stations for p in s.processes for t in p["timings"]
                 if t["step"] == "answer"]
    ends = [r["end_ms"] for r in rows.values() if r["end_ms"] is not None and not r["in_stall"]]
    print()
    print("== Figures")
    print(f"  workstations {len(lab.stations)}, runs answered to the end "
          f"{sum(r['answered'] == lab.plan['questions'] for s in lab.stations for r in s.runs)}, of them shown "
          f"as recorded {sum(r['finished'] for s in lab.stations for r in s.runs)}, answers given "
          f"{sum(r['answered'] for s in lab.stations for r in s.runs)}")
    print(f"  answers, seen from the keys: max {ms(max(all_seen) if all_seen else None)} ms, "
          f"median {ms(median(all_seen))} ms over {len(all_seen)}")
    if timed:
        print(f"  answers, kavro-timing: max {ms(max(all_kavro) if all_kavro else None)} ms, "
              f"median {ms(median(all_kavro))} ms over {len(all_kavro)}")
        print(f"  run ends outside the stop, kavro-timing: max {ms(max(ends) if ends else None)} ms, "
              f"median {ms(median(ends))} ms over {len(ends)}")
        for step in ("exam-open", "runs-recovered"):
            lines = [t for s in lab.stations for p in s.processes for t in p["timings"] if t["step"] == step]
            if lines:
                took = [float(t["ms"]) for t in lines]
                ops = [int(t.get("share-operations", 0)) for t in lines]
                print(f"  {step}, kavro-timing: {len(lines)} times, max {ms(max(took))} ms, median {ms(median(took))} "
                      f"ms, share operations max {max(ops)}, median {median(ops):.0f}")
    if lab.stall:
        print(f"  file server stopped {lab.stall[0]:.1f} s .. {lab.stall[1] or 0:.1f} s")
    for name, (cut, back) in sorted(lab.cuts.items()):
        print(f"  link of {name} cut {cut:.1f} s .. {back or 0:.1f} s")
    print(f"  round trip to the file server: {lab.rtt_before} ms before the runs, {lab.rtt_after} ms after")
    kept = []
    for station in lab.stations:
        base = os.path.join(station.dir, "program", "inprogress")
        for folder, _, files in os.walk(base):
            kept += [os.path.join(folder, f) for f in files]
    share_kept = []
    for folder, _, files in os.walk(os.path.join(lab.config["journal_dir"], "inprogress")):
        share_kept += [os.path.join(folder, f) for f in files]
    if kept or share_kept:
        print(f"  in-progress records left: {len(kept)} on workstations, {len(share_kept)} on the share")
        for path in kept + share_kept:
            print(f"    {path}")
    for text in checks.notes:
        print(f"NOTE: {text}")
    if checks.failures:
        print()
        print(f"== FAILED: {len(checks.failures)} checks")
        for text in checks.failures:
            print(f"FAIL: {text}")
        for station in lab.stations:
            if station.problems or any(text.startswith(station.name) for text in checks.failures):
                for entry in station.processes:
                    with open(entry["log"], "rb") as f:
                        tail = [l for l in f.read().decode("utf-8", "replace").splitlines()
                                if not l.startswith("kavro-timing:")][-8:]
                    if tail:
                        print(f"  {entry['log']}:")
                        for line in tail:
                            print(f"    {line}")
        return 1
    print()
    print("== All the lab's checks passed")
    return 0
