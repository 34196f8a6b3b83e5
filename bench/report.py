"""bench/RESULTS.md from the figures bench/run collected: each goal with its
figure, then the tables behind them, then bench/notes.md (where the time and
memory go, by profile).

    report.py RESULTS_TXT
"""

import datetime
import json
import os
import platform
import re
import statistics
import sys
from collections import defaultdict


def read(path):
    facts = defaultdict(list)
    for line in open(path):
        key, *rest = line.rstrip('\n').split('\t')
        facts[key].append(rest)
    return facts


def place_part(results, part, begin, end):
    """Puts a part of RESULTS.md made by another script (between its begin
    and end markers) in place of the one already there, or before "## Same
    bytes as cjpeg"."""
    text = open(results).read()
    if begin in text:
        head, rest = text.split(begin, 1)
        text = head + part + rest.split(end, 1)[1].lstrip('\n')
    else:
        at = text.index('## Same bytes as cjpeg')
        text = text[:at] + part + '\n' + text[at:]
    open(results, 'w').write(text)


def timings(facts):
    """name -> label -> (median s, mean user + system s)"""
    out = {}
    for name, path in facts['time']:
        runs = json.load(open(path))['results']
        out[name] = {r['command']: (r['median'], r['user'] + r['system']) for r in runs}
    return out


def peaks(facts):
    out = defaultdict(dict)
    for name, label, kib in facts['peak']:
        out[name][label] = int(kib) / 1024
    return out


def wall_of(pairs):
    return [float(x.split('/')[0]) for x in pairs]


def cpu_of(pairs):
    return [float(x.split('/')[1]) for x in pairs]


def processors():
    """How many processors the machine has, and which of them this run was held to and at what priority."""
    total, held = os.cpu_count(), sorted(os.sched_getaffinity(0))
    text = f'{total} processors'
    if len(held) < total:
        text += f' (the benchmarks held to {len(held)} of them, numbers {",".join(map(str, held))}'
        nice = os.getpriority(os.PRIO_PROCESS, 0)
        text += f', at nice {nice})' if nice else ')'
    return text


def verdict(value, limit, below=True):
    return 'met' if (value <= limit if below else value < limit) else 'MISSED'


def main():
    facts = read(sys.argv[1])
    t, m = timings(facts), peaks(facts)
    cpu = next((l.split(':', 1)[1].strip() for l in open('/proc/cpuinfo') if l.startswith('model name')),
               platform.processor())
    machine = processors()
    runs = facts['runs'][0][0]
    photo = facts['photo'][0][0]
    same = {name: (flag, int(bmp), int(jpg)) for name, flag, bmp, jpg in facts['bytes']}
    load_before = facts['load_before'][0][0]
    load_after = facts['load_after'][0][0]
    build_type, harden = (facts['build'][0] + ['', ''])[:2] if 'build' in facts else ('', '')
    hardening = 'with' if harden.upper() in ('ON', 'TRUE', '1', 'YES') else 'without'

    def ratio(name, ours, rival):
        return t[name][ours][0] / t[name][rival][0]

    def cpu_ratio(name, ours, rival):
        return t[name][ours][1] / t[name][rival][1]

    rows = []  # goal, figure, verdict

    r24, m24 = ratio('photo24', 'ruvelt-convert', 'cjpeg'), m['photo24']['ruvelt-convert'] / m['photo24']['cjpeg']
    rows.append(('1. 24-bit BMP: time <= 0.80 of cjpeg', f'{r24:.2f}', verdict(r24, 0.80)))
    rows.append(('1. 24-bit BMP: peak memory <= 1.05 of cjpeg', f'{m24:.2f}', verdict(m24, 1.05)))
    r8, m8 = ratio('photo8', 'ruvelt-convert', 'cjpeg'), m['photo8']['ruvelt-convert'] / m['photo8']['cjpeg']
    rows.append(('2. 8-bit palette BMP: time <= 0.85 of cjpeg', f'{r8:.2f}', verdict(r8, 0.85)))
    rows.append(('2. 8-bit palette BMP: peak memory <= 1.05 of cjpeg', f'{m8:.2f}', verdict(m8, 1.05)))
    for kind, label in (('16', '16-bit 5-6-5'), ('32', '32-bit bit fields'), ('rle8', 'RLE8')):
        r = ratio('photo' + kind, 'ruvelt-convert', 'ImageMagick')
        rows.append((f'3. {label} BMP: time <= 0.5 of ImageMagick', f'{r:.2f}', verdict(r, 0.5)))
    rb = t['batch']['ruvelt-convert --output-dir'][0] / t['batch']['cjpeg, one file after another'][0]
    rows.append(('4. 16 photographs, --output-dir: time <= 0.55 of cjpeg one after another', f'{rb:.2f}',
                 verdict(rb, 0.55)))
    rp = ratio('preview', 'load and draw', 'cat')
    rows.append(('5. 12000x8000 24-bit BMP loaded and drawn once: time <= 1.25 of cat', f'{rp:.2f}',
                 verdict(rp, 1.25)))
    engine = [d for d in facts['draw'] if d[0] == 'engine']
    timage = [d for d in facts['draw'] if d[0] == 'timage']

    def slowest(draws, column, scale):
        d = max(draws, key=lambda d: float(d[column]))
        return float(d[column]) * scale, d[1]

    # On the engine the first drawing in CPU time: with the last drawing kept, the largest CPU time of
    # all 201 is the first's, and unlike its wall time a busy machine leaves it alone.
    for draws, where, first_column, median_column, scale in ((engine, 'engine, CPU time', 5, 3, 1e-3),
                                                              (timage, 'TImage, offscreen, wall time', 3, 4, 1)):
        if not draws:
            continue
        typical, typical_name = slowest(draws, median_column, 1e-3)
        first, first_name = slowest(draws, first_column, scale)
        rows.append((f'5. drawing the preview of any bitmap, {where}: under 2 ms (the first drawing after '
                     'the load, the slowest kind)', f'{first:.2f} ms ({first_name})', verdict(first, 2.0, below=False)))
        rows.append(('5. the same, repainted (median of 201 more, the slowest kind)',
                     f'{typical:.3f} ms ({typical_name})', verdict(typical, 2.0, below=False)))
    if facts['start']:
        start = statistics.median(wall_of(facts['start'][0]))
        start_cpu = statistics.median(cpu_of(facts['start'][0]))
        floor = statistics.median(wall_of(facts['start_floor'][0]))
        figure = f'{start:.0f} ms (CPU {start_cpu:.0f} ms; a bare Qt window: {floor:.0f} ms)'
        rows.append(('6. ruvelt from its start to its first painted window (Xvfb): under 300 ms', figure,
                     verdict(start, 300, below=False)))

    p = print
    p('# Benchmark results\n')
    p(f'Made by `bench/run` on {datetime.date.today().isoformat()}: {machine}, {cpu}, '
      f'{os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") / 2**30:.0f} GiB, Linux {platform.release()}. '
      f'Load average {load_before} at the start, {load_after} at the end: the machine is shared, so every '
      'ratio compares programs measured side by side in one hyperfine run. '
      f'Build: {build_type or "as configured"}, {hardening} the hardening flags.\n')
    p('Reproduce everything with one command: `bench/run [WORK_FOLDER]` (it installs what is missing, builds, '
      'makes the pictures, checks the bytes, measures and rewrites this file; `RUNS=N` for more runs, '
      '`RUVELT_BUILD_DIR` for another build tree).\n')
    p(f'Photograph: `{photo}` (3840x2400). Times: hyperfine median of {runs} runs after one warm-up; '
      '"CPU" is the mean user + system time, which a busy machine disturbs less. Peak memory: the median of '
      'five maximum resident sizes from `/usr/bin/time`. Quality 90 throughout.\n')
    p('## Goals\n')
    p('| Goal | Figure | |')
    p('|---|---:|:-:|')
    for goal, figure, v in rows:
        p(f'| {goal} | {figure} | {v} |')
    p()
    why = {
        '5. 12000x8000': 'the store is a private copy: the kernel zeroes each fresh page before the copy lands '
                         'in it, and the copy writes to memory outside the cache, where cat reuses one small '
                         'buffer (notes: The preview\'s load)',
        '5. drawing': 'a 1-bit picture\'s drawing combines all its rows, 12 MB for this one, read from memory '
                      'once after the load (notes: Drawing the preview)',
        '6. ruvelt': 'most of it is Qt\'s own start-up, as the bare Qt window beside it shows (notes: Start-up)',
    }
    missed = [(goal, figure) for goal, figure, v in rows if v == 'MISSED']
    if missed:
        p('Missed, and what stands in the way:\n')
        for goal, figure in missed:
            reason = next((text for key, text in why.items() if goal.startswith(key)),
                          'no cause in the code is known: on this shared machine one build\'s time ratios move '
                          'by tens of per cent from run to run (notes: Before and after the imaging clean-up)')
            value = float(figure.split()[0])
            limit = float(re.search(r'(?:<=|under) ([0-9.]+)', goal).group(1))
            p(f'- {goal.split(": ", 1)[0]}: {figure.split(" (")[0]} against {goal.split(": ", 1)[1]}, '
              f'{(value / limit - 1) * 100:.0f} % over; {reason}.')
        p()
    p('## Same bytes as cjpeg\n')
    p('Every output of `ruvelt-convert -q 90` against `cjpeg -baseline -progressive -quality 90` of the same '
      'pixels (the 16-bit picture as ImageMagick widens it to 24 bits, the 32-bit one as the 24-bit picture, '
      'the RLE8 one as the 8-bit picture it was compressed from; the batch file by file).\n')
    p('| Source | BMP bytes | JPEG bytes | same bytes |')
    p('|---|---:|---:|:-:|')
    names = {'24': '24-bit', '8': '8-bit palette', '16': '16-bit 5-6-5 bit fields', '32': '32-bit bit fields',
             'rle8': 'RLE8', 'batch': '16 photographs, 24-bit'}
    for key, (flag, bmp, jpg) in same.items():
        p(f'| {names[key]} | {bmp:,} | {jpg:,} | {flag} |')
    p()
    p('## Conversion\n')
    p('| Source | Program | median ms | CPU ms | peak MiB | time ratio | CPU ratio | memory ratio |')
    p('|---|---|---:|---:|---:|---:|---:|---:|')
    for key, rival in (('24', 'cjpeg'), ('8', 'cjpeg'), ('16', 'ImageMagick'), ('32', 'ImageMagick'),
                       ('rle8', 'ImageMagick')):
        name = 'photo' + key
        for label, (median, cpu_s) in t[name].items():
            peak = m[name].get(label)
            mr = f'{peak / m[name][rival]:.2f}' if peak else ''
            p(f'| {names[key]} | {label} | {median * 1000:.0f} | {cpu_s * 1000:.0f} | '
              f'{peak:.1f} | {median / t[name][rival][0]:.2f} | {cpu_s / t[name][rival][1]:.2f} | {mr} |')
    p('\nRatios are over the rival named in the goal (cjpeg, or ImageMagick where cjpeg cannot read the '
      'file): below 1 is faster or smaller.\n')
    p('| Batch | Program | median ms | CPU ms | time against before |')
    p('|---|---|---:|---:|---:|')
    before = 'ruvelt-convert --output-dir, before'
    for name, caption in (('batch', '16 photographs'), ('small', '1,000 small bitmaps (64x48)')):
        for label, (median, cpu_s) in t.get(name, {}).items():
            ours = label == 'ruvelt-convert --output-dir' and before in t[name]
            against = f'{median / t[name][before][0]:.2f}' if ours else ''
            p(f'| {caption} | {label} | {median * 1000:.0f} | {cpu_s * 1000:.0f} | {against} |')
    p('\n"before" is the earlier build given as RUVELT_BEFORE, run side by side '
      'in the same hyperfine run; each batch replaces the targets of the run before it.\n')
    p('## Preview\n')
    p('| 12000x8000 24-bit BMP (288 MB), warm cache | median ms | CPU ms | peak MiB |')
    p('|---|---:|---:|---:|')
    for label, (median, cpu_s) in t['preview'].items():
        peak = m['preview'].get(label)
        p(f'| {label} | {median * 1000:.1f} | {cpu_s * 1000:.1f} | {f"{peak:.1f}" if peak else ""} |')
    p('\n"load and draw" is `preview-bench load` (bench/PreviewBench.cpp): the picture holder\'s '
      'LoadFromFile and one Draw into a 113x113 canvas, as a process of its own beside `cat FILE`.\n')
    p('Drawing the preview, in microseconds: on the engine (TBitmap::Draw into a canvas) the first drawing '
      'after the load, then the median and largest wall time of 201 drawings in all (a bitmap keeps its last '
      'drawing for the next at the same size, so all but the first are repaints), and the largest in CPU time; '
      'through TImage (its paint into an image on the offscreen platform) the load in ms, the first paint '
      'in ms and the median and largest of 201 more in microseconds. A largest wall time far above its CPU '
      'time is the machine\'s other work.\n')
    p('| Bitmap | engine first | median | largest | largest CPU | TImage load ms | first paint ms | '
      'median | largest |')
    p('|---|---:|---:|---:|---:|---:|---:|---:|---:|')
    by_file = {d[1]: d for d in timage}
    for d in engine:
        ti = by_file.get(d[1])
        extra = f'{ti[2]} | {ti[3]} | {ti[4]} | {ti[5]}' if ti else ' | | | '
        p(f'| {d[1]} | {d[2]} | {d[3]} | {d[4]} | {d[5]} | {extra} |')
    p()
    if facts['start']:
        starts, cpus = sorted(wall_of(facts['start'][0])), cpu_of(facts['start'][0])
        floor, floor_cpus = sorted(wall_of(facts['start_floor'][0])), cpu_of(facts['start_floor'][0])
        p('## Start-up\n')
        p(f'`ruvelt` under Xvfb, from the launch to the first painted window (the first image the X server '
          f'receives for it, answered by the server), {len(starts)} starts after one: median '
          f'{statistics.median(starts):.0f} ms, fastest {starts[0]:.0f} ms, slowest {starts[-1]:.0f} ms; its '
          f'CPU time up to then, median {statistics.median(cpus):.0f} ms. In turn with each start, the smallest '
          f'Qt Widgets window (bench/QtHello.cpp, a label): median {statistics.median(floor):.0f} ms, fastest '
          f'{floor[0]:.0f} ms, slowest {floor[-1]:.0f} ms, CPU {statistics.median(floor_cpus):.0f} ms: what Qt '
          "itself needs on this machine before any of ruvelt's own start-up. Measured by bench/first_paint.c, "
          'loaded with LD_PRELOAD for the benchmark only.\n')
    notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'notes.md')
    if os.path.exists(notes):
        p(open(notes).read().rstrip())


if __name__ == '__main__':
    main()
