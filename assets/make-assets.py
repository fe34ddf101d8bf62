#!/usr/bin/env python3
"""Makes Tolvane's pictures and sound cues. Re-run it from anywhere:

    python3 assets/make-assets.py

Needs python3 and ImageMagick's `convert` (both installed by setup.sh). The output is the
same on every run: the noise is seeded and the clips are computed.
"""
import math
import os
import random
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 22050


# ---- sound cues: PCM, mono, 22050 Hz, 16-bit ----

def riff_wave(samples, total_size):
    """A RIFF WAVE image of exactly total_size bytes; a LIST/INFO comment fills the rest."""
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(s)))) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data
    pad = total_size - 8 - len(body) - 8
    if pad >= 12:
        text_len = pad - 12
        comment = (b"Tolvane cue " * (text_len // 12 + 1))[:text_len - 1] + b"\0"
        info = b"INFO" + b"ICMT" + struct.pack("<I", len(comment)) + comment
        body += b"LIST" + struct.pack("<I", len(info)) + info
    return b"RIFF" + struct.pack("<I", len(body)) + body


def envelope(i, n, attack, release):
    a = min(1.0, i / attack) if attack else 1.0
    r = min(1.0, (n - 1 - i) / release) if release else 1.0
    return a * r


def hover_tick(n):
    # A soft high tick: a short sine burst with a fast decay.
    return [9000 * math.sin(2 * math.pi * 2600 * i / RATE) * math.exp(-i / 60.0) * envelope(i, n, 8, 20)
            for i in range(n)]


def button_click(n):
    # A click: a bright transient, then two quiet descending tones.
    out = []
    for i in range(n):
        t = i / RATE
        click = 14000 * math.exp(-i / 90.0) * math.sin(2 * math.pi * 1800 * t)
        tone = 5000 * math.exp(-t / 0.07) * (math.sin(2 * math.pi * 880 * t) + 0.5 * math.sin(2 * math.pi * 660 * t))
        out.append((click + tone) * envelope(i, n, 10, 400))
    return out


def error_buzz(n):
    # A low buzz: a square-ish wave at 140 Hz, softened, in two pulses.
    out = []
    for i in range(n):
        t = i / RATE
        phase = math.sin(2 * math.pi * 140 * t)
        square = math.copysign(1.0, phase) * 0.6 + 0.4 * phase
        gate = 1.0 if (t < 0.11 or 0.14 < t) else 0.15
        out.append(7000 * square * gate * envelope(i, n, 60, 900))
    return out


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def make_cues():
    write("mouseover.wav", riff_wave(hover_tick(594 // 2), 2706))
    write("buttonclick.wav", riff_wave(button_click(10748 // 2), 10926))
    write("error.wav", riff_wave(error_buzz(11690 // 2), 11878))


# ---- pictures ----

def convert(*args):
    subprocess.run(["convert", *args], check=True)


def make_background(tmp):
    # A mottled green and red frame around a black field with curved corners.
    noise = os.path.join(tmp, "noise.png")
    convert("-seed", "1952", "-size", "300x126", "plasma:fractal", "-attenuate", "0.8", "+noise", "Gaussian", "-blur", "0x0.9",
            "-colorspace", "gray", "-auto-level", "-sigmoidal-contrast", "8,50%",
            "(", "-size", "1x256", "gradient:#00d000-#d00000", ")", "-clut", noise)
    mask = os.path.join(tmp, "mask.png")
    convert("-size", "300x126", "xc:white", "-fill", "black",
            "-draw", "roundrectangle 9,9 290,116 12,12", mask)
    convert(noise, mask, "-compose", "multiply", "-composite",
            "-colorspace", "sRGB", "-type", "TrueColor", "-interlace", "Plane",
            "-sampling-factor", "1x1", "-quality", "94", "-strip",
            os.path.join(HERE, "background.jpg"))


def make_logo():
    # A green disc with a red ring and a black "T".
    convert("-size", "32x32", "xc:black",
            "-fill", "#00a000", "-stroke", "#c01818", "-strokewidth", "3",
            "-draw", "circle 16,16 16,3",
            "-stroke", "none", "-fill", "black",
            "-draw", "rectangle 9,9 23,12", "-draw", "rectangle 14,9 18,24",
            "-colorspace", "sRGB", "-type", "TrueColor", "-interlace", "Plane",
            "-sampling-factor", "1x1", "-quality", "98", "-strip",
            os.path.join(HERE, "logo.jpg"))


def rgb_pixels(picture_args):
    raw = subprocess.run(["convert", *picture_args, "-depth", "8", "rgb:-"],
                         check=True, stdout=subprocess.PIPE).stdout
    assert len(raw) == 32 * 32 * 3
    return raw


def ico_24bit(rgb):
    """An icon file holding one 32 x 32 image at 24 bits per pixel, fully opaque."""
    rows = []
    for y in range(31, -1, -1):  # bottom-up, blue-green-red
        row = rgb[y * 96:(y + 1) * 96]
        rows.append(b"".join(row[x * 3:x * 3 + 3][::-1] for x in range(32)))
    xor = b"".join(rows)
    and_mask = b"\0" * (4 * 32)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 24, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + xor + and_mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 24, len(image), 22)
    return directory + image


# The sizes of the program's icon in the desktop's icon theme (hicolor).
ICON_SIZES = (16, 32, 48, 64, 128, 256)


def draw_badge(path, scale, ground, rim, check, top, *options):
    """The program's icon: a red-rimmed green disc with a white check mark, drawn on a square
    of 32 x scale pixels; rim and check are the widths of their strokes, top where the disc's
    rim begins."""
    size, mid = 32 * scale, 16 * scale
    points = " ".join(f"{x * scale},{y * scale}" for x, y in ((9, 16), (14, 22), (23, 10)))
    ends = "stroke-linecap round stroke-linejoin round " if scale > 1 else ""
    convert("-size", f"{size}x{size}", f"xc:{ground}",
            "-fill", "#00b000", "-stroke", "#d02020", "-strokewidth", str(rim),
            "-draw", f"circle {mid},{mid} {mid},{top}",
            "-stroke", "white", "-strokewidth", str(check), "-fill", "none",
            "-draw", f"{ends}polyline {points}",
            *options, path)


def make_icons(tmp):
    # For the desktop the icon is drawn once, large, on a transparent ground and scaled down
    # to each size, so that every size is the same picture with smooth edges.
    master = os.path.join(tmp, "icon-master.png")
    draw_badge(master, 16, "none", 32, 52, 36)
    for size in ICON_SIZES:
        folder = os.path.join(HERE, "icons", f"{size}x{size}")
        os.makedirs(folder, exist_ok=True)
        convert(master, "-filter", "Lanczos", "-resize", f"{size}x{size}", "-strip",
                "-define", "png:exclude-chunks=date,time", f"PNG32:{os.path.join(folder, 'tolvane.png')}")
    # The window's own icon keeps its square 32 x 32 form, which the window's pictures show.
    main_png = os.path.join(tmp, "tolvane.png")
    draw_badge(main_png, 1, "#060042", 2, 3, 2, "-type", "TrueColor", "-strip")
    write("tolvane.ico", ico_24bit(rgb_pixels([main_png])))
    # The quick-help window's icon: a white question mark on a green page.
    help_png = os.path.join(tmp, "help.png")
    convert("-size", "32x32", "xc:black",
            "-fill", "#008000", "-stroke", "#00ec00", "-strokewidth", "1",
            "-draw", "roundrectangle 5,2 26,29 3,3",
            "-stroke", "white", "-strokewidth", "3", "-fill", "none",
            "-draw", "bezier 11,11 11,5 21,5 21,11",
            "-draw", "bezier 21,11 21,15 16,15 16,19",
            "-stroke", "none", "-fill", "white", "-draw", "rectangle 15,23 17,25",
            "-type", "TrueColor", help_png)
    write("help.ico", ico_24bit(rgb_pixels([help_png])))


def main():
    random.seed(1952)
    make_cues()
    with tempfile.TemporaryDirectory() as tmp:
        make_background(tmp)
        make_logo()
        make_icons(tmp)
    for folder, _, names in sorted(os.walk(HERE)):
        for name in sorted(names):
            if name.endswith((".wav", ".jpg", ".ico", ".png")):
                path = os.path.join(folder, name)
                print(f"{os.path.relpath(path, HERE)}: {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    main()
