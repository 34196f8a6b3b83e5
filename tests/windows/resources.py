#!/usr/bin/python3
"""Reads the Windows resources back from the built programs with a PE reader
(pefile) and compares them with the records they must carry:

  resources.py ruvelt.exe ruvelt-convert.exe

the version record of each (translation, fixed part, every string with the
empty ones present), the window program's icon group "MAINICON", and the
manifest of both. Exits 1 with one line per difference."""
import sys
import xml.etree.ElementTree as ElementTree

import pefile

FIXED = {
    "FileVersionMS": 0x00000001, "FileVersionLS": 0x00010001,
    "ProductVersionMS": 0x00000001, "ProductVersionLS": 0x00010001,
    "FileFlags": 0, "FileOS": 0x00000004, "FileType": 0x00000001,  # VOS__WINDOWS32, VFT_APP
}
COMMON = {
    "CompanyName": "Kestrowe", "FileVersion": "0.1.1.1", "ProductVersion": "1.0.0.0",
    "LegalCopyright": "", "LegalTrademarks": "", "ProductName": "", "Comments": "",
}
STRINGS = {
    "ruvelt.exe": dict(COMMON, FileDescription="Converts Bitmaps to Jpegs",
                       InternalName="Ruvelt", OriginalFilename="Ruvelt"),
    "ruvelt-convert.exe": dict(COMMON, FileDescription="Converts Bitmaps to Jpegs from the command line",
                               InternalName="ruvelt-convert", OriginalFilename="ruvelt-convert.exe"),
}
SUPPORTED_OS = {"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"}
RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24


def version_record(pe, name):
    faults = []
    fixed = pe.VS_FIXEDFILEINFO[0]
    for field, wanted in FIXED.items():
        if getattr(fixed, field) != wanted:
            faults.append(f"{name}: fixed {field} is {getattr(fixed, field):#x}, not {wanted:#x}")
    tables, translations = {}, []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables[table.LangID.decode()] = {k.decode(): v.decode() for k, v in table.entries.items()}
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                translations += [var.entry[k] for k in var.entry]
    if list(tables) != ["080904E4"]:
        faults.append(f"{name}: string tables {list(tables)}, not ['080904E4']")
    if translations != ["0x0809 0x04e4"]:
        faults.append(f"{name}: translations {translations}, not ['0x0809 0x04e4']")
    strings = tables.get("080904E4", {})
    if strings != STRINGS[name]:
        faults.append(f"{name}: strings {strings}, not {STRINGS[name]}")
    return faults


def resources(pe, kind):
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == kind:
            return entry.directory.entries
    return []


def data(pe, entry):
    leaf = entry.directory.entries[0].data.struct
    return pe.get_data(leaf.OffsetToData, leaf.Size)


def icon_group(pe, name):
    groups = {str(entry.name): entry for entry in resources(pe, RT_GROUP_ICON) if entry.name}
    if list(groups) != ["MAINICON"]:
        return [f"{name}: icon groups {list(groups)}, not ['MAINICON']"]
    group = data(pe, groups["MAINICON"])
    count = int.from_bytes(group[4:6], "little")
    entries = [group[6 + 14 * i: 20 + 14 * i] for i in range(count)]
    # Width, height, colours, reserved, planes, bits per pixel.
    shapes = [(e[0], e[1], e[2], int.from_bytes(e[6:8], "little")) for e in entries]
    if shapes != [(32, 32, 16, 4)]:
        return [f"{name}: MAINICON holds {shapes}, not one 32 x 32 image in 16 colours"]
    return []


def manifest(pe, name):
    found = resources(pe, RT_MANIFEST)
    if [entry.id for entry in found] != [1]:
        return [f"{name}: manifest resources {[entry.id for entry in found]}, not [1]"]
    root = ElementTree.fromstring(data(pe, found[0]))
    text = {element.tag.split("}")[1]: (element.text or "").strip() for element in root.iter()}
    faults = []
    supported = {element.get("Id") for element in root.iter() if element.tag.endswith("supportedOS")}
    if supported != SUPPORTED_OS:
        faults.append(f"{name}: supported systems {sorted(supported)}")
    for setting, wanted in (("dpiAware", "true/pm"), ("dpiAwareness", "PerMonitorV2"), ("longPathAware", "true")):
        if text.get(setting) != wanted:
            faults.append(f"{name}: {setting} is {text.get(setting)!r}, not {wanted!r}")
    return faults


def main(paths):
    faults = []
    for path in paths:
        name = path.rsplit("/", 1)[-1]
        pe = pefile.PE(path)
        faults += version_record(pe, name) + manifest(pe, name)
        if name == "ruvelt.exe":
            faults += icon_group(pe, name)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
