"""The "one picture on several processors" part of bench/RESULTS.md from the
figures bench/cores collected: its goals with their figures, then the tables
behind them. The part sits between two markers and replaces the one already
there, or goes before "## Same bytes as cjpeg".

    cores_report.py CORES_TXT RESULTS_MD
"""

import statistics
import sys
from collections import defaultdict

from report import place_part, read

BEGIN, END = '<!-- cores -->', '<!-- cores end -->'


def runs(facts):
    """label -> round -> (wall s, CPU s, peak KiB)"""
    table = defaultdict(dict)
    for label, round_, wall, user, system, peak in facts['run']:
        table[label][int(round_)] = (float(wall), float(user) + float(system), int(peak))
    return table


def median(values):
    return statistics.median(values)


def paired(table, a, b, field=0):
    """The median over rounds of a's figure over b's in the same round."""
    return median([table[a][r][field] / table[b][r][field] for r in table[a] if r in table[b]])


def figure(table, label, field):
    return median([v[field] for v in table[label].values()])


def verdict(value, limit):
    return 'met' if value <= limit else 'MISSED'


def block(facts):
    t = runs(facts)
    one, two, four = facts['cpus'][0]
    rounds = facts['rounds'][0][0]
    photo, size = facts['photo'][0]
    bytes_ = dict(facts['bytes'])
    count = {label: int(n) for label, n in facts['instructions'] if n}
    today = 'before 1' if 'before 1' in t else 'ruvelt 1'
    same = all(v == 'yes' for v in bytes_.values())

    goals = [
        ('24-bit photograph, 2 processors: wall time <= 0.60 of 1', paired(t, 'ruvelt 2', 'ruvelt 1'), 0.60),
        ('24-bit photograph, 4 processors: wall time <= 0.40 of 1', paired(t, 'ruvelt 4', 'ruvelt 1'), 0.40),
        ('24-bit photograph, 2 processors: peak memory <= 1.15 of today\'s',
         figure(t, 'ruvelt 2', 2) / figure(t, today, 2), 1.15),
        ('24-bit photograph, 4 processors: peak memory <= 1.15 of today\'s',
         figure(t, 'ruvelt 4', 2) / figure(t, today, 2), 1.15),
        ('RLE8, 1 processor: wall time <= 1.0 of cjpeg on the same pixels uncompressed',
         paired(t, 'ruvelt rle8', 'cjpeg 8-bit'), 1.0),
    ]
    out = [BEGIN, '## One picture on several processors', '',
           f'Made by `bench/cores` (which `bench/run` calls after `bench/archive`) on {facts["date"][0][0]}. '
           f'Load average {" ".join(facts["load_before"][0])} at the start, {" ".join(facts["load_after"][0])} '
           f'at the end, on a machine shared with others\' builds: the wall times are disturbed, so each ratio is '
           f'taken pair by pair within a round (every command once a round, the order turning from round to '
           f'round), and the instruction counts, which the load cannot move, stand beside them. {rounds} rounds. '
           f'Processors: {one} alone, {two}, {four} (taskset). Build: {facts["build"][0][0]}. Quality 90. '
           f'"Today\'s" is {"the build before this work" if today == "before 1" else "ruvelt-convert on one processor"}.',
           '',
           '| Goal | Figure | |', '|---|---:|:-:|']
    for name, value, limit in goals:
        out.append(f'| {name} | {value:.2f} | {verdict(value, limit)} |')
    out.append(f'| every output the same bytes as cjpeg\'s | {"yes" if same else "NO"} | '
               f'{"met" if same else "MISSED"} |')
    out += ['', f'The photograph ({photo}, {size}) as a 24-bit BMP. ruvelt-convert uses every processor it is held '
            'to for the one picture; cjpeg uses one whatever it is given. On one processor ruvelt-convert runs the '
            'encoding on one thread as before: the one-core floor.', '',
            '| Program, processors | wall ms | CPU ms | peak MiB | wall vs the same on 1 | wall vs cjpeg on as many |',
            '|---|---:|---:|---:|---:|---:|']
    labels = ['ruvelt 1', 'ruvelt 2', 'ruvelt 4', 'cjpeg 1', 'cjpeg 2', 'cjpeg 4'] + (
        ['before 1'] if 'before 1' in t else [])
    for label in labels:
        program, n = label.split()
        name = {'ruvelt': 'ruvelt-convert', 'cjpeg': 'cjpeg', 'before': 'ruvelt-convert before'}[program]
        versus_one = paired(t, label, f'{program} 1') if program != 'before' else 1.0
        versus_cjpeg = paired(t, label, f'cjpeg {n}')
        out.append(f'| {name}, {n} | {figure(t, label, 0) * 1000:.0f} | {figure(t, label, 1) * 1000:.0f} | '
                   f'{figure(t, label, 2) / 1024:.1f} | {versus_one:.2f} | {versus_cjpeg:.2f} |')
    out += ['', 'RLE8 and 1-bit on one processor, against cjpeg on the same pixels uncompressed (the 8-bit palette '
            'BMP; the 1-bit picture as a 24-bit BMP, since cjpeg reads no 1-bit BMP).', '',
            '| Picture | ruvelt-convert wall ms | CPU ms | peak MiB | cjpeg wall ms | CPU ms | peak MiB | wall ratio | '
            'CPU ratio |', '|---|---:|---:|---:|---:|---:|---:|---:|---:|']
    for name, ours, theirs in (('RLE8', 'ruvelt rle8', 'cjpeg 8-bit'), ('1-bit', 'ruvelt 1-bit', 'cjpeg 1-bit as 24')):
        out.append(f'| {name} | {figure(t, ours, 0) * 1000:.0f} | {figure(t, ours, 1) * 1000:.0f} | '
                   f'{figure(t, ours, 2) / 1024:.1f} | {figure(t, theirs, 0) * 1000:.0f} | '
                   f'{figure(t, theirs, 1) * 1000:.0f} | {figure(t, theirs, 2) / 1024:.1f} | '
                   f'{paired(t, ours, theirs):.2f} | {paired(t, ours, theirs, 1):.2f} |')
    if count:
        out += ['', 'Instructions (user space, valgrind\'s callgrind; every thread counted):', '',
                '| Run | instructions (millions) | against cjpeg on the same pixels |', '|---|---:|---:|']
        versus = {'ruvelt 1': 'cjpeg 1', 'ruvelt 4': 'cjpeg 1', 'before 1': 'cjpeg 1', 'cjpeg 1': 'cjpeg 1',
                  'ruvelt rle8': 'cjpeg 8-bit', 'cjpeg 8-bit': 'cjpeg 8-bit', 'ruvelt 1-bit': 'cjpeg 1-bit as 24',
                  'cjpeg 1-bit as 24': 'cjpeg 1-bit as 24'}
        for label, n in count.items():
            ref = versus.get(label)
            ratio = f'{n / count[ref]:.3f}' if ref in count else ''
            out.append(f'| {label} | {n / 1e6:.0f} | {ratio} |')
    different = [label for label, v in bytes_.items() if v != 'yes']
    out += ['', 'Same bytes: every output above against `cjpeg -baseline -progressive -quality 90` of the same '
            'pixels: ' + ('all the same.' if not different else 'DIFFERENT for ' + ', '.join(different) + '.'),
            END, '']
    return '\n'.join(out)


def main():
    facts = read(sys.argv[1])
    place_part(sys.argv[2], block(facts), BEGIN, END)


if __name__ == '__main__':
    main()
