#!/usr/bin/python3
"""Reads a workbook with openpyxl, an independent reader, and prints what the
tests check as JSON: sheets in order, cells with values and formats, merges,
names, validations, conditional formats, hidden rows, views and page setup."""
import json
import sys
import zipfile
from xml.etree import ElementTree

import openpyxl


MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def colour(c):
    if c is None:
        return None
    if c.type == "theme":
        return "theme:%d:%s" % (c.theme, repr(round(c.tint, 6)))
    if c.type == "rgb":
        return "rgb:" + str(c.rgb)[-6:]
    if c.type == "indexed":
        return "indexed:%d" % c.indexed
    return c.type


def side(s):
    return (s.style or "") if s is not None else ""


def cell_format(cell):
    f, fill, b, a = cell.font, cell.fill, cell.border, cell.alignment
    return {
        "font": f.name, "size": f.sz, "bold": bool(f.b), "italic": bool(f.i), "family": f.family,
        "fill": colour(fill.fgColor) if fill.fill_type == "solid" else None,
        "borders": [side(b.left), side(b.right), side(b.top), side(b.bottom)],
        "numFmt": cell.number_format, "h": a.horizontal, "v": a.vertical,
        "wrap": bool(a.wrap_text), "shrink": bool(a.shrink_to_fit), "style": cell.style,
    }


def raw_borders(path):
    """Each cell's borders as the file's own XML gives them, by sheet title and
    reference: openpyxl spreads a merged range's borders over its cells."""
    rels_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    out = {}
    with zipfile.ZipFile(path) as z:
        styles = ElementTree.fromstring(z.read("xl/styles.xml"))
        borders = []
        for b in styles.find("{%s}borders" % MAIN):
            sides = []
            for name in ("left", "right", "top", "bottom"):
                e = b.find("{%s}%s" % (MAIN, name))
                sides.append(e.get("style", "") if e is not None else "")
            borders.append(sides)
        xfs = [int(x.get("borderId", 0)) for x in styles.find("{%s}cellXfs" % MAIN)]
        book = ElementTree.fromstring(z.read("xl/workbook.xml"))
        rels = ElementTree.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        targets = {r.get("Id"): r.get("Target") for r in rels}
        for sh in book.iter("{%s}sheet" % MAIN):
            target = targets[sh.get("{%s}id" % rels_ns)].lstrip("/")
            part = target if target.startswith("xl/") else "xl/" + target
            cells = {}
            for c in ElementTree.fromstring(z.read(part)).iter("{%s}c" % MAIN):
                cells[c.get("r")] = borders[xfs[int(c.get("s", 0))]]
            out[sh.get("name")] = cells
    return out


def dxf(d):
    if d is None:
        return None
    out = {}
    if d.font is not None:
        out["font"] = colour(d.font.color)
    if d.fill is not None:
        out["fill"] = colour(d.fill.bgColor) or colour(d.fill.fgColor)
    return out


def main():
    path = sys.argv[1]
    values_only = "--values" in sys.argv[2:]
    keep_vba = path.lower().endswith(".xlsm")
    wb = openpyxl.load_workbook(path, keep_vba=keep_vba)
    out = {"sheets": wb.sheetnames, "author": wb.properties.creator, "names": [], "sheet": {}}
    # Names as the file holds them (this openpyxl rewrites print areas on reading).
    with zipfile.ZipFile(path) as z:
        book = ElementTree.fromstring(z.read("xl/workbook.xml"))
    for d in book.iter("{%s}definedName" % MAIN):
        local = d.get("localSheetId")
        out["names"].append({"name": d.get("name"), "value": d.text, "local": int(local) if local else None})
    borders = raw_borders(path) if not values_only else {}
    for i, ws in enumerate(wb.worksheets):
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                v = c.value
                if hasattr(v, "isoformat"):
                    v = v.isoformat()
                cells[c.coordinate] = {"type": c.data_type, "value": v}
                if not values_only:
                    cells[c.coordinate]["format"] = cell_format(c)
                    raw = borders.get(ws.title, {}).get(c.coordinate)
                    if raw is not None:
                        cells[c.coordinate]["format"]["borders"] = raw
        cfs = []
        for rng, rules in ws.conditional_formatting._cf_rules.items():
            for r in rules:
                cfs.append({"sqref": str(rng.sqref), "op": r.operator, "formula": list(r.formula or []),
                            "priority": r.priority, "stop": bool(r.stopIfTrue), "dxf": dxf(r.dxf)})
        view = ws.sheet_view
        sel = view.selection[0].activeCell if view.selection else None
        ps = ws.page_setup
        m = ws.page_margins
        out["sheet"][ws.title] = {
            "cells": cells,
            "merges": sorted(str(r) for r in ws.merged_cells.ranges),
            "validations": [{"sqref": str(v.sqref), "type": v.type, "formula1": v.formula1,
                             "allowBlank": bool(v.allow_blank), "hideDropDown": bool(v.showDropDown)}
                            for v in ws.data_validations.dataValidation],
            "cf": cfs,
            "hidden": sorted(r for r, d in ws.row_dimensions.items() if d.hidden),
            "heights": {str(r): d.height for r, d in ws.row_dimensions.items() if d.height},
            "rowFormats": {str(r): {"h": d.alignment.horizontal, "v": d.alignment.vertical,
                                    "wrap": bool(d.alignment.wrap_text),
                                    "fill": colour(d.fill.fgColor) if d.fill.fill_type == "solid" else None}
                           for r, d in ws.row_dimensions.items() if d.customFormat},
            "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
            "defaultColWidth": ws.sheet_format.defaultColWidth,
            "defaultRowHeight": ws.sheet_format.defaultRowHeight,
            "freeze": ws.freeze_panes, "selection": sel, "gridlines": view.showGridLines,
            "headers": view.showRowColHeaders, "zeros": view.showZeros, "formulas": view.showFormulas,
            "paper": ps.paperSize, "orientation": ps.orientation, "scale": ps.scale,
            "fitToHeight": ps.fitToHeight, "fitToPage": bool(ws.sheet_properties.pageSetUpPr.fitToPage)
            if ws.sheet_properties.pageSetUpPr else False,
            "dpi": [ps.horizontalDpi, ps.verticalDpi],
            "margins": [m.left, m.right, m.top, m.bottom, m.header, m.footer],
            "rowBreaks": [b.id for b in ws.row_breaks.brk],
            "colBreaks": [b.id for b in ws.col_breaks.brk],
        }
    with zipfile.ZipFile(path) as z:
        out["parts"] = sorted(z.namelist())
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
