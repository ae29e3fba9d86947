#!/usr/bin/env python3
"""The lab's exam and each workstation's answers, with the result every run must have.

    lab_exam.py WORKDIR WORKSTATIONS MONITOR_ADDRESS SHARE_PASSWORD_FILE

writes WORKDIR/exam.txt (to be scrambled into the exam file) and WORKDIR/plan.json: per workstation
the examinee, the keys of each question in the order asked, and the marks, percentage and grade
that the exam's grading gives them, worked out here from the rules of docs/exam-format.md.
"""
import json
import random
import sys

QUESTIONS = 12
ANSWERS = 4
# Grading of the exam (rule 2 of the don't-know answers).
PO5, PO4, PO3 = 85, 65, 45
NOT_KNOW_PLUS, NOT_KNOW_LIMIT = 5, 60
GROUP = "LAB3"
SUBJECT = "Физика: лабораторная проверка"


def grade(right, dont_know, count=QUESTIONS):
    percent = right * 100 // count
    if dont_know and percent < NOT_KNOW_LIMIT:
        percent = min(NOT_KNOW_LIMIT, percent + NOT_KNOW_PLUS * dont_know)
    if percent >= PO5:
        return percent, 5
    if percent >= PO4:
        return percent, 4
    if percent >= PO3:
        return percent, 3
    return percent, 2


def exam_text(monitor, password):
    setup = {
        "Version": "1.1",
        "AllZ": str(QUESTIONS - 1),
        "TopEdit": "Simulated lab",
        "CEdit": SUBJECT,
        "ButEdit": "Enter",
        "SaveJuornal": "1",
        "YesReport": "1",
        "Spisok": "0",
        "AnRand": "0",
        "YTime": "0",
        "YesResult": "0",
        "HelpExam": "Choose one answer with the arrow keys and press Enter.",
        "FontHelpExam": "DejaVu Sans,0,204,-2147483640,0,12",
        "FontQuestion": "DejaVu Sans,1,204,-2147483640,0,14",
        "FontAnswer": "DejaVu Sans,0,204,-2147483640,0,12",
        "FontRes": "DejaVu Sans,1,204,-2147483640,0,12",
        "BolNotKnow": "1",
        "RNotKnow1": "0",
        "RNotKnow2": "1",
        "NotKnowPlus": str(NOT_KNOW_PLUS),
        "NotKnowLimit": str(NOT_KNOW_LIMIT),
        "TipOc": "0",
        "Oc": "Grade:",
        "O5": "5",
        "O4": "4",
        "O3": "3",
        "O2": "2",
        "PO5": str(PO5),
        "PO4": str(PO4),
        "PO3": str(PO3),
        "DbNet": "1",
        "PathDbNet": r"\\fileserver\kavro\lab3",
        "LoginDbNet": r"LAB\examiner",
        "PaswDbNet": password,
        "DbNetLocal": "0",
        "DbNet_1": "1",
        "InfIP1": "1",
        "IP1": monitor,
        "VisiTackBar": "0",
    }
    lines = ["[Setup]"] + [f"{k}={v}" for k, v in setup.items()]
    for q in range(QUESTIONS):
        lines += ["", f"[V{q}]", "Form=1", f"Vopros=Question {q + 1}: which answer is number {correct(q)}?",
                  f"AllW={ANSWERS}", f"CorNo={correct(q)}", "AR=0"]
        lines += [f"B{k}=1" for k in range(1, ANSWERS + 1)]
        lines += [f"S{k}=Answer {k}" for k in range(1, ANSWERS + 1)]
    return "\r\n".join(lines) + "\r\n"


def correct(q):
    return q % ANSWERS + 1


def plan_for(index, rng):
    """Answers of workstation `index`: a number right and don't-know chosen so that the grades vary."""
    right = [12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 0][index % 12]
    dont_know = [0, 0, 1, 0, 2, 1, 0, 3, 2, 4, 1, 0][index % 12]
    dont_know = min(dont_know, QUESTIONS - right)
    kinds = ["right"] * right + ["dontknow"] * dont_know + ["wrong"] * (QUESTIONS - right - dont_know)
    rng.shuffle(kinds)
    answers = []
    for q, kind in enumerate(kinds):
        if kind == "right":
            answers.append(correct(q))
        elif kind == "wrong":
            answers.append(rng.choice([k for k in range(1, ANSWERS + 1) if k != correct(q)]))
        else:
            answers.append(0)  # don't know
    marks = "".join("1" if k == "right" else "2" if k == "dontknow" else "0" for k in kinds)
    percent, mark = grade(right, dont_know)
    return {"answers": answers, "marks": marks, "percent": percent, "grade": mark}


def main():
    work, count, monitor, password_file = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    with open(password_file, encoding="ascii") as f:
        password = f.read().strip()
    with open(f"{work}/exam.txt", "w", encoding="utf-8", newline="") as f:
        f.write(exam_text(monitor, password))
    rng = random.Random(20270105)
    plan = {"questions": QUESTIONS, "group": GROUP, "subject": SUBJECT, "workstations": {}}
    for i in range(count):
        name = f"ws{i + 1:02d}"
        entry = plan_for(i, rng)
        entry["examinee"] = f"Student {name.upper()}"
        plan["workstations"][name] = entry
    with open(f"{work}/plan.json", "w", encoding="utf-8") as f:
        json.dump(plan, f, indent=1, ensure_ascii=False)


if __name__ == "__main__":
    main()
