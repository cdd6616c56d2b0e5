#!/usr/bin/python3
"""Makes the small workbooks the spreadsheet reader is tested on.

Run by hand (not at build time) when a fixture has to change; the outputs are committed under
tests/common/data/sheets/. Needs Debian's libreoffice-calc-nogui (headless) and python3-xlwt:

    /usr/bin/python3 tools/sheetfixtures/make_sheet_fixtures.py [output folder]

Files made:
  lo-book.xls, lo-book.xlsx  saved by LibreOffice from one flat document: two sheets, the
                             second active, its data starting at C3, with formulas giving a
                             number, a text, a date and an error, and TRUE/FALSE cells
  xlwt-book.xls              written by xlwt: texts with leading zeros, numbers, booleans,
                             a number shown as a boolean, a formula, the second of two
                             sheets selected, dates on the first
  long-texts.xls             texts longer than a record of the format
  huge-ref.xlsx              a one-cell workbook whose references lie far beyond the limits
  huge-dim.xls               the xlwt book with dimension records claiming two billion rows
  tall-dim.xls               the same claiming the format's 65536 rows
"""
import datetime
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                      os.path.join(HERE, '..', '..', 'tests', 'common', 'data', 'sheets'))

# The values beside the formulas are LibreOffice's own results; it recalculates them on loading.
FODS = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:settings>
 <config:config-item-set config:name="ooo:view-settings">
  <config:config-item-map-indexed config:name="Views">
   <config:config-item-map-entry>
    <config:config-item config:name="ViewId" config:type="string">view1</config:config-item>
    <config:config-item config:name="ActiveTable" config:type="string">商品</config:config-item>
   </config:config-item-map-entry>
  </config:config-item-map-indexed>
 </config:config-item-set>
</office:settings>
<office:automatic-styles>
 <number:date-style style:name="N1"><number:year number:style="long"/><number:text>-</number:text>
  <number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/>
 </number:date-style>
 <number:boolean-style style:name="N2"><number:boolean/></number:boolean-style>
 <style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>
 <style:style style:name="ce2" style:family="table-cell" style:data-style-name="N2"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="说明">
 <table:table-row><table:table-cell office:value-type="string"><text:p>第一页</text:p></table:table-cell></table:table-row>
</table:table>
<table:table table:name="商品">
 <table:table-row table:number-rows-repeated="2"><table:table-cell/></table:table-row>
 <table:table-row>
  <table:table-cell table:number-columns-repeated="2"/>
  <table:table-cell office:value-type="string"><text:p>品名及规格</text:p></table:table-cell>
  <table:table-cell office:value-type="string"><text:p>商品条码</text:p></table:table-cell>
  <table:table-cell office:value-type="string"><text:p>进货价</text:p></table:table-cell>
  <table:table-cell office:value-type="string"><text:p>销售价</text:p></table:table-cell>
  <table:table-cell office:value-type="string"><text:p>标签</text:p></table:table-cell>
  <table:table-cell office:value-type="string"><text:p>在售</text:p></table:table-cell>
  <table:table-cell office:value-type="string"><text:p>日期</text:p></table:table-cell>
  <table:table-cell office:value-type="string"><text:p>毛利率</text:p></table:table-cell>
 </table:table-row>
 <table:table-row>
  <table:table-cell table:number-columns-repeated="2"/>
  <table:table-cell office:value-type="string"><text:p>可口可乐 330ml</text:p></table:table-cell>
  <table:table-cell office:value-type="string"><text:p>06901234567890</text:p></table:table-cell>
  <table:table-cell office:value-type="float" office:value="2.5"/>
  <table:table-cell table:formula="of:=[.E4]*1.2" office:value-type="float" office:value="3"/>
  <table:table-cell table:formula="of:=[.C4]&amp;&quot;（箱）&quot;" office:value-type="string" office:string-value="可口可乐 330ml（箱）"/>
  <table:table-cell table:style-name="ce2" office:value-type="boolean" office:boolean-value="true"/>
  <table:table-cell table:style-name="ce1" table:formula="of:=DATE(2024;3;5)" office:value-type="date" office:date-value="2024-03-05"/>
  <table:table-cell table:formula="of:=([.F4]-[.E4])/[.E4]" office:value-type="float" office:value="0.2"/>
 </table:table-row>
 <table:table-row>
  <table:table-cell table:number-columns-repeated="2"/>
  <table:table-cell office:value-type="string"><text:p>雪碧</text:p></table:table-cell>
  <table:table-cell office:value-type="string"><text:p>0012</text:p></table:table-cell>
  <table:table-cell office:value-type="float" office:value="0"/>
  <table:table-cell table:formula="of:=[.E5]*1.2" office:value-type="float" office:value="0"/>
  <table:table-cell table:style-name="ce2" table:formula="of:=1=1" office:value-type="boolean" office:boolean-value="true"/>
  <table:table-cell table:style-name="ce2" office:value-type="boolean" office:boolean-value="false"/>
  <table:table-cell/>
  <table:table-cell table:formula="of:=([.F5]-[.E5])/[.E5]"/>
 </table:table-row>
</table:table>
</office:spreadsheet></office:body>
</office:document>
'''


# A fresh profile that recalculates every formula when a file is loaded, as a user's edits
# would, so each saved result is LibreOffice's own.
PROFILE = '''<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry"
 xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
'''


def convert(source, target_ext, filter_name, out_dir):
    profile = tempfile.mkdtemp(prefix='lo-profile-')
    os.makedirs(os.path.join(profile, 'user'))
    with open(os.path.join(profile, 'user', 'registrymodifications.xcu'), 'w') as f:
        f.write(PROFILE)
    try:
        subprocess.run(['soffice', '-env:UserInstallation=file://' + profile, '--headless',
                        '--convert-to', target_ext + ':' + filter_name, '--outdir', out_dir,
                        source], check=True, stdout=subprocess.DEVNULL)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def make_libreoffice_books(work):
    flat = os.path.join(work, 'flat', 'lo-book.fods')
    os.makedirs(os.path.dirname(flat))
    with open(flat, 'w', encoding='utf-8') as f:
        f.write(FODS)
    # Headless LibreOffice has no view to take the active sheet from, so a first save is
    # marked with the second sheet active and opened again: LibreOffice keeps the active sheet
    # of a workbook it loads and saves it with the two files.
    first = os.path.join(work, 'first')
    convert(flat, 'xlsx', 'Calc MS Excel 2007 XML', first)
    source = os.path.join(work, 'lo-book.xlsx')
    with zipfile.ZipFile(os.path.join(first, 'lo-book.xlsx')) as zin, \
            zipfile.ZipFile(source, 'w', zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == 'xl/workbook.xml':
                data = data.replace(b'activeTab="0"', b'activeTab="1"')
            zout.writestr(item, data)
    final = os.path.join(work, 'final')
    convert(source, 'xls', 'MS Excel 97', final)
    convert(source, 'xlsx', 'Calc MS Excel 2007 XML', final)
    for ext in ('xls', 'xlsx'):
        shutil.copy(os.path.join(final, 'lo-book.' + ext), os.path.join(OUT, 'lo-book.' + ext))


def make_xlwt_book():
    book = xlwt.Workbook(encoding='utf-8')
    first = book.add_sheet('说明')
    first.write(0, 0, '第一页')
    first.write(1, 0, datetime.date(2024, 3, 5), xlwt.easyxf(num_format_str='yyyy-mm-dd'))
    first.write(2, 0, datetime.datetime(2024, 3, 5, 8, 30, 15),
                xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss'))
    sheet = book.add_sheet('客户')
    rows = [
        ['客户名称', '联系人', '固定电话', '手机号码', '欠款', '老客户'],
        ['张三商行', '张三', '02012345678', '13800000000', 1250.5, True],
        ['李四', '', '0755-1234567', '', 0, False],
    ]
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value != '':
                sheet.write(r, c, value)
    sheet.write(1, 6, xlwt.Formula('E2*2'))
    # A number shown as a boolean, the way LibreOffice keeps its booleans.
    sheet.write(2, 6, 0, xlwt.easyxf(num_format_str='"TRUE";"TRUE";"FALSE"'))
    sheet.set_selected(True)
    first.set_selected(False)
    book.active_sheet = 1
    path = os.path.join(OUT, 'xlwt-book.xls')
    book.save(path)
    return path


def make_long_texts():
    book = xlwt.Workbook(encoding='utf-8')
    sheet = book.add_sheet('长文本')
    # Texts longer than one record: the shared-text table goes on in CONTINUE records.
    sheet.write(0, 0, '货' * 5000)
    sheet.write(1, 0, 'ab' * 4500)
    sheet.write(2, 0, '尾')
    book.save(os.path.join(OUT, 'long-texts.xls'))


def make_claimed_dimensions(xlwt_path, name, last_row):
    data = bytearray(open(xlwt_path, 'rb').read())
    # Every sheet's DIMENSIONS record: first row 0, the last row claimed.
    at = data.find(struct.pack('<HH', 0x0200, 14))
    while at >= 0:
        struct.pack_into('<II', data, at + 4, 0, last_row)
        at = data.find(struct.pack('<HH', 0x0200, 14), at + 18)
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(data)


def make_huge_reference():
    parts = {
        '[Content_Types].xml':
            '<?xml version="1.0" encoding="UTF-8"?>'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '</Types>',
        '_rels/.rels':
            '<?xml version="1.0" encoding="UTF-8"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
            '</Relationships>',
        'xl/workbook.xml':
            '<?xml version="1.0" encoding="UTF-8"?>'
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>',
        'xl/_rels/workbook.xml.rels':
            '<?xml version="1.0" encoding="UTF-8"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
            '</Relationships>',
        'xl/worksheets/sheet1.xml':
            '<?xml version="1.0" encoding="UTF-8"?>'
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            '<dimension ref="A1:XFD2000000000"/><sheetData>'
            '<row r="1"><c r="A1" t="inlineStr"><is><t>名称</t></is></c></row>'
            '<row r="2"><c r="B2"><v>7</v></c><c r="A2000000000"><v>1</v></c>'
            '<c r="ZZZZZZZZ2"><v>2</v></c></row>'
            '<row r="2000000000"><c><v>3</v></c></row>'
            '<row r="99999999999999999999"><c><v>4</v></c></row>'
            '</sheetData></worksheet>',
    }
    with zipfile.ZipFile(os.path.join(OUT, 'huge-ref.xlsx'), 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text)


def main():
    os.makedirs(OUT, exist_ok=True)
    work = tempfile.mkdtemp(prefix='sheet-fixtures-')
    try:
        make_libreoffice_books(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    xlwt_path = make_xlwt_book()
    make_claimed_dimensions(xlwt_path, 'huge-dim.xls', 2000000000)
    make_claimed_dimensions(xlwt_path, 'tall-dim.xls', 65536)
    make_huge_reference()
    make_long_texts()
    for name in sorted(os.listdir(OUT)):
        print(name, os.path.getsize(os.path.join(OUT, name)))


if __name__ == '__main__':
    main()
