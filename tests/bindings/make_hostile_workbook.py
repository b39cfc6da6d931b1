# Writes a small workbook of a hostile kind for the import tests: argv[1] the kind, argv[2]
# the path. The sheet is named like the file, as the import expects.
import sys, zipfile
kind, path = sys.argv[1], sys.argv[2]
name = path.rsplit('/', 1)[-1].rsplit('.', 1)[0]
NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
def parts(z, shared=False):
    z.writestr('xl/workbook.xml', '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="%s" '
               'sheetId="1" r:id="rId1"/></sheets></workbook>' % (NS, R, name))
    rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>' % R)
    if shared:
        rels += '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/>' % R
    z.writestr('xl/_rels/workbook.xml.rels', rels + '</Relationships>')
def sheet(rows):
    return '<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (NS, rows)
def cell(ref, text):
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, text)
head = cell('A1', '商品编号') + cell('B1', '客户')
deep = '<x>' * 100000 + 'a' + '</x>' * 100000
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    if kind == 'nested-inline':
        parts(z)
        z.writestr('xl/worksheets/sheet1.xml', sheet('<row r="1">' + head + '</row><row r="2">'
                   + cell('A2', deep) + '</row>'))
    elif kind == 'nested-shared':
        parts(z, True)
        z.writestr('xl/sharedStrings.xml', '<sst xmlns="%s"><si><t>%s</t></si></sst>' % (NS, deep))
        z.writestr('xl/worksheets/sheet1.xml', sheet('<row r="1">' + head + '</row><row r="2">'
                   '<c r="A2" t="s"><v>0</v></c></row>'))
    elif kind == 'nested-value':
        parts(z)
        z.writestr('xl/worksheets/sheet1.xml', sheet('<row r="1">' + head + '</row><row r="2">'
                   '<c r="A2"><v>' + deep + '</v></c></row>'))
    elif kind == 'far-right':
        parts(z)
        rows = '<row r="1">' + head + cell('XFD1', 'x') + '</row>'
        rows += ''.join('<row r="%d">%s</row>' % (i, cell('A%d' % i, '&amp;' * 20 + str(i)))
                        for i in range(2, 1002))
        z.writestr('xl/worksheets/sheet1.xml', sheet(rows))
    elif kind == 'bomb':
        parts(z)
        with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
            f.write(('<worksheet xmlns="%s"><sheetData><row r="1">%s</row>' % (NS, head)).encode())
            block = b' ' * (1 << 20)
            for _ in range(300):
                f.write(block)
            f.write(b'</sheetData></worksheet>')
