#!/usr/bin/python3
# Draws the connection attempts per 100 ms that lumo_bench_reconnect wrote
# (--csv): the fixed schedule the player had before and the waits drawn now,
# one panel each, with the 5 % line and the station's return marked.
#
#   bench/reconnect_plot.py CSV PNG [LISTENERS] [BACK_AFTER_S]
#
# Debian's python3 with python3-pil (scripts/setup installs it).
import csv
import sys

from PIL import Image, ImageDraw, ImageFont


def main():
    source, target = sys.argv[1], sys.argv[2]
    listeners = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    back_s = float(sys.argv[4]) if len(sys.argv) > 4 else 20.0
    rows = list(csv.DictReader(open(source)))
    end_s = 60.0
    rows = [r for r in rows if int(r["window_ms"]) < end_s * 1000]

    width, height, left, right, top, gap = 1200, 760, 90, 30, 40, 60
    panel = (height - top - gap - 60) // 2
    image = Image.new("RGB", (width, height), "white")
    draw = ImageDraw.Draw(image)
    try:
        font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 15)
    except OSError:
        font = ImageFont.load_default()

    def panel_at(index, column, title, colour, top_share):
        y0 = top + index * (panel + gap)
        y1 = y0 + panel
        x0, x1 = left, width - right

        def x(seconds):
            return x0 + (x1 - x0) * seconds / end_s

        def y(share):
            return y1 - (y1 - y0) * min(share, top_share) / top_share

        draw.rectangle([x0, y0, x1, y1], outline="black")
        draw.text((x0, y0 - 22), title, fill="black", font=font)
        for share in range(0, int(top_share) + 1, max(1, int(top_share) // 5)):
            draw.line([x0 - 5, y(share), x0, y(share)], fill="black")
            draw.text((10, y(share) - 8), "%d %%" % share, fill="black", font=font)
        for seconds in range(0, int(end_s) + 1, 5):
            draw.line([x(seconds), y1, x(seconds), y1 + 5], fill="black")
            draw.text((x(seconds) - 8, y1 + 8), "%d s" % seconds, fill="black", font=font)
        draw.line([x0, y(5), x1, y(5)], fill=(200, 0, 0))
        draw.text((x1 - 260, y(5) - 20), "5 % of the listeners", fill=(200, 0, 0), font=font)
        draw.line([x(back_s), y0, x(back_s), y1], fill=(0, 140, 0))
        draw.text((x(back_s) + 4, y0 + 4), "station back", fill=(0, 140, 0), font=font)
        for r in rows:
            n = int(r[column])
            if n:
                at = int(r["window_ms"]) / 1000.0
                draw.rectangle([x(at), y(100.0 * n / listeners), max(x(at + 0.1) - 1, x(at)), y1], fill=colour)

    panel_at(0, "fixed", "before: fixed steps 0.5, 1, 2, 4, 8, 16, 30 s (attempts per 100 ms, %% of %d listeners)"
             % listeners, (60, 60, 160), 100.0)
    panel_at(1, "drawn", "now: each wait drawn between a quarter of its step and all of it (steps 4, 8, 16, 30 s)",
             (40, 120, 200), 10.0)
    draw.text((left, height - 28), "seconds after %d listeners lost the station together" % listeners,
              fill="black", font=font)
    image.save(target)


main()
