"""Loads the installed menu entries with GLib's own reader, as a desktop does,
and asks GLib which application opens a ROM image.

desktop-file-validate accepts entries that GLib refuses (a TryExec with an
argument, say); a refused entry is missing from the menu and opens nothing.

Usage: python3 check_desktop_entries.py STAGED_USR
STAGED_USR is an installed /usr (share/applications, bin); the process's
environment must already point XDG_DATA_DIRS at STAGED_USR/share only and
PATH at STAGED_USR/bin, before GLib reads them.
"""
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio  # noqa: E402

ROM_TYPE = "application/vnd.nintendo.snes.rom"
EXPECTED = {
    "io.github.zumbrel.Zumbrel.desktop": "zumbrel",
    "io.github.zumbrel.Kestrow.desktop": "kestrow",
}


def load(constructor, name):
    """GLib's entry, or None where GLib refuses it (PyGObject raises then)."""
    try:
        return constructor(name)
    except TypeError:
        return None


def main():
    usr = sys.argv[1]
    applications = os.path.join(usr, "share", "applications")
    bin_dir = os.path.realpath(os.path.join(usr, "bin"))
    faults = []
    for entry, program in EXPECTED.items():
        info = load(Gio.DesktopAppInfo.new_from_filename, os.path.join(applications, entry))
        if info is None:
            faults.append(f"GLib refuses {entry} (it would be missing from the menu)")
            continue
        executable = info.get_executable()
        if executable != program:
            faults.append(f"{entry} starts '{executable}', not {program}")
        if not info.should_show():
            faults.append(f"{entry} is hidden from the menu")
        # GLib takes the entry only where it finds the program (TryExec).
        found = load(Gio.DesktopAppInfo.new, entry)
        if found is None:
            faults.append(f"GLib finds no {entry} among the installed applications")
        elif os.path.dirname(os.path.realpath(found.get_filename())) != os.path.realpath(
            applications
        ):
            faults.append(f"GLib takes {entry} from {found.get_filename()}, not the staged one")

    handler = Gio.AppInfo.get_default_for_type(ROM_TYPE, False)
    handler_id = handler.get_id() if handler else None
    if handler_id != "io.github.zumbrel.Kestrow.desktop":
        faults.append(f"{ROM_TYPE} is opened by {handler_id}, not Kestrow")
    kestrow = load(Gio.DesktopAppInfo.new, "io.github.zumbrel.Kestrow.desktop")
    if kestrow is not None:
        if not kestrow.supports_files():
            faults.append("Kestrow's entry takes no file")
        if not os.path.isfile(os.path.join(bin_dir, kestrow.get_executable())):
            faults.append(f"Kestrow's entry starts {kestrow.get_executable()}, not installed")

    for fault in faults:
        print(f"check_desktop_entries: {fault}", file=sys.stderr)
    if faults:
        return 1
    print(f"check_desktop_entries: GLib loads both entries; Kestrow opens {ROM_TYPE}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
