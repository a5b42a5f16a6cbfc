#!/usr/bin/env python3
"""Draws the program's icons and pictures with ImageMagick.

Run from the project root: python3 tools/make_icons.py
Writes resources/icons/*.png, resources/qvbmp.png and resources/qv.bmp.
"""
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "resources", "icons")

# Every icon is drawn on a 64 x 64 canvas and scaled to 32 x 32.
ARROW = {
    "up": "polygon 32,6 58,34 42,34 42,58 22,58 22,34 6,34",
    "dn": "polygon 32,58 58,30 42,30 42,6 22,6 22,30 6,30",
    "lt": "polygon 6,32 34,6 34,22 58,22 58,42 34,42 34,58",
    "rt": "polygon 58,32 30,6 30,22 6,22 6,42 30,42 30,58",
}


def disc(fill, ring, label=None):
    d = [
        "-fill", fill, "-stroke", "#404040", "-strokewidth", "2", "-draw", "circle 32,32 32,4",
        "-fill", ring, "-stroke", "none", "-draw", "circle 32,32 32,18",
        "-fill", "white", "-stroke", "#404040", "-draw", "circle 32,32 32,26",
        "-fill", "none", "-stroke", "#ffffff80", "-strokewidth", "3", "-draw", "arc 10,10 54,54 200,250",
    ]
    if label:
        d += label
    return d


def magnifier(glass, handle):
    return [
        "-fill", glass, "-stroke", "#303030", "-strokewidth", "5", "-draw", "circle 26,26 26,8",
        "-stroke", handle, "-strokewidth", "9", "-draw", "line 40,40 58,58",
        "-fill", "none", "-stroke", "#ffffffb0", "-strokewidth", "3", "-draw", "arc 14,14 34,34 190,260",
    ]


def note(colour):
    return [
        "-fill", colour, "-stroke", "none",
        "-draw", "ellipse 20,48 10,7 0,360",
        "-draw", "ellipse 46,42 10,7 0,360",
        "-draw", "rectangle 27,10 31,48",
        "-draw", "rectangle 53,6 57,42",
        "-draw", "polygon 27,10 57,4 57,14 27,20",
    ]


def drumset():
    return [
        # bass drum
        "-fill", "#c02020", "-stroke", "#400000", "-strokewidth", "2", "-draw", "circle 32,42 32,22",
        "-fill", "#f0f0f0", "-draw", "circle 32,42 32,28",
        # toms
        "-fill", "#c02020", "-draw", "ellipse 14,30 10,6 0,360",
        "-fill", "#c02020", "-draw", "ellipse 50,30 10,6 0,360",
        # cymbals
        "-fill", "#e0b020", "-stroke", "#806000", "-draw", "ellipse 8,12 8,3 0,360",
        "-draw", "ellipse 56,12 8,3 0,360",
        "-stroke", "#606060", "-strokewidth", "2", "-draw", "line 8,14 8,62", "-draw", "line 56,14 56,62",
    ]


ICONS = {
    "arw02dn": ["-fill", "#2050d0", "-stroke", "#102060", "-strokewidth", "2", "-draw", ARROW["dn"]],
    "arw02lt": ["-fill", "#2050d0", "-stroke", "#102060", "-strokewidth", "2", "-draw", ARROW["lt"]],
    "arw02rt": ["-fill", "#2050d0", "-stroke", "#102060", "-strokewidth", "2", "-draw", ARROW["rt"]],
    "arw02up": ["-fill", "#2050d0", "-stroke", "#102060", "-strokewidth", "2", "-draw", ARROW["up"]],
    "arw03dn": ["-fill", "#20a040", "-stroke", "#0a4010", "-strokewidth", "3", "-draw", ARROW["dn"]],
    "arw03lt": ["-fill", "#20a040", "-stroke", "#0a4010", "-strokewidth", "3", "-draw", ARROW["lt"]],
    "arw03rt": ["-fill", "#20a040", "-stroke", "#0a4010", "-strokewidth", "3", "-draw", ARROW["rt"]],
    "arw03up": ["-fill", "#20a040", "-stroke", "#0a4010", "-strokewidth", "3", "-draw", ARROW["up"]],
    # a desktop computer
    "pc": ["-fill", "#d0d0c8", "-stroke", "#505050", "-strokewidth", "2", "-draw", "rectangle 6,6 58,42",
           "-fill", "#3070c0", "-draw", "rectangle 12,11 52,37",
           "-fill", "#d0d0c8", "-draw", "polygon 24,42 40,42 44,52 20,52",
           "-draw", "rectangle 10,52 54,58"],
    # a laptop
    "laptop": ["-fill", "#404040", "-stroke", "#202020", "-strokewidth", "2", "-draw", "rectangle 12,8 52,38",
               "-fill", "#50a0e0", "-draw", "rectangle 16,12 48,34",
               "-fill", "#a0a0a0", "-draw", "polygon 12,40 52,40 60,54 4,54"],
    # a terminal
    "terminal": ["-fill", "#c8c8c0", "-stroke", "#505050", "-strokewidth", "2", "-draw", "rectangle 4,8 60,50",
                 "-fill", "#102010", "-draw", "rectangle 9,13 55,45",
                 "-fill", "#30ff30", "-stroke", "none", "-draw", "rectangle 13,18 30,21",
                 "-draw", "rectangle 13,25 40,28", "-draw", "rectangle 13,32 24,35",
                 "-fill", "#c8c8c0", "-stroke", "#505050", "-draw", "rectangle 18,50 46,58"],
    # a flatbed scanner
    "scanner": ["-fill", "#b0b0b8", "-stroke", "#404040", "-strokewidth", "2", "-draw", "polygon 4,36 60,36 60,54 4,54",
                "-fill", "#e0e0e8", "-draw", "polygon 4,36 14,18 60,18 60,36",
                "-fill", "#40e040", "-stroke", "none", "-draw", "rectangle 10,45 20,48"],
    "cd": disc("#c0c8e0", "#8090c0"),
    # piano keys
    "piano": ["-fill", "white", "-stroke", "#202020", "-strokewidth", "2",
              "-draw", "rectangle 4,10 16,56", "-draw", "rectangle 16,10 28,56", "-draw", "rectangle 28,10 40,56",
              "-draw", "rectangle 40,10 52,56", "-draw", "rectangle 52,10 60,56",
              "-fill", "#101010", "-draw", "rectangle 12,10 20,36", "-draw", "rectangle 24,10 32,36",
              "-draw", "rectangle 48,10 56,36"],
    "audiocd": disc("#e0d8a0", "#c0a040",
                    ["-fill", "#202080", "-stroke", "none", "-draw", "ellipse 40,46 6,4 0,360",
                     "-draw", "rectangle 44,28 46,46"]),
    "drumset": drumset(),
    "notes1": note("#c03000"),
    "notes2": note("#0060c0"),
    "notes3": note("#008040"),
    # an eye
    "view": ["-fill", "white", "-stroke", "#303030", "-strokewidth", "3", "-draw", "ellipse 32,32 28,16 0,360",
             "-fill", "#3080d0", "-strokewidth", "2", "-draw", "circle 32,32 32,20",
             "-fill", "black", "-stroke", "none", "-draw", "circle 32,32 32,26"],
    # binoculars
    "binoculars": ["-fill", "#303030", "-stroke", "#101010", "-strokewidth", "2",
                   "-draw", "rectangle 8,14 26,40", "-draw", "rectangle 38,14 56,40",
                   "-draw", "rectangle 24,20 40,30",
                   "-fill", "#60a0e0", "-draw", "circle 17,46 17,34", "-draw", "circle 47,46 47,34"],
    "mag1": magnifier("#c0e0ff", "#804000"),
    "mag6": magnifier("#fff0b0", "#303080"),
}

# Resource name -> drawing.
RESOURCES = {
    "_ARW02DNICO": "arw02dn", "_ARW02LTICO": "arw02lt", "_ARW02RTICO": "arw02rt", "_ARW02UPICO": "arw02up",
    "_ARW03DNICO": "arw03dn", "_ARW03LTICO": "arw03lt", "_ARW03RTICO": "arw03rt", "_ARW03UPICO": "arw03up",
    "_DENTRODESUPC-MIPCICO": "pc", "_9500ICO": "laptop", "_TERMINL1ICO": "terminal", "_SCAN3ICO": "scanner",
    "_CD01BICO": "cd", "_PIANOICO": "piano", "_AUDIOCDICO": "audiocd", "_DRUMSETICO": "drumset",
    "_NSA_12ICO": "notes1", "_NS_1ICO": "notes2", "_NS_2ICO": "notes3", "_VIEW06HICO": "view",
    "_BINOC02AICO": "binoculars", "_MAG01AICO": "mag1", "_MAG06AICO": "mag6", "_1DRUMSETICO": "drumset",
}


def run(args):
    subprocess.run(["convert"] + args, check=True)


def make_icon(name, drawing):
    path = os.path.join(OUT, name + ".png")
    run(["-size", "64x64", "xc:none"] + drawing + ["-resize", "32x32", "-strip", "PNG32:" + path])


def make_cover(path, fmt):
    # The default cover: a record with the program's name, 281 x 169 like the picture box.
    args = ["-size", "281x169", "gradient:#1c3f8c-#6fb0e8",
            "-fill", "#101010", "-stroke", "#000000", "-draw", "circle 70,84 70,14",
            "-fill", "none", "-stroke", "#303030", "-strokewidth", "1",
            "-draw", "circle 70,84 70,24", "-draw", "circle 70,84 70,34", "-draw", "circle 70,84 70,44",
            "-fill", "#e04020", "-stroke", "none", "-draw", "circle 70,84 70,62",
            "-fill", "white", "-draw", "circle 70,84 70,80",
            "-fill", "white", "-font", "DejaVu-Sans-Bold", "-pointsize", "34",
            "-draw", "text 150,80 'QV'",
            "-pointsize", "22", "-draw", "text 150,112 'Player'",
            "-fill", "#ffe060", "-stroke", "none",
            "-draw", "ellipse 244,130 7,5 0,360", "-draw", "rectangle 249,100 251,130",
            "-draw", "polygon 249,100 262,106 262,110 251,105"]
    run(args + ["-strip", fmt + path])


def main():
    os.makedirs(OUT, exist_ok=True)
    for key, drawing in ICONS.items():
        make_icon(key, drawing)
    make_cover(os.path.join(ROOT, "resources", "qv.bmp"), "BMP3:")
    make_cover(os.path.join(ROOT, "resources", "qvbmp.png"), "PNG24:")
    # The resource file also lists other windows' pictures: only our own lines are rewritten.
    qrc = os.path.join(ROOT, "resources", "resources.qrc")
    ours = dict((res, "icons/%s.png" % key) for res, key in RESOURCES.items())
    ours["_QVBMP"] = "qvbmp.png"
    others = []
    if os.path.exists(qrc):
        for line in open(qrc).read().splitlines():
            s = line.strip()
            if s.startswith("<file") and not any('alias="%s"' % res in s for res in ours):
                others.append(line)
    lines = ['<RCC>', '  <qresource prefix="/">'] + others
    for res in sorted(ours):
        lines.append('    <file alias="%s">%s</file>' % (res, ours[res]))
    lines += ['  </qresource>', '</RCC>', '']
    with open(qrc, "w") as f:
        f.write("\n".join(lines))

if __name__ == "__main__":
    main()
