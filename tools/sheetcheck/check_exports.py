#!/usr/bin/python3
"""Has LibreOffice read each kind of list export and prints the cells as it sees them.

Run by hand (LibreOffice is not needed by the build or the tests); needs Debian's
libreoffice-calc-nogui. Builds the sample writer, writes one file of each kind and has
LibreOffice headless turn each into a flat document, whose cells are printed with the type
LibreOffice gave them (float, string, ...), their value and their merged size:

    /usr/bin/python3 tools/sheetcheck/check_exports.py [build folder] [output folder]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                        os.path.join(HERE, '..', '..', 'build', 'test'))
OUT = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix='exports-'))

NS = {
    'office': 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
    'table': 'urn:oasis:names:tc:opendocument:xmlns:table:1.0',
    'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0',
}


def q(prefix, name):
    return '{%s}%s' % (NS[prefix], name)


def column_name(index):
    name = ''
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(ord('A') + rest) + name
    return name


def to_flat(path):
    profile = tempfile.mkdtemp(prefix='lo-profile-')
    try:
        subprocess.run(['soffice', '-env:UserInstallation=file://' + profile, '--headless',
                        '--convert-to', 'fods', '--outdir', OUT, path],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    return os.path.splitext(path)[0] + '.fods'


def print_cells(flat):
    root = ET.parse(flat).getroot()
    table = root.find('.//table:table', NS)
    row = 0
    for tr in table.iter(q('table', 'table-row')):
        rows_repeated = int(tr.get(q('table', 'number-rows-repeated'), '1'))
        column = 0
        for cell in tr:
            if cell.tag not in (q('table', 'table-cell'), q('table', 'covered-table-cell')):
                continue
            repeated = int(cell.get(q('table', 'number-columns-repeated'), '1'))
            kind = cell.get(q('office', 'value-type'))
            if kind and cell.tag == q('table', 'table-cell') and repeated < 1000:
                text = ''.join(p.text or '' for p in cell.iter(q('text', 'p')))
                value = cell.get(q('office', 'value'), text)
                if kind == 'boolean':
                    value = cell.get(q('office', 'boolean-value'))
                span = ''
                cols = cell.get(q('table', 'number-columns-spanned'))
                rows = cell.get(q('table', 'number-rows-spanned'))
                if cols or rows:
                    span = '  merged %sx%s' % (cols or '1', rows or '1')
                for i in range(repeated):
                    print('  %s%d  %-7s %r%s' % (column_name(column + i), row + 1, kind, value,
                                                 span))
            column += repeated
        row += rows_repeated
        if row > 100:
            break


def main():
    subprocess.run(['ninja', '-C', BUILD, 'export_samples'], check=True,
                   stdout=subprocess.DEVNULL)
    env = dict(os.environ, ASAN_OPTIONS='detect_leaks=0')
    subprocess.run([os.path.join(BUILD, 'tools', 'sheetcheck', 'export_samples'), OUT],
                   check=True, env=env)
    for name in ('grid-layout1.xlsx', 'grid-layout2.xlsx', 'query.xlsx', 'list.xlsx'):
        print(name)
        print_cells(to_flat(os.path.join(OUT, name)))
    print('files in', OUT)


if __name__ == '__main__':
    main()
