#!/usr/bin/env python3
"""Checks a capture of the game's window (a binary PPM, as ImageMagick's convert writes it) as a player
would look at it.

  screen_check.py frame <capture.ppm>    the game's frame: the test crypt seen through the game camera,
                                          with the frame statistics over it at the top left and no
                                          other text there (no script prints)
  screen_check.py text <capture.ppm>     the frame statistics at the top left and no other text there
  screen_check.py world <capture.ppm>    the game shows its world: neither its menu nor a black frame
  screen_check.py lit <capture.ppm> <reference.ppm>
                                         the crypt lit as in the reference capture (its first frame): the
                                          brightness of the middle rows that of a lit crypt, and within a
                                          margin of the reference's
  screen_check.py dialog <capture.ppm>   a setup dialog: a light form with dark text and its buttons;
                                          prints the middle of its first button ("x y", window pixels)
  screen_check.py menu <capture.ppm>     the front end's menu: rows of pale text and the cursor over the
                                          front end's night scene
  screen_check.py figure <capture.ppm>   malrek's figure in the middle third of the screen's columns, found
                                          by the crimson of his coat, which nothing of the crypt has

Prints what it measured (a dialog's measures on the error output); ends with 1, saying what is wrong, when the picture is not what it should be.
"""

import sys


def read_ppm(path):
    with open(path, 'rb') as file:
        data = file.read()
    fields = []
    at = 0
    # The header: magic, width, height and largest value, separated by blanks, comments allowed.
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at) + 1
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    at += 1
    if fields[0] != b'P6' or int(fields[3]) != 255:
        raise SystemExit(f'{path}: not an 8-bit binary PPM')
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at:at + width * height * 3]
    if len(pixels) != width * height * 3:
        raise SystemExit(f'{path}: the picture is cut short')
    return width, height, pixels


def pixel(picture, x, y):
    width, _, pixels = picture
    at = (y * width + x) * 3
    return pixels[at], pixels[at + 1], pixels[at + 2]


def mean(picture, x0, y0, x1, y1):
    sums = [0, 0, 0]
    for y in range(y0, y1):
        for x in range(x0, x1):
            for channel, value in enumerate(pixel(picture, x, y)):
                sums[channel] += value
    count = max(1, (x1 - x0) * (y1 - y0))
    return tuple(round(total / count, 1) for total in sums)


# The crypt's plank walls and floor under the warm light the nave's torch bakes into them: texels of
# (120, 85, 45) and (150, 110, 60) times vertex colours of about a half to four fifths in red and less in
# green and blue, and never grey.
def is_plank(r, g, b):
    return 55 <= r <= 170 and 30 <= g <= 115 and 12 <= b <= 60 and r > g > b


# How bright the crypt is: the mean channel value of the middle third of the rows, where the crypt fills the
# picture (the frame statistics are above them, the HUD below). The lit nave is about 60; under its ambient
# light alone it is about 25.
LIT_BRIGHTNESS = 40
# How far a capture's brightness may stray from the first frame's, as a share of it: the view changes as
# the player moves, the light it shows should not.
BRIGHTNESS_MARGIN = 0.35


def brightness(picture):
    width, height, _ = picture
    return round(sum(mean(picture, 0, height // 3, width, 2 * height // 3)) / 3, 1)


def check_frame(picture):
    width, height, _ = picture
    failures = []
    whole = mean(picture, 0, 0, width, height)
    print(f'capture {width} x {height}, mean colour {whole}')
    if sum(whole) < 30:
        failures.append('the frame is black')

    # The middle third of the rows: the nave's walls to either side, its floor below the horizon.
    top, bottom = height // 3, 2 * height // 3
    planks = [pixel(picture, x, y) for y in range(top, bottom) for x in range(width) if is_plank(*pixel(picture, x, y))]
    share = len(planks) / ((bottom - top) * width)
    print(f'middle region (rows {top} to {bottom}): {share:.0%} in the walls\' colours, mean colour {mean(picture, 0, top, width, bottom)}')
    if planks:
        print('  their mean colour', tuple(round(sum(c[i] for c in planks) / len(planks), 1) for i in range(3)))
    for side, x0, x1 in (('left', 0, width // 6), ('right', width - width // 6, width)):
        side_planks = sum(is_plank(*pixel(picture, x, y)) for y in range(top, bottom) for x in range(x0, x1))
        if side_planks < (x1 - x0) * (bottom - top) // 2:
            failures.append(f'the nave\'s {side} wall is not in the middle region\'s {side} sixth')
    if share < 0.4:
        failures.append(f'only {share:.0%} of the middle region shows the crypt\'s walls and floor')
    return failures + check_text(picture)


def check_text(picture):
    """The frame statistics at the top left, and no other text there: no script's print."""
    width, height, _ = picture
    failures = []
    # The frame statistics ("FPS: ..."): pale text in the top left corner, and nowhere else near the top.
    corner = [(x, y) for y in range(0, 40) for x in range(0, 200) if min(pixel(picture, x, y)) >= 100]
    elsewhere = sum(min(pixel(picture, x, y)) >= 100 for y in range(0, 40) for x in range(200, width))
    print(f'frame statistics: {len(corner)} pale pixels in the top left corner, {elsewhere} elsewhere along the top')
    if len(corner) < 50:
        failures.append('no frame statistics text at the top left')
    elif elsewhere > 0:
        failures.append('pale pixels along the top outside the frame statistics')

    # The on-screen debug messages (the scripts' prints among them) are lines of pale text at the top left,
    # above the frame statistics: the statistics' one line must be all the text in the corner.
    rows = [y for y in range(0, height // 6) if any(min(pixel(picture, x, y)) >= 100 for x in range(0, width // 5))]
    lines = sum(1 for i, y in enumerate(rows) if i == 0 or y - rows[i - 1] > 4)
    print(f'text at the top left: {lines} lines')
    if lines > 1:
        failures.append(f'{lines - 1} lines of text besides the frame statistics at the top left (script prints?)')
    return failures


def check_world(picture):
    """The game shows its world: not its menu, and not a black frame."""
    width, height, _ = picture
    whole = mean(picture, 0, 0, width, height)
    print(f'capture {width} x {height}, mean colour {whole}', file=sys.stderr)
    if sum(whole) < 30:
        return ['the frame is black']
    return ['the menu is shown'] if not check_menu(picture) else []


def check_lit(picture, reference):
    """The crypt lit as in the reference capture."""
    failures = []
    seen, first = brightness(picture), brightness(reference)
    print(f'brightness {seen}, the first frame\'s {first}')
    if seen < LIT_BRIGHTNESS:
        failures.append(f'the crypt is dark (brightness {seen}, a lit crypt is at least {LIT_BRIGHTNESS})')
    if abs(seen - first) > BRIGHTNESS_MARGIN * first:
        failures.append(f'the crypt is not lit as in its first frame (brightness {seen} against {first})')
    return failures


# Malrek's crimson coat under any light: red well above its green and blue. The crypt's planks are red above
# green above blue but with green at about 0.7 of red; the HUD's red vial lies in the lower left corner.
def is_malrek(r, g, b):
    return r >= 40 and r > 3 * g and r > 3 * b


def check_figure(picture):
    width, height, _ = picture
    left, right = width // 3, 2 * width // 3
    found = sum(is_malrek(*pixel(picture, x, y)) for y in range(height) for x in range(left, right))
    print(f'malrek\'s figure: {found} pixels of his coat in the middle third of the columns ({left} to {right})')
    # A figure seen whole at the follow camera's range covers thousands; a few hundred is a sliver of him.
    return [] if found >= 300 else ['malrek\'s figure is not in the middle third of the screen']


def button_blobs(picture):
    """The toolkit's buttons: light blue boxes on the light grey form, as (x0, y0, x1, y1), left to right."""
    width, height, _ = picture

    def is_button(r, g, b):
        return 150 <= r <= 190 and 185 <= g <= 220 and 225 <= b <= 255 and b > g > r

    seen = set()
    blobs = []
    for y in range(height):
        for x in range(width):
            if (x, y) in seen or not is_button(*pixel(picture, x, y)):
                continue
            stack = [(x, y)]
            seen.add((x, y))
            box = [x, y, x, y]
            count = 0
            while stack:
                px, py = stack.pop()
                count += 1
                box = [min(box[0], px), min(box[1], py), max(box[2], px), max(box[3], py)]
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < width and 0 <= ny < height and (nx, ny) not in seen and is_button(*pixel(picture, nx, ny)):
                        seen.add((nx, ny))
                        stack.append((nx, ny))
            if count >= 60:
                blobs.append(tuple(box))
    return sorted(blobs, key=lambda box: (box[1] // 8, box[0]))


def check_dialog(picture):
    width, height, _ = picture
    failures = []
    light = sum(min(pixel(picture, x, y)) >= 200 for y in range(height) for x in range(width))
    dark = sum(max(pixel(picture, x, y)) <= 90 for y in range(height) for x in range(width))
    buttons = button_blobs(picture)
    print(f'dialog {width} x {height}: {light / (width * height):.0%} light, {dark} dark text pixels, '
          f'{len(buttons)} buttons', file=sys.stderr)
    if light < width * height // 2:
        failures.append('the form is not drawn (too little of the light background)')
    if dark < 150:
        failures.append('no readable text')
    if not buttons:
        failures.append('no buttons')
    else:
        # The first button of the lowest row (the form's own buttons come last).
        x0, y0, x1, y1 = min(buttons, key=lambda box: (-(box[1] // 8), box[0]))
        print(f'{(x0 + x1) // 2} {(y0 + y1) // 2}')
    return failures


def is_cursor(r, g, b):
    """The menus' cursor: pale gold."""
    return r >= 200 and 150 <= g <= 230 and b <= 140


def check_menu(picture):
    """The main menu: its pages' column, a quarter of the width in, holds rows of pale text with the pale
    gold cursor left of them, over the front end's scene: a night sky over its reflection in the water."""
    width, height, _ = picture
    left, right = width // 4, width // 2
    rows = [y for y in range(height // 20, height // 2)
            if sum(1 for x in range(left, right) if min(pixel(picture, x, y)) >= 120) >= 6]
    cursor = sum(1 for y in range(height // 20, height // 2) for x in range(width * 18 // 100, left)
                 if is_cursor(*pixel(picture, x, y)))
    sky, water = mean(picture, 0, 0, width, height // 2), mean(picture, 0, height // 2, width, height)
    print(f'menu: pale text on {len(rows)} pixel rows, {cursor} cursor pixels, sky {sky}, water {water}',
          file=sys.stderr)
    failures = []
    if len(rows) < 12 or cursor < 40:
        failures.append('no menu is shown')
    if sum(sky) < 45 or sum(water) >= sum(sky) or sky[2] < sky[1]:
        failures.append('the front end\'s night scene is not behind the menu')
    return failures


def main():
    checks = {'frame': check_frame, 'text': check_text, 'world': check_world, 'dialog': check_dialog, 'menu': check_menu,
              'figure': check_figure}
    compared = {'lit': check_lit}
    if len(sys.argv) == 3 and sys.argv[1] in checks:
        failures = checks[sys.argv[1]](read_ppm(sys.argv[2]))
    elif len(sys.argv) == 4 and sys.argv[1] in compared:
        failures = compared[sys.argv[1]](read_ppm(sys.argv[2]), read_ppm(sys.argv[3]))
    else:
        raise SystemExit(__doc__)
    for failure in failures:
        print(f'{sys.argv[2]}: {failure}', file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
