#!/usr/bin/env python3
"""Prints an export as a spreadsheet program would see it, as JSON: a CSV's rows (read with the csv
module, which must find the byte-order mark), or each sheet of an xlsx (unzipped, with each cell's
type: s text, n number, d a number with a date format)."""
import csv
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}


def read_csv(path):
    with open(path, "rb") as f:
        bom = f.read(3) == b"\xef\xbb\xbf"
    with open(path, newline="", encoding="utf-8-sig") as f:
        return {"bom": bom, "rows": list(csv.reader(f))}


def read_xlsx(path):
    book = zipfile.ZipFile(path)
    shared = []
    if "xl/sharedStrings.xml" in book.namelist():
        for si in ET.fromstring(book.read("xl/sharedStrings.xml")).findall("m:si", NS):
            shared.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
    styles = ET.fromstring(book.read("xl/styles.xml"))
    formats = {int(f.get("numFmtId")): f.get("formatCode") for f in styles.iter("{%s}numFmt" % NS["m"])}
    xfs = [int(xf.get("numFmtId", "0")) for xf in styles.find("m:cellXfs", NS)]
    workbook = ET.fromstring(book.read("xl/workbook.xml"))
    names = [s.get("name") for s in workbook.find("m:sheets", NS)]
    sheets = {}
    for i, name in enumerate(names, 1):
        root = ET.fromstring(book.read("xl/worksheets/sheet%d.xml" % i))
        rows = []
        for row in root.iter("{%s}row" % NS["m"]):
            cells = {}
            for c in row.findall("m:c", NS):
                col = re.match(r"[A-Z]+", c.get("r")).group(0)
                kind = c.get("t", "n")
                if c.find("m:f", NS) is not None:
                    kind = "formula"
                v = c.find("m:v", NS)
                text = v.text if v is not None else ""
                if kind == "s":
                    text = shared[int(text)]
                elif kind == "inlineStr":
                    text = "".join(t.text or "" for t in c.iter("{%s}t" % NS["m"]))
                    kind = "s"
                elif kind == "n" and c.get("s") and "yy" in formats.get(xfs[int(c.get("s"))], ""):
                    kind = "d"
                cells[col] = [kind, text]
            rows.append(cells)
        sheets[name] = rows
    return {"sheets": names, "cells": sheets}


path = sys.argv[1]
print(json.dumps(read_xlsx(path) if path.endswith(".xlsx") else read_csv(path), ensure_ascii=False))
