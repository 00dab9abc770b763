#!/usr/bin/env python3
"""Draws every picture of Zorvelia and of the mirn kit as SVG and renders it to PNG.

Each picture is written twice: name.png at its 1x pixel size and name@2x.png at exactly double,
both rendered from the same vector drawing so the two never drift apart. The asset table in
tools/assets/README.md is rewritten from the same list, so the table always matches the files.

Usage (from anywhere):  python3 tools/assets/generate.py [--root DIR] [--only SUBSTRING]
Needs only python3 and rsvg-convert (librsvg2-bin).
"""

import argparse
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

# ---------------------------------------------------------------------------------------------
# Palette. The first seven are the app's own colours; the rest are shades derived from them so
# that highlights and shadows stay in the same family.
RED1 = "#ee523d"
RED2 = "#e24f3a"
YELLOW = "#ffde80"
BLUE = "#66b4ad"
LIGHTBLUE = "#9fd8d4"
GREY1 = "#e5e5e5"
GREY2 = "#515151"

RED_LIGHT = "#ff7a63"
RED_DARK = "#b83622"
TEAL_DARK = "#3f8d86"
TEAL_DEEP = "#1f5660"
NIGHT = "#163a47"
GOLD = "#f5b82e"
GOLD_DARK = "#c98a10"
CREAM = "#fff8ec"
WHITE = "#ffffff"

FONT = "PT Sans"

MAX_PNG_BYTES = 150_000

KIT_IMG = "mirn2/core/interfaces/presets/default/images/"

ASSETS = []  # (path, w, h, shows, used_for, svg_text)


def asset(path, w, h, shows, used_for):
    """Registers the decorated drawing function as the picture at `path`, w x h at 1x."""
    def wrap(fn):
        ASSETS.append((path, w, h, shows, used_for, fn))
        return fn
    return wrap


# ---------------------------------------------------------------------------------------------
# SVG helpers. Every drawing works in 1x pixel units; the viewBox lets rsvg scale it for @2x.

def svg(w, h, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}"><defs>{defs}</defs>{body}</svg>')


def vgrad(gid, *stops):
    """A top-to-bottom linear gradient; stops are (offset, colour[, opacity])."""
    s = "".join(f'<stop offset="{st[0]}" stop-color="{st[1]}" stop-opacity="{st[2] if len(st) > 2 else 1}"/>'
                for st in stops)
    return f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">{s}</linearGradient>'


def shadow_filter(fid="sh", blur=2.0, dy=2.0, alpha=0.35):
    return (f'<filter id="{fid}" x="-30%" y="-30%" width="160%" height="170%">'
            f'<feGaussianBlur in="SourceAlpha" stdDeviation="{blur}"/>'
            f'<feOffset dy="{dy}" result="o"/>'
            f'<feComponentTransfer><feFuncA type="linear" slope="{alpha}"/></feComponentTransfer>'
            f'<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter>')


def text(x, y, s, size, fill=WHITE, weight="bold", anchor="middle", extra=""):
    """Text whose visual centre sits at y (PT Sans caps are about 0.7 em tall)."""
    base = y + size * 0.35
    return (f'<text x="{x}" y="{base:.2f}" font-family="{FONT}" font-weight="{weight}" '
            f'font-size="{size}" text-anchor="{anchor}" fill="{fill}" {extra}>{s}</text>')


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / n)
        pts.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return " ".join(pts)


def gear_path(cx, cy, r_out, r_in, teeth=8):
    pts = []
    step = 360.0 / teeth
    for i in range(teeth):
        a0 = i * step
        for da, r in ((-step * 0.22, r_out), (step * 0.22, r_out), (step * 0.30, r_in), (step * 0.70, r_in)):
            a = math.radians(a0 + da)
            pts.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return "M" + " L".join(pts) + " Z"


# ---------------------------------------------------------------------------------------------
# Glyphs: white line drawings in a 100 x 100 box centred on (50, 50). Round buttons scale them.

S = 'stroke="#fff" stroke-linecap="round" stroke-linejoin="round" fill="none"'
F = 'fill="#fff"'

GLYPHS = {
    "play": f'<path d="M40 31 L71 50 L40 69 Z" {F} stroke="#fff" stroke-width="6" stroke-linejoin="round"/>',
    "pause": f'<rect x="34" y="30" width="11" height="40" rx="4" {F}/><rect x="55" y="30" width="11" height="40" rx="4" {F}/>',
    "chevron_left": f'<path d="M57 30 L37 50 L57 70" {S} stroke-width="10"/>',
    "arrow_left": f'<path d="M68 50 H34 M50 33 L33 50 L50 67" {S} stroke-width="9"/>',
    "arrow_right": f'<path d="M32 50 H66 M50 33 L67 50 L50 67" {S} stroke-width="9"/>',
    "arrow_up": f'<path d="M50 68 V34 M33 50 L50 33 L67 50" {S} stroke-width="9"/>',
    "close": f'<path d="M35 35 L65 65 M65 35 L35 65" {S} stroke-width="10"/>',
    "speaker": f'<path d="M27 42 H37 L50 31 V69 L37 58 H27 Z" {F} stroke="#fff" stroke-width="4" stroke-linejoin="round"/>',
    "waves": f'<path d="M58 41 Q64 50 58 59 M65 34 Q76 50 65 66" {S} stroke-width="5"/>',
    "mute_x": f'<path d="M59 42 L73 58 M73 42 L59 58" {S} stroke-width="6"/>',
    "star": f'<polygon points="{star_points(50, 52, 25, 11)}" {F} stroke="#fff" stroke-width="3" stroke-linejoin="round"/>',
    "share": (f'<path d="M35 50 L63 35 M35 50 L63 65" {S} stroke-width="5"/>'
              f'<circle cx="35" cy="50" r="8" {F}/><circle cx="64" cy="34" r="8" {F}/><circle cx="64" cy="66" r="8" {F}/>'),
    "link": (f'<g transform="rotate(-45 50 50)"><rect x="24" y="41" width="30" height="18" rx="9" {S} stroke-width="6"/>'
             f'<rect x="46" y="41" width="30" height="18" rx="9" {S} stroke-width="6"/></g>'),
    "question": (f'<path d="M38 38 Q38 26 50 26 Q62 26 62 37 Q62 45 54 49 Q50 52 50 58" {S} stroke-width="8"/>'
                 f'<circle cx="50" cy="71" r="5.5" {F}/>'),
    "chat": ('<path d="M24 30 Q24 24 30 24 H70 Q76 24 76 30 V56 Q76 62 70 62 H44 L31 73 L33 62 H30 Q24 62 24 56 Z" fill="#fff"/>'
             '<circle cx="37" cy="43" r="4.5" fill="#000" fill-opacity="0.3"/><circle cx="50" cy="43" r="4.5" fill="#000" fill-opacity="0.3"/>'
             '<circle cx="63" cy="43" r="4.5" fill="#000" fill-opacity="0.3"/>'),
    "friends": ('<circle cx="40" cy="40" r="10" fill="#fff"/><path d="M21 70 Q21 54 40 54 Q59 54 59 70 Z" fill="#fff"/>'
                '<circle cx="63" cy="44" r="8" fill="#fff" fill-opacity="0.8"/>'
                '<path d="M57 56 Q60 55 63 55 Q79 55 79 70 H63 Q63 61 57 56 Z" fill="#fff" fill-opacity="0.8"/>'),
    "home": (f'<path d="M25 50 L50 28 L75 50" {S} stroke-width="7"/>'
             f'<path d="M33 48 V72 H45 V58 H55 V72 H67 V48 L50 34 Z" {F}/>'),
    "medal": (f'<path d="M39 24 L46 46 M61 24 L54 46" {S} stroke-width="8"/>'
              f'<circle cx="50" cy="60" r="16" {F}/>'
              f'<polygon points="{star_points(50, 61, 9, 4)}" fill="#000" fill-opacity="0.25"/>'),
    "podium": ('<rect x="26" y="50" width="16" height="24" rx="2" fill="#fff" fill-opacity="0.85"/>'
               '<rect x="42" y="38" width="16" height="36" rx="2" fill="#fff"/>'
               '<rect x="58" y="56" width="16" height="18" rx="2" fill="#fff" fill-opacity="0.7"/>'
               f'<polygon points="{star_points(50, 27, 8, 3.5)}" fill="#fff"/>'),
    "noads": (f'<circle cx="50" cy="50" r="26" {S} stroke-width="6"/>'
              f'<text x="50" y="58" font-family="{FONT}" font-weight="bold" font-size="23" '
              f'text-anchor="middle" fill="#fff">AD</text>'
              f'<path d="M32 32 L68 68" {S} stroke-width="6"/>'),
    "gear": (f'<path d="{gear_path(50, 50, 28, 21, 8)}" {F} stroke="#fff" stroke-width="2" stroke-linejoin="round"/>'
             '<circle cx="50" cy="50" r="9" fill="#000" fill-opacity="0.35"/>'),
    "replay": (f'<path d="M66 38 A20 20 0 1 0 70 54" {S} stroke-width="7"/>'
               f'<path d="M58 30 L69 38 L58 46" {S} stroke-width="6"/>'),
    "swap": (f'<path d="M28 40 H68 M58 30 L69 40 L58 50" {S} stroke-width="6"/>'
             f'<path d="M72 62 H32 M42 52 L31 62 L42 72" {S} stroke-width="6"/>'),
}


def round_button(size, glyphs, top=RED_LIGHT, bottom=RED1, ring=None, glyph_scale=1.0):
    """A glossy round button with a soft drop shadow; the glyph is white."""
    r = size * 0.44
    c = size / 2
    cy = c - size * 0.015
    defs = (vgrad("b", (0, top), (1, bottom)) + shadow_filter(blur=size * 0.025, dy=size * 0.025, alpha=0.4)
            + vgrad("gl", (0, WHITE, 0.45), (1, WHITE, 0)))
    body = (f'<g filter="url(#sh)"><circle cx="{c}" cy="{cy}" r="{r}" fill="url(#b)"/></g>'
            f'<ellipse cx="{c}" cy="{cy - r * 0.45}" rx="{r * 0.72}" ry="{r * 0.42}" fill="url(#gl)"/>')
    if ring:
        body += f'<circle cx="{c}" cy="{cy}" r="{r - size * 0.012}" fill="none" stroke="{ring}" stroke-width="{size * 0.025}"/>'
    k = size / 100.0 * glyph_scale
    off = c - 50 * k
    g = "".join(GLYPHS[n] for n in glyphs)
    body += f'<g transform="translate({off:.3f} {off - size * 0.015:.3f}) scale({k:.4f})">{g}</g>'
    return svg(size, size, body, defs)


def pill_button(w, h, label, top, bottom, edge, font_size=None, radius=None, pressed=False):
    """A rounded button with its text baked in; the shadow below shows where it rests."""
    m = max(2, round(h * 0.06))
    bw, bh = w - 2 * m, h - 2 * m - (0 if pressed else m * 0.5)
    r = radius if radius is not None else bh / 2
    fs = font_size or round(bh * 0.46)
    y0 = m + (m * 0.5 if pressed else 0)
    defs = (vgrad("b", (0, top), (1, bottom)) + shadow_filter(blur=m * 0.8, dy=0 if pressed else m * 0.7, alpha=0.4)
            + vgrad("gl", (0, WHITE, 0.35), (1, WHITE, 0)))
    body = (f'<g filter="url(#sh)"><rect x="{m}" y="{y0}" width="{bw}" height="{bh}" rx="{r}" fill="url(#b)"/></g>'
            f'<rect x="{m + 1}" y="{y0 + 1}" width="{bw - 2}" height="{bh - 2}" rx="{r - 1}" fill="none" '
            f'stroke="{edge}" stroke-width="2" stroke-opacity="0.6"/>'
            f'<rect x="{m + r * 0.4}" y="{y0 + 3}" width="{bw - r * 0.8}" height="{bh * 0.42}" rx="{bh * 0.2}" fill="url(#gl)"/>')
    if label:
        body += text(w / 2, y0 + bh / 2 + 1, label, fs, extra='letter-spacing="1"')
    return svg(w, h, body, defs)


# ---------------------------------------------------------------------------------------------
# Full-screen art, 621 x 1104. The backdrops are placed bottom-anchored and scaled to cover the
# visible area, so on a 640 x 960 screen the top ~170 rows are cut off and on tall phones ~56
# columns at each side; anything that must be seen stays inside x 60..561, y 180..1100.

BW, BH = 621, 1104


def scatter(seed, n, colours, rmin, rmax, alpha, area=(0, 0, BW, BH)):
    rnd = random.Random(seed)
    out = []
    for _ in range(n):
        x = rnd.uniform(area[0], area[2])
        y = rnd.uniform(area[1], area[3])
        r = rnd.uniform(rmin, rmax)
        out.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r:.1f}" fill="{rnd.choice(colours)}" fill-opacity="{alpha}"/>')
    return "".join(out)


def light_backdrop(seed, top, bottom, blobs):
    defs = vgrad("bg", (0, top), (1, bottom))
    body = f'<rect width="{BW}" height="{BH}" fill="url(#bg)"/>'
    for (cx, cy, r, col, a) in blobs:
        body += f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{col}" fill-opacity="{a}"/>'
    body += scatter(seed, 26, [BLUE, RED1, GOLD], 3, 7, 0.18)
    return defs, body


@asset("images/game/game.png", BW, BH, "night-teal gradient with faint sound rings rising from the launcher and a few stars",
       "backdrop of the word-shooting game")
def game_backdrop():
    defs = vgrad("bg", (0, NIGHT), (0.55, TEAL_DEEP), (1, TEAL_DARK))
    body = f'<rect width="{BW}" height="{BH}" fill="url(#bg)"/>'
    for i, r in enumerate((140, 260, 390, 530, 680)):
        body += (f'<circle cx="{BW / 2}" cy="{BH - 36}" r="{r}" fill="none" stroke="#fff" '
                 f'stroke-opacity="{0.07 - i * 0.01:.3f}" stroke-width="{22 - i * 2}"/>')
    body += scatter(11, 40, [WHITE, YELLOW, LIGHTBLUE], 1.2, 2.6, 0.55, (0, 0, BW, 700))
    body += f'<rect y="{BH - 12}" width="{BW}" height="12" fill="{LIGHTBLUE}" fill-opacity="0.35"/>'
    return svg(BW, BH, body, defs)


@asset("images/game/busy2.png", BW, BH, "see-through dark veil with a white card holding a spinner ring and a music note",
       "busy overlay shown while the app waits for the service")
def busy_overlay():
    cx, cy = BW / 2, 620
    defs = shadow_filter(blur=6, dy=4, alpha=0.35)
    body = (f'<rect width="{BW}" height="{BH}" fill="#0b1e26" fill-opacity="0.38"/>'
            f'<g filter="url(#sh)"><rect x="{cx - 90}" y="{cy - 90}" width="180" height="180" rx="36" fill="#fff" fill-opacity="0.95"/></g>'
            f'<circle cx="{cx}" cy="{cy}" r="56" fill="none" stroke="{GREY1}" stroke-width="12"/>'
            f'<path d="M{cx} {cy - 56} A56 56 0 0 1 {cx + 56} {cy}" fill="none" stroke="{RED1}" stroke-width="12" stroke-linecap="round"/>'
            f'<path d="M{cx - 56} {cy} A56 56 0 0 1 {cx - 40} {cy - 40}" fill="none" stroke="{BLUE}" stroke-width="12" stroke-linecap="round"/>'
            f'<g transform="translate({cx - 18} {cy - 26})">'
            f'<path d="M14 4 L36 0 V34" fill="none" stroke="{GREY2}" stroke-width="5" stroke-linejoin="round"/>'
            f'<path d="M14 4 V40" stroke="{GREY2}" stroke-width="5"/>'
            f'<ellipse cx="8" cy="41" rx="8" ry="6" fill="{GREY2}"/><ellipse cx="30" cy="36" rx="8" ry="6" fill="{GREY2}"/></g>')
    return svg(BW, BH, body, defs)


def logo_mark(cx, cy, r):
    """The Zorvelia badge: a red disc with a white rocket note climbing through sound rings."""
    k = r / 100.0
    defs = (vgrad("lb", (0, RED_LIGHT), (1, RED2)) + shadow_filter("ls", blur=4 * k, dy=5 * k, alpha=0.3)
            + vgrad("lg", (0, WHITE, 0.4), (1, WHITE, 0)))
    g = (f'<g filter="url(#ls)"><circle cx="0" cy="0" r="100" fill="url(#lb)"/></g>'
         f'<circle cx="0" cy="0" r="93" fill="none" stroke="{YELLOW}" stroke-width="5"/>'
         f'<ellipse cx="0" cy="-48" rx="70" ry="40" fill="url(#lg)"/>'
         f'<path d="M-58 40 A70 70 0 0 1 58 40" fill="none" stroke="#fff" stroke-opacity="0.45" stroke-width="7" stroke-linecap="round"/>'
         f'<path d="M-40 52 A46 46 0 0 1 40 52" fill="none" stroke="#fff" stroke-opacity="0.7" stroke-width="7" stroke-linecap="round"/>'
         # the note: stem, flag and head, leaning like a rising rocket
         f'<g transform="rotate(12)">'
         f'<path d="M6 -62 V30" stroke="#fff" stroke-width="13" stroke-linecap="round"/>'
         f'<path d="M6 -62 Q40 -52 42 -20 Q30 -38 6 -38 Z" fill="#fff"/>'
         f'<ellipse cx="-14" cy="32" rx="24" ry="18" fill="#fff" transform="rotate(-20 -14 32)"/></g>'
         f'<polygon points="{star_points(-52, -38, 13, 5)}" fill="{YELLOW}"/>')
    return defs, f'<g transform="translate({cx} {cy}) scale({k:.4f})">{g}</g>'


@asset("images/game/logo.png", 803, 522, "the Zorvelia badge (red disc, rising music note, sound rings) over the word Zorvelia",
       "logo on the log-in, sign-up and catalogue screens")
def logo():
    defs, mark = logo_mark(401.5, 175, 160)
    body = (mark + text(401.5, 435, "Zorvelia", 150, fill=GREY2, extra='letter-spacing="2"')
            + f'<rect x="250" y="505" width="303" height="8" rx="4" fill="{RED1}"/>')
    return svg(803, 522, body, defs)


@asset("images/game/splash.png", BW, BH, "warm red-to-yellow gradient with the Zorvelia badge and name in the middle",
       "splash screen shown while the first access token is fetched")
def splash():
    d1 = vgrad("bg", (0, RED2), (0.6, RED_LIGHT), (1, YELLOW))
    d2, mark = logo_mark(BW / 2, 470, 120)
    body = f'<rect width="{BW}" height="{BH}" fill="url(#bg)"/>'
    for i, r in enumerate((175, 255)):
        body += f'<circle cx="{BW / 2}" cy="470" r="{r}" fill="none" stroke="#fff" stroke-opacity="{0.18 - i * 0.05:.2f}" stroke-width="10"/>'
    body += scatter(5, 14, [WHITE, YELLOW], 2, 5, 0.45)
    body += mark + text(BW / 2, 700, "Zorvelia", 96, extra='letter-spacing="2"')
    return svg(BW, BH, body, d1 + d2)


@asset("images/game/login.png", BW, BH, "light cream backdrop with soft teal, red and yellow circles at the edges",
       "log-in screen backdrop")
def login_bg():
    defs, body = light_backdrop(21, CREAM, "#fde6d8", [
        (0, 240, 170, LIGHTBLUE, 0.35), (621, 420, 140, YELLOW, 0.45), (40, 1060, 190, RED1, 0.12),
        (600, 980, 120, BLUE, 0.22), (560, 180, 60, RED1, 0.15)])
    return svg(BW, BH, body, defs)


@asset("images/game/selectsong.png", BW, BH, "pale teal backdrop with soft circles",
       "backdrop of the song list and both sign-up pages")
def selectsong_bg():
    defs, body = light_backdrop(31, "#f4fbfa", "#d7efec", [
        (621, 300, 180, LIGHTBLUE, 0.35), (0, 700, 160, YELLOW, 0.35), (560, 1050, 170, BLUE, 0.2)])
    return svg(BW, BH, body, defs)


@asset("images/game/gameover.png", BW, BH, "warm pale-yellow backdrop with faint confetti",
       "game-over screen backdrop")
def gameover_bg():
    defs, body = light_backdrop(41, "#fffaf0", "#ffeebd", [
        (0, 500, 170, YELLOW, 0.45), (621, 800, 190, RED1, 0.1)])
    rnd = random.Random(42)
    for _ in range(40):
        x, y, a = rnd.uniform(0, BW), rnd.uniform(0, BH), rnd.uniform(0, 180)
        col = rnd.choice([RED1, BLUE, GOLD])
        body += f'<rect x="{x:.1f}" y="{y:.1f}" width="9" height="4" rx="1" fill="{col}" fill-opacity="0.28" transform="rotate({a:.0f} {x:.1f} {y:.1f})"/>'
    return svg(BW, BH, body, defs)


@asset("images/game/leaderboard.png", BW, BH, "white-to-light-teal backdrop with a faint podium outline at the bottom",
       "leaderboard screen backdrop")
def leaderboard_bg():
    defs, body = light_backdrop(51, WHITE, "#dcf1ef", [(621, 500, 150, YELLOW, 0.3), (0, 850, 170, LIGHTBLUE, 0.35)])
    body += (f'<g fill="{BLUE}" fill-opacity="0.12"><rect x="150" y="930" width="100" height="174"/>'
             f'<rect x="260" y="850" width="100" height="254"/><rect x="370" y="980" width="100" height="124"/></g>')
    return svg(BW, BH, body, defs)


def mini_block(x, y, letter=None, inner=""):
    g = (f'<rect x="{x}" y="{y}" width="58" height="53" rx="11" fill="{CREAM}" stroke="{BLUE}" stroke-width="3"/>')
    if letter:
        g += text(x + 29, y + 26, letter, 30, fill="#000")
    return g + inner


@asset("images/game/instructions.png", BW, BH,
       "how-to-play card (tap below the line to fire, letters in word order, gems and coins, flash, bomb) and a big play button near the bottom",
       "instructions screen; its play button lies under the invisible play hotspot")
def instructions_bg():
    defs = (vgrad("bg", (0, NIGHT), (1, TEAL_DARK)) + shadow_filter(blur=6, dy=5, alpha=0.35)
            + vgrad("pb", (0, RED_LIGHT), (1, RED2)))
    body = f'<rect width="{BW}" height="{BH}" fill="url(#bg)"/>'
    # card
    cx0, cy0, cw, ch = 60, 290, 501, 476
    # a flat two-step shadow: a blurred one this large costs too many bytes in the @2x file
    body += (f'<rect x="{cx0 - 2}" y="{cy0 + 4}" width="{cw + 4}" height="{ch + 6}" rx="30" fill="#000" fill-opacity="0.12"/>'
             f'<rect x="{cx0}" y="{cy0 + 3}" width="{cw}" height="{ch + 2}" rx="28" fill="#000" fill-opacity="0.15"/>'
             f'<rect x="{cx0}" y="{cy0}" width="{cw}" height="{ch}" rx="28" fill="#fff"/>')
    body += text(BW / 2, cy0 + 46, "HOW TO PLAY", 38, fill=RED1, extra='letter-spacing="3"')
    rows = [
        ("fire", "Tap below the line to fire a rocket"),
        ("word", "Shoot the letters in word order: +10"),
        ("gems", "Gems and coins score 3 points"),
        ("flash", "A flash clears the whole row"),
        ("bomb", "Bombs take points away!"),
    ]
    y = cy0 + 92
    for kind, line in rows:
        ix = cx0 + 30
        if kind == "fire":
            icon = (f'<rect x="{ix}" y="{y + 24}" width="58" height="4" rx="2" fill="{GREY2}"/>'
                    f'<circle cx="{ix + 29}" cy="{y + 44}" r="9" fill="none" stroke="{GREY2}" stroke-width="4"/>'
                    f'<path d="M{ix + 29} {y + 32} V{y + 2} M{ix + 21} {y + 10} L{ix + 29} {y + 2} L{ix + 37} {y + 10}" '
                    f'stroke="{RED1}" stroke-width="4" fill="none" stroke-linecap="round"/>')
        elif kind == "word":
            icon = mini_block(ix, y, "A")
        elif kind == "gems":
            icon = mini_block(ix, y, inner=f'<g transform="translate({ix} {y})">{gem_shape(RED1, RED_LIGHT, RED_DARK)}</g>')
        elif kind == "flash":
            icon = mini_block(ix, y, inner=f'<g transform="translate({ix} {y})">{bolt_shape()}</g>')
        else:
            icon = mini_block(ix, y, inner=f'<g transform="translate({ix} {y})">{bomb_shape()}</g>')
        body += icon + text(ix + 76, y + 26, line, 23, fill=GREY2, anchor="start")
        y += 74
    # play button: centred where the play hotspot lies (centerX, 200 above the bottom)
    pcx, pcy, pr = BW / 2, 915, 112
    body += (f'<circle cx="{pcx}" cy="{pcy + 5}" r="{pr + 1}" fill="#000" fill-opacity="0.2"/>'
             f'<circle cx="{pcx}" cy="{pcy}" r="{pr}" fill="url(#pb)"/>'
             f'<circle cx="{pcx}" cy="{pcy}" r="{pr - 6}" fill="none" stroke="{YELLOW}" stroke-width="5"/>'
             f'<path d="M{pcx - 30} {pcy - 46} L{pcx + 50} {pcy} L{pcx - 30} {pcy + 46} Z" fill="#fff" '
             f'stroke="#fff" stroke-width="12" stroke-linejoin="round"/>')
    body += text(BW / 2, 1070, "TAP TO PLAY", 30, extra='letter-spacing="3" fill-opacity="0.9"')
    return svg(BW, BH, body, defs)


# ---------------------------------------------------------------------------------------------
# Game pieces. Blocks and their markers are 58 x 53; markers sit centred on a block, so they keep
# a transparent margin and leave the block's rim showing.

def gem_shape(main, light, dark):
    # a cut gem: table on top, crown facets, and the pavilion narrowing to a point
    return (f'<polygon points="17,17 41,17 49,25 29,45 9,25" fill="{main}" stroke="{dark}" stroke-width="1.6" stroke-linejoin="round"/>'
            f'<polygon points="17,17 41,17 36,25 22,25" fill="{light}"/>'
            f'<polygon points="9,25 22,25 29,45" fill="{dark}" fill-opacity="0.45"/>'
            f'<polygon points="36,25 49,25 29,45" fill="#fff" fill-opacity="0.25"/>'
            f'<polygon points="22,25 36,25 29,45" fill="{light}" fill-opacity="0.55"/>'
            f'<polygon points="{star_points(43, 14, 4.5, 1.5, 4, -90)}" fill="#fff"/>')


def bolt_shape():
    return (f'<polygon points="33,6 15,30 27,30 22,47 43,21 31,21 36,6" fill="{YELLOW}" stroke="{GOLD_DARK}" '
            f'stroke-width="2" stroke-linejoin="round"/>'
            f'<polygon points="32,9 20,27 26,27" fill="#fff" fill-opacity="0.6"/>')


def bomb_shape():
    return (f'<circle cx="27" cy="31" r="14" fill="#2d2d33"/>'
            f'<ellipse cx="22" cy="25" rx="5" ry="3.5" fill="#fff" fill-opacity="0.35" transform="rotate(-30 22 25)"/>'
            f'<rect x="31" y="13" width="9" height="7" rx="1.5" fill="#55555c" transform="rotate(40 35 16)"/>'
            f'<path d="M38 13 Q42 6 47 9" fill="none" stroke="#8a6a3a" stroke-width="2.2" stroke-linecap="round"/>'
            f'<polygon points="{star_points(48, 8, 6, 2.2, 5)}" fill="{YELLOW}" stroke="{RED1}" stroke-width="1.2"/>')


@asset("images/game/rounded.png", 58, 53, "cream rounded block with a teal rim; its middle stays light for a black letter",
       "every block of a row in the game")
def rounded_block():
    defs = vgrad("b", (0, WHITE), (1, "#fbeedc")) + vgrad("rim", (0, LIGHTBLUE), (1, TEAL_DARK))
    body = (f'<rect x="1.5" y="1.5" width="55" height="50" rx="11" fill="url(#b)" stroke="url(#rim)" stroke-width="3"/>'
            f'<rect x="6" y="5" width="46" height="9" rx="4.5" fill="#fff" fill-opacity="0.9"/>'
            f'<path d="M8 47.5 H50" stroke="{TEAL_DARK}" stroke-opacity="0.18" stroke-width="3" stroke-linecap="round"/>')
    return svg(58, 53, body, defs)


@asset("images/game/diamond1.png", 58, 53, "red cut gem with a sparkle", "gem block worth 3 points")
def diamond1():
    return svg(58, 53, gem_shape(RED1, "#ff9a88", RED_DARK))


@asset("images/game/diamond2.png", 58, 53, "teal cut gem with a sparkle", "second gem block worth 3 points")
def diamond2():
    return svg(58, 53, gem_shape(BLUE, "#c8f0ec", TEAL_DEEP))


@asset("images/game/coin.png", 58, 53, "gold coin stamped with a music note", "coin block worth 3 points")
def coin():
    defs = vgrad("c", (0, "#ffe9a6"), (1, GOLD))
    body = (f'<circle cx="29" cy="27" r="18" fill="url(#c)" stroke="{GOLD_DARK}" stroke-width="2"/>'
            f'<circle cx="29" cy="27" r="13.5" fill="none" stroke="{GOLD_DARK}" stroke-opacity="0.55" stroke-width="1.5"/>'
            f'<path d="M31 17 V33" stroke="{GOLD_DARK}" stroke-width="3" stroke-linecap="round"/>'
            f'<path d="M31 17 Q37 19 37 25" fill="none" stroke="{GOLD_DARK}" stroke-width="2.6" stroke-linecap="round"/>'
            f'<ellipse cx="27" cy="34" rx="5" ry="3.8" fill="{GOLD_DARK}"/>'
            f'<ellipse cx="22" cy="17" rx="5" ry="2.5" fill="#fff" fill-opacity="0.6" transform="rotate(-30 22 17)"/>')
    return svg(58, 53, body, defs)


@asset("images/game/flash.png", 58, 53, "yellow lightning bolt", "flash block that clears its row")
def flash():
    return svg(58, 53, f'<g transform="translate(0.5 0)">{bolt_shape()}</g>')


@asset("images/game/bomb.png", 58, 53, "round black bomb with a lit fuse", "bomb block that takes points away")
def bomb():
    return svg(58, 53, bomb_shape())


@asset("images/game/rocket1.png", 67, 195, "white rocket with red nose and fins, teal window and a flame, pointing up",
       "rocket fired from the launcher")
def rocket():
    defs = (vgrad("fl", (0, YELLOW), (0.5, "#ff9a3c"), (1, RED1, 0)) + vgrad("bd", (0, WHITE), (1, GREY1)))
    body = (f'<path d="M33.5 150 Q22 168 33.5 195 Q45 168 33.5 150 Z" fill="url(#fl)"/>'
            f'<path d="M24 148 Q33.5 182 43 148 Z" fill="{YELLOW}"/>'
            f'<path d="M16 110 L3 148 L16 142 Z" fill="{RED2}"/><path d="M51 110 L64 148 L51 142 Z" fill="{RED2}"/>'
            f'<path d="M33.5 4 Q54 30 52 80 L52 146 L15 146 L15 80 Q13 30 33.5 4 Z" fill="url(#bd)" stroke="{GREY2}" stroke-width="2"/>'
            f'<path d="M33.5 4 Q47 20 50 42 L17 42 Q20 20 33.5 4 Z" fill="{RED1}"/>'
            f'<circle cx="33.5" cy="70" r="10" fill="{BLUE}" stroke="{GREY2}" stroke-width="3"/>'
            f'<circle cx="30" cy="66" r="3" fill="#fff" fill-opacity="0.8"/>'
            f'<rect x="30" y="110" width="7" height="36" rx="2" fill="{RED2}"/>')
    return svg(67, 195, body, defs)


@asset("images/game/score.png", 280, 64, "red pill with a white rim and a soft shadow", "score box at the top of the game")
def score_box():
    defs = vgrad("b", (0, RED_LIGHT), (1, RED2)) + shadow_filter(blur=2, dy=2, alpha=0.4) + vgrad("gl", (0, WHITE, 0.35), (1, WHITE, 0))
    body = (f'<g filter="url(#sh)"><rect x="4" y="3" width="272" height="55" rx="27.5" fill="url(#b)"/></g>'
            f'<rect x="5.5" y="4.5" width="269" height="52" rx="26" fill="none" stroke="#fff" stroke-width="3"/>'
            f'<rect x="24" y="8" width="232" height="20" rx="10" fill="url(#gl)"/>'
            f'<polygon points="{star_points(34, 30.5, 10, 4)}" fill="{YELLOW}"/>'
            f'<polygon points="{star_points(246, 30.5, 10, 4)}" fill="{YELLOW}"/>')
    return svg(280, 64, body, defs)


@asset("images/game/ball.png", 57, 57, "light grey ring with an open centre (the red aim dot shows through)",
       "launcher at the bottom of the game, drawn tinted white")
def launcher():
    defs = vgrad("r", (0, WHITE), (1, "#cfcfcf"))
    body = (f'<path d="M28.5 1.5 A27 27 0 1 1 28.49 1.5 Z M28.5 20.5 A8 8 0 1 0 28.51 20.5 Z" fill="url(#r)" fill-rule="evenodd"/>'
            f'<circle cx="28.5" cy="28.5" r="18" fill="none" stroke="#9a9a9a" stroke-width="2.5"/>'
            f'<circle cx="28.5" cy="28.5" r="26" fill="none" stroke="#8a8a8a" stroke-width="1.5"/>'
            f'<path d="M28.5 3 V10 M28.5 47 V54 M3 28.5 H10 M47 28.5 H54" stroke="#8a8a8a" stroke-width="2.5" stroke-linecap="round"/>')
    return svg(57, 57, body, defs)


@asset("images/game/line.png", 415, 4, "white dashed line", "fire line across the game (drawn tinted white, stretched to the screen width)")
def fire_line():
    body = "".join(f'<rect x="{x + 1}" y="0.5" width="14" height="3" rx="1.5" fill="#fff" fill-opacity="0.9"/>'
                   for x in range(0, 415, 23))
    return svg(415, 4, body)


@asset("images/game/nophoto.png", 120, 120, "light grey square with a grey singer silhouette and a music note",
       "photo chip of a song or artist without a photo")
def nophoto():
    body = (f'<rect width="120" height="120" fill="{GREY1}"/>'
            f'<circle cx="60" cy="48" r="20" fill="#bdbdbd"/>'
            f'<path d="M22 120 Q22 76 60 76 Q98 76 98 120 Z" fill="#bdbdbd"/>'
            f'<path d="M94 20 V44" stroke="#a5a5a5" stroke-width="4" stroke-linecap="round"/>'
            f'<path d="M94 20 Q104 23 104 32" fill="none" stroke="#a5a5a5" stroke-width="3.5" stroke-linecap="round"/>'
            f'<ellipse cx="89" cy="45" rx="6.5" ry="5" fill="#a5a5a5"/>')
    return svg(120, 120, body)


# ---------------------------------------------------------------------------------------------
# Plain fills: tinted and stretched by the code, so they are white (or fully clear) and small.

def fill(alpha):
    return svg(16, 16, f'<rect width="16" height="16" fill="#fff" fill-opacity="{alpha}"/>')


asset("images/fillW.png", 16, 16, "plain white square", "tinted fills: header and footer bands, the launcher's aim dot, white backdrops")(lambda: fill(1))
asset("images/fillT.png", 16, 16, "fully transparent square", "invisible spacer below the catalogue's See More")(lambda: fill(0))


# ---------------------------------------------------------------------------------------------
# App buttons and small pictures under images/harness/.

H = "images/harness/"


@asset("images/skip.png", 242, 108, "grey pill reading Skip", "log-in Skip button")
def skip():
    return pill_button(242, 108, "Skip", "#777777", GREY2, "#333333")


@asset(H + "login.png", 429, 108, "red pill reading Log In", "log-in button")
def login_btn():
    return pill_button(429, 108, "Log In", RED_LIGHT, RED2, RED_DARK)


def glyph_pill(glyph, glyph_x, label, top, bottom, edge):
    """A 258 x 66 game-over pill with a half-size glyph at glyph_x before its label."""
    s = pill_button(258, 66, "", top, bottom, edge)
    extra = (f'<g transform="translate({glyph_x} 6) scale(0.5)">{GLYPHS[glyph]}</g>' + text(142, 32, label, 30))
    return s.replace("</svg>", extra + "</svg>")


@asset(H + "replay.png", 258, 66, "red pill with a replay arrow and the word Replay", "game-over Replay button")
def replay_btn():
    return glyph_pill("replay", 22, "Replay", RED_LIGHT, RED2, RED_DARK)


@asset(H + "change.png", 258, 66, "teal pill with swap arrows and the word Change", "game-over Change button (pick another song)")
def change_btn():
    return glyph_pill("swap", 20, "Change", LIGHTBLUE, TEAL_DARK, TEAL_DEEP)


@asset(H + "back.png", 80, 80, "red round button with a white left chevron", "back buttons of the screens")
def back_btn():
    return round_button(80, ["chevron_left"])


@asset(H + "close.png", 80, 80, "red round button with a white cross", "close buttons of the play, instructions and game-over screens")
def close_btn():
    return round_button(80, ["close"], glyph_scale=0.9)


@asset(H + "play.png", 120, 120, "red round button with a white play triangle", "app play preset (registered, not placed on any screen)")
def play_btn():
    return round_button(120, ["play"], ring=YELLOW)


@asset(H + "unmute.png", 80, 80, "teal round button with a speaker sending sound waves", "mute toggle at rest: sound on")
def unmute_btn():
    return round_button(80, ["speaker", "waves"], top=LIGHTBLUE, bottom=TEAL_DARK, glyph_scale=0.9)


@asset(H + "mute.png", 80, 80, "dark grey round button with a crossed-out speaker", "mute toggle pressed: sound off")
def mute_btn():
    return round_button(80, ["speaker", "mute_x"], top="#7a7a7a", bottom=GREY2, glyph_scale=0.9)


@asset(H + "larrow.png", 80, 80, "red round button with a white left arrow", "app left-arrow preset (registered, not placed)")
def larrow():
    return round_button(80, ["arrow_left"], glyph_scale=0.9)


@asset(H + "rarrow.png", 80, 80, "red round button with a white right arrow", "app right-arrow preset (registered, not placed)")
def rarrow():
    return round_button(80, ["arrow_right"], glyph_scale=0.9)


def tab_button(w, h, top, bottom, edge, pressed):
    """Plain rounded button without text: the label is drawn over it by the code."""
    if pressed:
        top, bottom = bottom, bottom
    return pill_button(w, h, "", top, bottom, edge, radius=h * 0.3, pressed=pressed)


@asset(H + "artists.png", 385, 98, "red rounded button, raised (no text: the label is drawn over it)",
       "sign-up Next and Submit buttons at rest (and the artists tab preset)")
def artists():
    return tab_button(385, 98, RED_LIGHT, RED2, RED_DARK, False)


@asset(H + "artists_unsel.png", 385, 98, "the same button darker and pressed flat",
       "sign-up Next and Submit buttons while pressed")
def artists_unsel():
    return tab_button(385, 98, RED_LIGHT, RED_DARK, RED_DARK, True)


@asset(H + "songs.png", 385, 98, "teal rounded button, raised (no text)", "songs tab preset at rest (registered, not placed)")
def songs():
    return tab_button(385, 98, LIGHTBLUE, TEAL_DARK, TEAL_DEEP, False)


@asset(H + "songs_unsel.png", 385, 98, "the same teal button darker and pressed flat", "songs tab preset pressed (registered, not placed)")
def songs_unsel():
    return tab_button(385, 98, LIGHTBLUE, TEAL_DEEP, TEAL_DEEP, True)


def bar(w, h, top, bottom, line):
    defs = vgrad("b", (0, top), (1, bottom))
    body = (f'<rect x="0" y="0" width="{w}" height="{h}" rx="6" fill="url(#b)"/>'
            f'<rect x="0" y="{h - 3}" width="{w}" height="3" fill="{line}" fill-opacity="0.6"/>'
            f'<rect x="6" y="2" width="{w - 12}" height="2" rx="1" fill="#fff" fill-opacity="0.3"/>')
    return svg(w, h, body, defs)


@asset(H + "genre.png", 320, 60, "flat red bar with slightly rounded corners (stretches to any width)",
       "sign-up genre and State buttons at rest; the selected choice of a picker list")
def genre():
    return bar(320, 60, RED_LIGHT, RED1, RED_DARK)


@asset(H + "genre_unsel.png", 320, 60, "flat dark grey bar (stretches to any width)",
       "sign-up genre and State buttons while pressed; the other choices of a picker list")
def genre_unsel():
    return bar(320, 60, "#6a6a6a", GREY2, "#2e2e2e")


def check_box(size, on, fill_on=RED1, edge_on=RED_DARK, radius=0.22, round_box=False):
    m = size * 0.08
    s = size - 2 * m
    r = s / 2 if round_box else s * radius
    sw = max(2.0, size * 0.06)
    if on:
        body = (f'<rect x="{m}" y="{m}" width="{s}" height="{s}" rx="{r}" fill="{fill_on}" stroke="{edge_on}" stroke-width="{sw}"/>'
                f'<path d="M{size * 0.27} {size * 0.52} L{size * 0.43} {size * 0.68} L{size * 0.74} {size * 0.33}" '
                f'fill="none" stroke="#fff" stroke-width="{size * 0.12}" stroke-linecap="round" stroke-linejoin="round"/>')
    else:
        body = (f'<rect x="{m}" y="{m}" width="{s}" height="{s}" rx="{r}" fill="#fff" stroke="{GREY2}" stroke-width="{sw}"/>'
                f'<rect x="{m + sw}" y="{m + sw}" width="{s - 2 * sw}" height="{s - 2 * sw}" rx="{max(0, r - sw)}" fill="none" '
                f'stroke="{GREY1}" stroke-width="{sw}"/>')
    return svg(size, size, body)


@asset(H + "check.png", 40, 40, "empty white check box with a dark grey rim", "Remember me, Artist/Fan and terms boxes, off")
def check():
    return check_box(40, False)


@asset(H + "checkOver.png", 40, 40, "red check box with a white tick", "Remember me, Artist/Fan and terms boxes, on")
def check_over():
    return check_box(40, True)


@asset(H + "yes.png", 30, 30, "white tick (the code tints it green)", "valid-field marks on sign-up page 1")
def yes():
    return svg(30, 30, '<path d="M5 16 L12 23 L25 7" fill="none" stroke="#fff" stroke-width="5" '
                       'stroke-linecap="round" stroke-linejoin="round"/>')


@asset(H + "shadow.png", 16, 64, "black fading to clear from top to bottom", "soft shadow under the header bands and above the game-over band")
def shadow():
    defs = vgrad("s", (0, "#000", 0.6), (0.4, "#000", 0.25), (1, "#000", 0))
    return svg(16, 64, '<rect width="16" height="64" fill="url(#s)"/>', defs)


@asset(H + "songl.png", 20, 53, "white left end of a rounded strip (tinted by the code)", "left end of a song-list row strip")
def songl():
    return svg(20, 53, '<path d="M20 0 H16 Q0 0 0 16 V37 Q0 53 16 53 H20 Z" fill="#fff"/>')


@asset(H + "songm.png", 20, 53, "white middle of a strip (stretched)", "middle of a song-list row strip (takes the row's taps)")
def songm():
    return svg(20, 53, '<rect width="20" height="53" fill="#fff"/>')


@asset(H + "songr.png", 20, 53, "white right end of a rounded strip", "right end of a song-list row strip")
def songr():
    return svg(20, 53, '<path d="M0 0 H4 Q20 0 20 16 V37 Q20 53 4 53 H0 Z" fill="#fff"/>')


@asset(H + "leaderboard.png", 75, 75, "red round button with a white podium and star", "leaderboard icon of each song-list row")
def leaderboard_icon():
    return round_button(75, ["podium"])


@asset(H + "rowbutton.png", 211, 64, "small red rounded button without text (shown 105.5 x 32)",
       "catalogue row button (Free / Owned) and See More")
def rowbutton():
    return pill_button(211, 64, "", RED_LIGHT, RED2, RED_DARK)


# ---------------------------------------------------------------------------------------------
# The kit's default preset images: the same look in teal, so an app that uses them unchanged
# still fits the palette.

KIT_ICONS = [
    ("play.png", 100, ["play"]), ("pause.png", 128, ["pause"]), ("arrowLeft.png", 100, ["arrow_left"]),
    ("soundOn.png", 100, ["speaker", "waves"]), ("soundOff.png", 100, ["speaker", "mute_x"]),
    ("arrowUp.png", 100, ["arrow_up"]), ("rate.png", 100, ["star"]), ("share.png", 100, ["share"]),
    ("url.png", 100, ["link"]), ("question.png", 100, ["question"]), ("twitter.png", 100, ["chat"]),
    ("facebook.png", 100, ["friends"]), ("home.png", 100, ["home"]), ("achievements.png", 100, ["medal"]),
    ("leaderboard.png", 100, ["podium"]), ("noads.png", 100, ["noads"]), ("settings.png", 100, ["gear"]),
]

KIT_ICON_TEXT = {
    "play.png": ("white play triangle", "kit play button"),
    "pause.png": ("two white pause bars", "kit pause button"),
    "arrowLeft.png": ("white left arrow", "kit back button"),
    "soundOn.png": ("speaker with sound waves", "kit sound toggle, sound on"),
    "soundOff.png": ("crossed-out speaker (grey)", "kit sound toggle, sound off"),
    "arrowUp.png": ("white up arrow", "kit event button"),
    "rate.png": ("white star", "kit rate-this-app button"),
    "share.png": ("three linked share nodes", "kit share button"),
    "url.png": ("chain link", "kit open-a-web-address button"),
    "question.png": ("question mark", "kit buy button"),
    "twitter.png": ("speech bubble", "kit short-message social button"),
    "facebook.png": ("two friends", "kit friends social button"),
    "home.png": ("house", "kit home button"),
    "achievements.png": ("medal on a ribbon", "kit achievements button"),
    "leaderboard.png": ("podium with a star", "kit leaderboard button"),
    "noads.png": ("AD crossed out", "kit remove-ads button"),
    "settings.png": ("gear", "kit options button"),
}


def _kit_icon(name, size, glyphs):
    shows, used = KIT_ICON_TEXT[name]
    grey = name == "soundOff.png"
    top, bottom = ("#7a7a7a", GREY2) if grey else (LIGHTBLUE, TEAL_DARK)
    asset(KIT_IMG + name, size, size, f"teal round button: {shows}" if not grey else f"grey round button: {shows}", used)(
        lambda: round_button(size, glyphs, top=top, bottom=bottom, glyph_scale=0.9))


for _n, _s, _g in KIT_ICONS:
    _kit_icon(_n, _s, _g)

asset(KIT_IMG + "check.png", 48, 48, "empty white square box", "kit check box, off")(
    lambda: check_box(48, False))
asset(KIT_IMG + "checkOver.png", 48, 48, "teal square box with a white tick", "kit check box, on")(
    lambda: check_box(48, True, BLUE, TEAL_DEEP))
asset(KIT_IMG + "check2.png", 48, 48, "empty white round box", "kit round check box, off")(
    lambda: check_box(48, False, round_box=True))
asset(KIT_IMG + "checkOver2.png", 48, 48, "teal round box with a white tick", "kit round check box, on")(
    lambda: check_box(48, True, BLUE, TEAL_DEEP, round_box=True))


@asset(KIT_IMG + "radio.png", 48, 48, "empty white ring", "kit radio button, off")
def kit_radio():
    return svg(48, 48, f'<circle cx="24" cy="24" r="20" fill="#fff" stroke="{GREY2}" stroke-width="3"/>')


@asset(KIT_IMG + "radioOver.png", 48, 48, "white ring with a teal dot", "kit radio button, on")
def kit_radio_over():
    return svg(48, 48, f'<circle cx="24" cy="24" r="20" fill="#fff" stroke="{TEAL_DARK}" stroke-width="3"/>'
                       f'<circle cx="24" cy="24" r="11" fill="{BLUE}"/>')


def track(on):
    defs = vgrad("t", (0, "#cfcfcf" if not on else TEAL_DARK), (1, GREY1 if not on else LIGHTBLUE))
    body = (f'<rect x="2" y="7" width="252" height="10" rx="5" fill="url(#t)" stroke="{GREY2 if not on else TEAL_DEEP}" '
            f'stroke-opacity="0.5" stroke-width="1.5"/>')
    return svg(256, 24, body, defs)


asset(KIT_IMG + "trackHoriz.png", 256, 24, "thin light grey groove", "kit slider track at rest")(lambda: track(False))
asset(KIT_IMG + "trackHorizOver.png", 256, 24, "thin teal groove", "kit slider track while dragged")(lambda: track(True))


def thumb(on):
    body = (f'<rect x="1.5" y="1.5" width="26" height="16" rx="8" fill="{BLUE if on else WHITE}" '
            f'stroke="{TEAL_DEEP if on else TEAL_DARK}" stroke-width="2"/>'
            f'<path d="M11 6 V13 M14.5 6 V13 M18 6 V13" stroke="{WHITE if on else TEAL_DARK}" stroke-width="1.5" stroke-linecap="round"/>')
    return svg(29, 19, body)


asset(KIT_IMG + "thumbHoriz.png", 29, 19, "white pill knob with a teal rim and grip lines", "kit slider knob at rest")(lambda: thumb(False))
asset(KIT_IMG + "thumbHorizOver.png", 29, 19, "teal pill knob", "kit slider knob while dragged")(lambda: thumb(True))


def hexes(cx, cy, r, rings, colours):
    out = []
    w = math.sqrt(3) * r
    for q in range(-rings, rings + 1):
        for s in range(-rings, rings + 1):
            if abs(q + s) > rings:
                continue
            x = cx + w * (q + s / 2.0)
            y = cy + 1.5 * r * s
            pts = " ".join(f"{x + (r - 1.5) * math.cos(math.radians(60 * i - 30)):.2f},"
                           f"{y + (r - 1.5) * math.sin(math.radians(60 * i - 30)):.2f}" for i in range(6))
            out.append(f'<polygon points="{pts}" fill="{colours[(q - s) % len(colours)]}"/>')
    return "".join(out)


@asset(KIT_IMG + "tessel.png", 144, 144, "honeycomb of teal, red and yellow hexagons on a white tile", "kit tessel badge button")
def tessel():
    defs = shadow_filter(blur=2.5, dy=3, alpha=0.35)
    body = (f'<g filter="url(#sh)"><rect x="8" y="6" width="128" height="128" rx="26" fill="#fff"/></g>'
            + hexes(72, 70, 19, 1, [BLUE, RED1, YELLOW]))
    return svg(144, 144, body, defs)


@asset(KIT_IMG + "Built_with_Tessel_SM.png", 108, 150, "tall dark badge with a small honeycomb and a bar below it",
       "kit built-with badge button")
def tessel_sm():
    defs = shadow_filter(blur=2.5, dy=3, alpha=0.35) + vgrad("b", (0, "#2f4750"), (1, NIGHT))
    body = (f'<g filter="url(#sh)"><rect x="6" y="5" width="96" height="136" rx="18" fill="url(#b)"/></g>'
            + hexes(54, 62, 14, 1, [BLUE, RED1, YELLOW])
            + f'<rect x="24" y="110" width="60" height="6" rx="3" fill="{LIGHTBLUE}"/>'
              f'<rect x="34" y="122" width="40" height="4" rx="2" fill="{LIGHTBLUE}" fill-opacity="0.6"/>')
    return svg(108, 150, body, defs)


@asset(KIT_IMG + "qx.png", 144, 144, "teal rounded tile with a white ring and crossed bars", "kit qx badge button")
def qx():
    defs = shadow_filter(blur=2.5, dy=3, alpha=0.35) + vgrad("b", (0, LIGHTBLUE), (1, TEAL_DARK))
    body = (f'<g filter="url(#sh)"><rect x="8" y="6" width="128" height="128" rx="26" fill="url(#b)"/></g>'
            f'<circle cx="60" cy="66" r="30" fill="none" stroke="#fff" stroke-width="10"/>'
            f'<path d="M80 86 L106 112 M106 86 L80 112" stroke="{YELLOW}" stroke-width="10" stroke-linecap="round"/>')
    return svg(144, 144, body, defs)


# The kit's plain white fill and its dialog frame pieces (style 1): white, so the fill colour the
# code applies becomes the frame's colour.
asset("mirn2/fillW.png", 16, 16, "plain white square", "kit strokes and fills (circle mask, pie chart outlines)")(lambda: fill(1))
asset("mirn2/dialogs/images/fillW.png", 16, 16, "plain white square", "kit dialog blocker (tinted)")(lambda: fill(1))
asset("mirn2/dialogs/images/ul1.png", 10, 24, "white top-left corner, rounded", "kit dialog frame corners (flipped for the others)")(
    lambda: svg(10, 24, '<path d="M10 0 V24 H0 V10 Q0 0 10 0 Z" fill="#fff"/>'))
asset("mirn2/dialogs/images/top1.png", 16, 24, "white edge piece", "kit dialog frame top and bottom edges (stretched)")(
    lambda: svg(16, 24, '<rect width="16" height="24" fill="#fff"/>'))
asset("mirn2/dialogs/images/left1.png", 10, 16, "white edge piece", "kit dialog frame left and right edges (stretched)")(
    lambda: svg(10, 16, '<rect width="10" height="16" fill="#fff"/>'))
asset("mirn2/dialogs/images/center1.png", 16, 16, "white centre piece", "kit dialog frame centre (stretched)")(
    lambda: svg(16, 16, '<rect width="16" height="16" fill="#fff"/>'))

# Style 2 of the dialog frame: square corners with a small bevel.
asset("mirn2/dialogs/images/ul2.png", 10, 24, "white top-left corner, bevelled", "kit dialog frame corners, style 2")(
    lambda: svg(10, 24, '<path d="M4 0 H10 V24 H0 V4 Z" fill="#fff"/>'))
asset("mirn2/dialogs/images/top2.png", 16, 24, "white edge piece", "kit dialog frame top and bottom edges, style 2")(
    lambda: svg(16, 24, '<rect width="16" height="24" fill="#fff"/>'))
asset("mirn2/dialogs/images/left2.png", 10, 16, "white edge piece", "kit dialog frame left and right edges, style 2")(
    lambda: svg(10, 16, '<rect width="10" height="16" fill="#fff"/>'))
asset("mirn2/dialogs/images/center2.png", 16, 16, "white centre piece", "kit dialog frame centre, style 2")(
    lambda: svg(16, 16, '<rect width="16" height="16" fill="#fff"/>'))


# The pie chart's default mask: a white disc filling a black square (white shows, black hides).
asset("mask.png", 200, 200, "white disc on black", "default mask of the kit's pie chart")(
    lambda: svg(200, 200, '<rect width="200" height="200" fill="#000"/><circle cx="100" cy="100" r="99" fill="#fff"/>'))


def slice_piece(n):
    """Piece n (1..9, row by row) of a 16 by 16 nine-slice panel: cream with a teal rim, the
    corners rounded; drawn as one 48 by 48 panel and cut to the piece."""
    col, row = (n - 1) % 3, (n - 1) // 3
    body = (f'<g transform="translate({-16 * col} {-16 * row})">'
            f'<rect x="1.5" y="1.5" width="45" height="45" rx="10" fill="{CREAM}" stroke="{TEAL_DARK}" stroke-width="3"/>'
            f'</g>')
    return svg(16, 16, body)


for _n in range(1, 10):
    asset(f"mirn2/images/sliced/slice_{_n}.png", 16, 16, f"piece {_n} of a cream panel with a teal rim",
          "kit nine-slice panel sample (createSlicedImage)")((lambda n: lambda: slice_piece(n))(_n))


# ---------------------------------------------------------------------------------------------
# Sound effects are made by sounds.sh; they are listed here only for the README table.

SOUNDS = [
    ("sounds/sfx/coin.wav", "two bright rising chimes", "hitting a gem or coin block"),
    ("sounds/sfx/click.wav", "very short soft tick", "hitting a letter block (or a word completed out of order as the row's last block)"),
    ("sounds/sfx/gate.wav", "short wooden double knock", "a word completed out of order while its row still has blocks"),
    ("sounds/sfx/flash.wav", "falling electric zap", "hitting a flash block"),
    ("sounds/sfx/perfect.wav", "bright rising four-note arpeggio with a sparkle", "a word's letters hit in order (+10)"),
    ("sounds/sfx/boom.wav", "low rumbling explosion", "hitting a bomb block"),
]


# ---------------------------------------------------------------------------------------------

def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    return struct.unpack(">II", head[16:24])


def render(svg_text, out, w, h):
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False, encoding="utf-8") as f:
        f.write(svg_text)
        tmp = f.name
    try:
        subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-f", "png", "-o", out, tmp], check=True)
    finally:
        os.unlink(tmp)
    got = png_size(out)
    if got != (w, h):
        raise RuntimeError(f"{out}: rendered {got}, wanted {(w, h)}")
    size = os.path.getsize(out)
    if size > MAX_PNG_BYTES:
        raise RuntimeError(f"{out}: {size} bytes, over the {MAX_PNG_BYTES} byte budget")
    return size


def two_x(path):
    stem, ext = os.path.splitext(path)
    return stem + "@2x" + ext


def write_readme(root):
    lines = [
        "# Asset generators",
        "",
        "Every picture and sound effect of Zorvelia and of the mirn kit is drawn by these two scripts;",
        "the outputs are committed. Regenerate everything from the repository root with:",
        "",
        "    python3 tools/assets/generate.py && sh tools/assets/sounds.sh",
        "",
        "`generate.py` (python3 standard library only) writes an SVG drawing for each picture and renders",
        "it with `rsvg-convert` twice: `name.png` at the size below and `name@2x.png` at exactly double.",
        "It checks each file's pixel size and keeps every PNG under 150 KB. It also rewrites this file.",
        "`sounds.sh` synthesizes the sound effects with sox (16-bit, 44.1 kHz, mono WAV).",
        "",
        "Full-screen pictures are 621 x 1104; the app scales them to cover the visible area, anchored at",
        "the bottom (the splash at the centre), so anything that must stay visible lies inside",
        "x 60..561, y 180..1100 of the art.",
        "",
        "## Fonts",
        "",
        "`pts55f.ttf` (regular) and `pts75f.ttf` (bold) at the repository root are the PT Sans fonts",
        "PTS55F.ttf and PTS75F.ttf from Debian's fonts-paratype package, copied unchanged. ParaType's",
        "free font licence allows them to be redistributed with software, as long as they are not sold",
        "on their own and travel with the licence text and copyright notice: both are in",
        "`tools/assets/FONT-LICENSE.txt`.",
        "",
        "## Pictures",
        "",
        "| path | 1x size | what it shows | used for |",
        "|---|---|---|---|",
    ]
    for path, w, h, shows, used, _ in ASSETS:
        lines.append(f"| {path} (+ @2x) | {w} x {h} | {shows} | {used} |")
    lines += ["", "## Sounds", "", "| path | what it sounds like | played when |", "|---|---|---|"]
    for path, sound, used in SOUNDS:
        lines.append(f"| {path} | {sound} | {used} |")
    lines.append("")
    with open(os.path.join(root, "tools/assets/README.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.normpath(os.path.join(here, "..", "..")),
                    help="resource root (the repository root)")
    ap.add_argument("--only", default="", help="render only the pictures whose path contains this text")
    args = ap.parse_args()

    seen = set()
    total = 0
    for path, w, h, _shows, _used, fn in ASSETS:
        if path in seen:
            raise RuntimeError(f"{path} is drawn twice")
        seen.add(path)
        if args.only and args.only not in path:
            continue
        drawing = fn()
        out = os.path.join(args.root, path)
        total += render(drawing, out, w, h)
        total += render(drawing, two_x(out), 2 * w, 2 * h)
    write_readme(args.root)
    print(f"generate.py: {len(ASSETS)} pictures, {total / 1024:.0f} KB of PNG written under {args.root}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
