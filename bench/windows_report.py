"""The Windows part of bench/RESULTS.md from the figures bench/windows
collected. The part sits between two markers and replaces the one already
there, or goes before "## Same bytes as cjpeg".

    windows_report.py WINDOWS_TXT RESULTS_MD
"""

import json
import os
import sys

from report import place_part, read

BEGIN, END = '<!-- windows -->', '<!-- windows end -->'
LINUX, WINE, START = ('ruvelt-convert (Linux)', 'ruvelt-convert.exe under Wine',
                      'ruvelt-convert.exe --version under Wine')


def block(facts):
    (path,) = facts['time'][0]
    t = {r['command']: (r['median'], r['user'] + r['system']) for r in json.load(open(path))['results']}
    peak = {label: int(kib) / 1024 for label, kib in facts['peak']}
    photo, size = facts['photo'][0]
    linux_build, windows_build = facts['build'][0]
    same_builds, same_cjpeg = facts['same'][0]
    runs = facts['runs'][0][0]
    lines = [BEGIN, '## On Windows, under Wine\n',
             f'Made by `bench/windows` (which `bench/run` calls after `bench/archive`) on {facts["date"][0][0]}, '
             f'{facts["wine"][0][0]}. Load average {facts["load_before"][0][0]} at the start, '
             f'{facts["load_after"][0][0]} at the end. The photograph as a 24-bit BMP (`{os.path.basename(photo)}`, '
             f'{int(size) / 2**20:.1f} MiB), quality 90, through the Linux build ({linux_build}) and through `ruvelt-convert.exe` '
             f'of `scripts/build-windows` ({windows_build}) under Wine. Times: hyperfine median of {runs} runs '
             'after one warm-up. This is what Wine costs on this machine, not a goal: on Windows the .exe runs '
             'without Wine.\n',
             f'Same bytes: the .exe under Wine and the Linux build {"the same" if same_builds == "yes" else "DIFFER"}; '
             f'both and `cjpeg -baseline -progressive -quality 90` {"the same" if same_cjpeg == "yes" else "DIFFER"}.\n',
             '| Program | Wall (ms) | CPU (ms) | Peak memory (MiB) |', '|---|---:|---:|---:|']
    for label in (LINUX, WINE, START):
        wall, cpu = t[label]
        memory = f'{peak[label]:.1f}' if label in peak else ''
        lines.append(f'| {label} | {wall * 1000:.0f} | {cpu * 1000:.0f} | {memory} |')
    wine_over = t[WINE][0] / t[LINUX][0]
    net = (t[WINE][0] - t[START][0]) / t[LINUX][0]
    lines += ['',
              f'Under Wine the conversion takes {wine_over:.2f} times the Linux build\'s wall time; '
              f'without Wine\'s start and end (the `--version` run) {net:.2f} times. '
              'Peak memory under Wine counts Wine\'s own libraries in the process.', END]
    return '\n'.join(lines) + '\n'


def main():
    place_part(sys.argv[2], block(read(sys.argv[1])), BEGIN, END)


if __name__ == '__main__':
    main()
