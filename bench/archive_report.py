"""The archive part of bench/RESULTS.md from the figures bench/archive
collected: its goals with their figures, then the tables behind them. The
part sits between two markers and replaces the one already there, or goes
before "## Same bytes as cjpeg".

    archive_report.py ARCHIVE_TXT RESULTS_MD
"""

import json
import os
import sys

from report import place_part, processors, read

BEGIN, END = '<!-- archive -->', '<!-- archive end -->'


def timings(path):
    """label -> (median s, mean user + system s, every run's wall time)"""
    return {r['command']: (r['median'], r['user'] + r['system'], r['times'])
            for r in json.load(open(path))['results']}


def jobs():
    """ruvelt-convert's default number of jobs here: the processors this run may use."""
    total, held = os.cpu_count(), len(os.sched_getaffinity(0))
    return f'{held} of the machine\'s {total}' if held < total else f'{total}'


def verdict(value, limit):
    return 'met' if value <= limit else 'MISSED'


def block(facts):
    t = {name: timings(path) for name, path in facts['time']}
    files, size = map(int, facts['files'][0])
    runs = facts['runs'][0][0]
    ours, xargs, magick = (t['archive'][k] for k in ('ruvelt-convert -r', 'find | xargs -P2 cjpeg',
                                                      'mogrify -format jpg'))
    (second,) = t['update'].values()
    peaks = [(label, int(count), int(kib), float(wall), float(user) + float(system))
             for label, count, kib, wall, user, system in facts['peak']]
    tree_peaks = [p for p in peaks if 'files-from' not in p[0]]
    steady = tree_peaks[-1][2] / tree_peaks[0][2]

    batch = ours[0] / xargs[0]
    update = second[0] / ours[0]
    lines = [BEGIN, '## Archives\n',
             f'Made by `bench/archive` (which `bench/run` calls last) on {facts["date"][0][0]}. '
             f'Load average {facts["load_before"][0][0]} at the start, {facts["load_after"][0][0]} at the end, '
             f'on {processors()}, a machine other engineers were building on at the same time: wall times '
             'are disturbed, so the CPU ratios (user + system time, which others\' work disturbs less) stand '
             f'beside them. Times: hyperfine median of {runs} runs after one warm-up. '
             f'Build: {facts["build"][0][0] or "as configured"}. Quality 90.\n',
             '| Goal | Figure | CPU | |', '|---|---:|---:|:-:|',
             f'| 7. 2,000 bitmaps, `ruvelt-convert -r`: time <= 0.4 of `find \\| xargs -P2 cjpeg` | '
             f'{batch:.2f} | {ours[1] / xargs[1]:.2f} | {verdict(batch, 0.4)} |',
             f'| 8. a second `--update` run: time <= 0.05 of the first run | {update:.3f} | '
             f'{second[1] / ours[1]:.3f} | {verdict(update, 0.05)} |',
             f'| 9. peak memory over 100,000 small bitmaps, steady: against 1,000 | '
             f'{tree_peaks[-1][2] / 1024:.1f} MiB, {steady:.2f} of 1,000\'s | | '
             f'{"met" if steady <= 1.25 else "MISSED"} |',
             '',
             f'The batch: {files:,} bitmaps, {size / 2**20:.1f} MiB, sides 16 to 640 pixels (log-uniform, so '
             'most are small), 24-bit, 8-bit palette and 32-bit, in 20 folders (bench/make_archive.py). '
             f'Every `ruvelt-convert` output against `cjpeg -baseline -progressive -quality 90` of the same '
             f'file: {"the same bytes" if facts["different"][0][0] == "0" else facts["different"][0][0] + " differ"}. '
             f'`ruvelt-convert` runs with its default jobs, one per processor it may run on ({jobs()}).\n',
             '| 2,000 bitmaps | median ms | CPU ms | fastest ms | slowest ms | time ratio | CPU ratio |',
             '|---|---:|---:|---:|---:|---:|---:|']
    for label, (median, cpu, times) in list(t['archive'].items()) + list(t['update'].items()):
        cell = label.replace('|', '\\|')
        lines.append(f'| {cell} | {median * 1000:.0f} | {cpu * 1000:.0f} | {min(times) * 1000:.0f} | '
                     f'{max(times) * 1000:.0f} | {median / xargs[0]:.3f} | {cpu / xargs[1]:.3f} |')
    lines.append(f'\nThe second `--update` run converted nothing: {facts["skipped"][0][0]} of {files:,} sources '
                 'reported skipped. Ratios are over `find | xargs -P2 cjpeg`.\n')
    lines += ['| Peak memory, `ruvelt-convert -o` | sources | peak MiB | wall s | CPU s |',
              '|---|---:|---:|---:|---:|']
    for label, count, kib, wall, cpu in peaks:
        lines.append(f'| {label} | {count:,} | {kib / 1024:.1f} | {wall:.1f} | {cpu:.1f} |')
    lines.append('\nSmall bitmaps: 12x12 to 16x16 pixels, in folders of 1,000. A walked folder holds only its '
                 'own targets for the check of sources sharing a target, so the walk\'s memory follows the '
                 'widest folder, not the archive. A --files-from list writes every target into one folder, and '
                 'that check then holds every target and its source: its memory grows with the list.')
    lines.append(END)
    return '\n'.join(lines) + '\n'


def main():
    place_part(sys.argv[2], block(read(sys.argv[1])), BEGIN, END)


if __name__ == '__main__':
    main()
